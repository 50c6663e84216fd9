// Every font the layouts and windows of forms/ name prints in an installed
// face, and Thai in a face that has Thai.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <QRegularExpression>
#include <set>

#include "platform/report/report_test_support.h"
#include "platform/ui/font_substitution.h"

namespace plat::report {
namespace {

// Both kinds of file are scanned as plain text with one pattern, so nothing is parsed. The set
// drops repeats, leaving each family to be tested once.
std::set<QString> FamiliesNamedInForms() {
  std::set<QString> families{QStringLiteral("Arial")};  // a layout's default
  const QRegularExpression named(
      QStringLiteral("\"family\":\\s*\"([^\"]+)\"|<family>([^<]+)</family>"));
  const QDir forms(RZ_FORMS_DIR);
  for (const QString& name : forms.entryList({"*.report", "*.ui"}, QDir::Files)) {
    QFile file(forms.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    const QString text = QString::fromUtf8(file.readAll());
    for (auto match = named.globalMatch(text); match.hasNext();) {
      const auto found = match.next();
      // Group 1 belongs to the JSON form and group 2 to the XML form. Both need at least one
      // character, so an empty group 1 means the XML form matched.
      families.insert(found.captured(1).isEmpty() ? found.captured(2) : found.captured(1));
    }
  }
  return families;
}

TEST(LayoutFontsTest, EveryNamedFontPrintsInAnInstalledFaceWithThai) {
  testing::EnsureApplication();
  const std::set<QString> families = FamiliesNamedInForms();
  // Guards against a scan that found nothing: with no forms read, Arial alone would go through the
  // loop below.
  EXPECT_TRUE(families.count("EucrosiaUPC") && families.count("CordiaUPC"));
  const QString thai = QString::fromUtf8("ผู้เช่าน้ำ");
  for (const QString& family : families) {
    SCOPED_TRACE(family.toStdString());
    const plat::ui::FontSubstitute* substitute = plat::ui::FindFontSubstitute(family);
    // Asserted because the pointer is dereferenced below; a failure here ends the test before the
    // remaining families are tried.
    ASSERT_NE(substitute, nullptr);
    const QFont font = plat::ui::MappedFont(family, 14);
    EXPECT_EQ(QFontInfo(font).family(), QString::fromLatin1(substitute->substitute));
    // Thai comes from the face itself or from the Thai faces behind it.
    bool has_thai = false;
    for (const QString& face : font.families()) {
      QFont one(face);
      const QRawFont raw = QRawFont::fromFont(one, QFontDatabase::Thai);
      // Qt resolves a family that is not installed to some other face, so the resolved name must
      // equal the requested one before its characters count.
      bool all = raw.isValid() && QFontInfo(one).family() == face;
      for (QChar c : thai) all = all && raw.supportsCharacter(c);
      if (all) {
        has_thai = true;
        break;
      }
    }
    EXPECT_TRUE(has_thai);
  }
}

}  // namespace
}  // namespace plat::report
