/*
 * Tests the layout reader from outside, by writing JSON to a temporary file and constructing a
 * TQuickRep from its path. One test checks that lengths in each unit arrive as the right
 * millimetres, the other that faulty layouts raise an exception naming both the file and the
 * fault. Read and ErrorOf carry the file handling for both.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "platform/report/report.h"
#include "platform/report/report_test_support.h"
#include "platform/report/text_elements.h"
#include "platform/rtl/exception.h"

namespace plat::report {
namespace {

using testing::EnsureApplication;

// Writes `json` as a layout file in `dir` and reads it.
std::unique_ptr<TQuickRep> Read(const QTemporaryDir& dir, const QByteArray& json) {
  QString path = dir.filePath("layout.report");
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(json);
  // Closing flushes the text to disk before the report opens the same path. Opening for writing
  // truncates, so one directory serves many layouts in turn.
  file.close();
  return std::make_unique<TQuickRep>(path);
}

// Gives an empty string when nothing is thrown; searching that for an expected message fails, so
// an accepted faulty layout is caught.
std::string ErrorOf(const QTemporaryDir& dir, const QByteArray& json) {
  try {
    Read(dir, json);
  } catch (const plat::Exception& error) {
    return error.Message();
  }
  return "";
}

TEST(LayoutReaderTest, LengthsInTheLayoutsUnits) {
  QTemporaryDir dir;
  auto report = Read(dir, R"({"units": "layout",
      "paper": {"size": "Custom", "width": 816, "height": 528, "orientation": "landscape",
                "margins": {"top": 19.2, "bottom": 0, "left": 43.2, "right": 0}},
      "bands": [{"name": "Detail", "type": "detail", "height": 69, "elements": [
        {"type": "label", "name": "L", "left": 10, "width": 84, "caption": "x"}]}]})");
  EXPECT_EQ(report->Units(), ReportUnit::kLayout);
  EXPECT_NEAR(report->Page().Width().Mm(), 139.7, 1e-9);  // landscape: the sides swap
  EXPECT_NEAR(report->Page().Height().Mm(), 215.9, 1e-9);
  EXPECT_NEAR(report->Page().TopMargin().Mm(), 5.08, 1e-9);
  EXPECT_NEAR(report->Page().LeftMargin().Mm(), 11.43, 1e-9);
  // 69 units are 182.56 tenths, or 18.256 mm, hence the wider tolerance against the rounded
  // figure.
  EXPECT_NEAR(report->Band("Detail").Height().Mm(), 18.26, 0.01);
  EXPECT_NEAR(report->Element<TQRLabel>("L").Left().Mm(), 2.6, 0.05);
  EXPECT_NEAR(report->Element<TQRLabel>("L").Width().Mm(), 22.2, 0.05);

  struct UnitCase {
    const char* units;
    double value;
    double mm;
  };
  for (UnitCase c : {UnitCase{"mm", 25.4, 25.4}, UnitCase{"inch", 8.5, 215.9},
                     UnitCase{"native", 2794, 279.4}}) {
    auto other = Read(dir, QStringLiteral(R"({"units": "%1", "paper": {"size": "Custom",
        "width": %2, "height": %2}})")
                               .arg(c.units)
                               .arg(c.value)
                               .toUtf8());
    EXPECT_NEAR(other->Page().Width().Mm(), c.mm, 1e-9) << c.units;
  }
  // The paper name is matched despite its lower case, and the missing margins take the 10 mm
  // default.
  auto letter = Read(dir, R"({"paper": {"size": "letter"}})");
  EXPECT_NEAR(letter->Page().Height().Mm(), 279.4, 1e-9);
  EXPECT_NEAR(letter->Page().BottomMargin().Mm(), 10, 1e-9);
}

TEST(LayoutReaderTest, FaultsNameTheFileAndWhatIsWrong) {
  EnsureApplication();
  QTemporaryDir dir;
  struct FaultCase {
    const char* json;
    const char* message;
  };
  // Each layout is valid up to its one fault. A band without a type counts as a detail band, so
  // the last two cases get as far as their elements.
  const FaultCase kCases[] = {
      {"{", "Invalid report layout"},
      {R"({"units": "cubits"})", "unknown units \"cubits\""},
      {R"({"paper": {"size": "A3"}})", "unknown paper size \"A3\""},
      {R"({"bands": [{"type": "middle"}]})", "unknown type \"middle\""},
      {R"({"bands": [{"type": "groupHeader"}]})", "group header without groupField"},
      {R"({"bands": [{"type": "groupHeader", "groupField": "A", "footer": "F"}]})",
       "no group footer \"F\""},
      {R"({"bands": [{"elements": [{"type": "chart"}]}]})", "unknown element type \"chart\""},
      {R"({"bands": [{"elements": [{"type": "label", "color": "nocolour"}]}]})",
       "invalid colour \"nocolour\""},
  };
  for (const FaultCase& c : kCases) {
    std::string message = ErrorOf(dir, c.json);
    EXPECT_NE(message.find(c.message), std::string::npos) << c.json << " gave " << message;
    EXPECT_NE(message.find("layout.report"), std::string::npos) << message;
  }
  EXPECT_THROW(TQuickRep(dir.filePath("missing.report")), plat::Exception);
  // An empty object is a valid layout, so the exception here comes from looking up an element that
  // does not exist.
  EXPECT_THROW(Read(dir, "{}")->Element<TQRLabel>("Nothing"), plat::Exception);
}

}  // namespace
}  // namespace plat::report
