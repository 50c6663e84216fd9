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
#include "platform/report/pdf_text_test_support.h"
#include "platform/report/report.h"
#include "platform/report/report_test_support.h"
#include "platform/report/text_elements.h"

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

// pdftotext brings back every Thai text of the first page character for
// character, marks in their stored order.
TEST(PdfThaiTextTest, EveryThaiTextReadsBackFromThePdfExactly) {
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

}  // namespace
}  // namespace plat::report
