// Every complete layout of forms/ filled with long Thai data: a page of every
// layout that holds Thai reads back from its PDF exactly.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <map>
#include <set>

#include "platform/report/expr_element.h"
#include "platform/report/page_output.h"
#include "platform/report/pdf_text_test_support.h"
#include "platform/report/report.h"
#include "platform/report/report_test_support.h"
#include "platform/report/text_elements.h"
#include "platform/report/text_measure.h"

namespace plat::report {
namespace {

using testing::EnsureApplication;

// 47 characters with marks above and below, as a long item name.
const QString kLongThai = QString::fromUtf8("สารานุกรมประวัติศาสตร์ไทยฉบับสมบูรณ์ เล่มที่ ๑๒");

// The layouts that are whole by themselves (a variant names its base).
QStringList CompleteLayouts() {
  QStringList paths;
  for (const QString& name : QDir(RZ_FORMS_DIR).entryList({"*.report"}, QDir::Files)) {
    QFile file(QDir(RZ_FORMS_DIR).filePath(name));
    if (!file.open(QIODevice::ReadOnly)) continue;
    if (!QJsonDocument::fromJson(file.readAll()).object().contains("base")) {
      paths << file.fileName();
    }
  }
  return paths;
}

// The fields each dataset of the layout is read for: numbers where a number
// pattern prints them, long Thai otherwise.
class ThaiData {
 public:
  explicit ThaiData(TQuickRep& report) {
    const QRegularExpression field_name(QStringLiteral("\\(\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*\\)"));
    for (const auto& band : report.Bands()) {
      if (!band->GroupField().empty()) text_[report.DataSetName()].insert(band->GroupField());
      for (const auto& element : band->Elements()) {
        if (auto* text = dynamic_cast<TQRDBText*>(element.get())) {
          const QString set =
              text->DataSetName().isEmpty() ? report.DataSetName() : text->DataSetName();
          (text->Mask().isEmpty() ? text_ : numbers_)[set].insert(text->DataField());
        } else if (auto* expression = dynamic_cast<TQRExpr*>(element.get())) {
          const auto match = field_name.match(expression->Expression());
          if (match.hasMatch()) {
            numbers_[report.DataSetName()].insert(match.captured(1).toStdString());
          }
        }
      }
    }
    std::set<QString> names;
    for (const auto& [name, fields] : text_) names.insert(name);
    for (const auto& [name, fields] : numbers_) names.insert(name);
    for (const QString& name : names) {
      std::vector<testing::Column> columns;
      std::vector<Variant> row;
      for (const std::string& field : text_[name]) {
        if (numbers_[name].count(field)) continue;
        columns.push_back({field, TFieldType::ftString, 60});
        row.push_back(VarFromString(testing::Cp874(kLongThai)));
      }
      for (const std::string& field : numbers_[name]) {
        columns.push_back({field, TFieldType::ftFloat});
        row.push_back(VarFromFloat(9999999.75));
      }
      sets_[name] = testing::MakeDataSet(columns, {row, row});
      report.BindDataSet(name, sets_[name].get());
    }
  }

 private:
  std::map<QString, std::set<std::string>> text_;
  std::map<QString, std::set<std::string>> numbers_;
  std::map<QString, std::unique_ptr<plat::testing::ArrayDataSet>> sets_;
};

// Every text of the first page lies within its box (shrunk, then cut with
// "…"); pdftotext brings back every Thai text character for character,
// marks in their stored order.
TEST(PdfThaiTextTest, EveryTextFitsItsBoxAndThaiReadsBackFromThePdfExactly) {
  EnsureApplication();
  QTemporaryDir dir;
  int thai_layouts = 0;
  for (const QString& path : CompleteLayouts()) {
    SCOPED_TRACE(QFileInfo(path).fileName().toStdString());
    TQuickRep report(path);
    ThaiData data(report);
    const PageModel model = report.Prepare();
    ASSERT_FALSE(model.pages.empty());
    std::vector<QString> thai;
    for (const PlacedItem& item : model.pages[0].items) {
      if (item.kind == PlacedItem::Kind::kText && !item.word_wrap) {
        EXPECT_LE(TextWidth(item.font, item.text), item.box.width() + 0.5) << item.name.toStdString();
      }
      if (item.kind == PlacedItem::Kind::kText &&
          item.text.contains(QRegularExpression(QStringLiteral("[\\x{0E00}-\\x{0E7F}]")))) {
        thai.push_back(item.text.simplified());
      }
    }
    if (thai.empty()) continue;
    ++thai_layouts;
    const QString pdf = dir.filePath(QFileInfo(path).baseName() + ".pdf");
    report.ExportToPdf(pdf);
    const QString read = testing::RunTool("pdftotext", {"-raw", "-f", "1", "-l", "1", pdf, "-"});
    for (const QString& text : thai) {
      EXPECT_TRUE(read.simplified().contains(text)) << text.toStdString();
    }
  }
  EXPECT_GT(thai_layouts, 15);
}

// Pages full of Thai rows stay small: the shaped glyphs are text of fonts
// embedded once for the file, not outlines drawn anew for every glyph.
TEST(PdfThaiTextTest, PagesOfThaiRowsAreSmallWithEachFontEmbeddedOnce) {
  EnsureApplication();
  PageModel model;
  model.width = 2159;
  model.height = 2794;
  for (int page = 0; page < 3; ++page) {
    model.pages.emplace_back();
    for (int row = 0; row < 40; ++row) {
      for (const char* family : {"CordiaUPC", "EucrosiaUPC"}) {
        PlacedItem item;
        item.text = kLongThai + QString::number(row);
        item.box = QRect(family[0] == 'C' ? 100 : 1100, 100 + row * 65, 950, 65);
        item.font.family = QString::fromLatin1(family);
        item.font.point_size = 14;
        model.pages.back().items.push_back(item);
      }
    }
  }
  QTemporaryDir dir;
  const QString pdf = dir.filePath("rows.pdf");
  WritePdf(model, pdf);
  EXPECT_LT(QFileInfo(pdf).size() / 3, 60 * 1024);
  const QStringList fonts =
      testing::RunTool("pdffonts", {pdf}).split('\n', Qt::SkipEmptyParts).mid(2);
  EXPECT_GE(fonts.size(), 2);
  EXPECT_LE(fonts.size(), 4);  // each face shaped and each face read, once
  EXPECT_EQ(testing::PdfText(pdf).count(kLongThai), 3 * 80);
}

// A word that ends in a mark above or below (a final sara i, a tone mark,
// sara u) reads back as one word, in every face the layouts print with and
// whatever follows it.
TEST(PdfThaiTextTest, AWordEndingInAMarkReadsBackAsOneWord) {
  EnsureApplication();
  const QString kLines[] = {
      QString::fromUtf8("ถ.เพชรบุรี แขวงมักกะสัน"), QString::fromUtf8("ที่อยู่ ปู่ น้ำ ครู"),
      QString::fromUtf8("ญี่ปุ่น สั่ง ที่ 12"), QString::fromUtf8("ชื่อ: ถ.เพชรบุรี")};
  PageModel model;
  model.width = 2100;
  model.height = 2970;
  model.pages.emplace_back();
  int top = 100;
  for (const char* family : {"EucrosiaUPC", "CordiaUPC", "AngsanaUPC", "Tahoma", "Arial"}) {
    for (const QString& line : kLines) {
      PlacedItem item;
      item.text = line;
      item.box = QRect(100, top, 1800, 80);
      item.font.family = QString::fromLatin1(family);
      item.font.point_size = 14;
      model.pages[0].items.push_back(item);
      top += 90;
    }
  }
  QTemporaryDir dir;
  const QString pdf = dir.filePath("words.pdf");
  WritePdf(model, pdf);
  // In print order and as laid out on the page.
  for (const QStringList& mode : {QStringList{"-raw"}, QStringList{}}) {
    SCOPED_TRACE(mode.join(' ').toStdString());
    const QStringList read =
        testing::RunTool("pdftotext", mode + QStringList{pdf, "-"}).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(read.size(), model.pages[0].items.size() + 1);  // and the page's form feed
    for (size_t i = 0; i < model.pages[0].items.size(); ++i) {
      EXPECT_EQ(read[static_cast<qsizetype>(i)], model.pages[0].items[i].text)
          << model.pages[0].items[i].font.family.toStdString();
    }
  }
}

}  // namespace
}  // namespace plat::report
