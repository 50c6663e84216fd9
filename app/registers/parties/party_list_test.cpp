/*
 * Prints the party lists from rows put into the test database, then looks for the expected text in
 * the finished PDF. Rows are inserted before printing because the list reads its table when it
 * runs. Two tests go through the PDF export and compare titles, numbering, order and contact
 * lines; the last one opens the real preview window and closes it, which is what frees a previewed
 * list.
 */
#include "app/registers/parties/party_list.h"

#include <QApplication>
#include <QDir>
#include <QPointer>

#include "app/shop/testing/register_test_support.h"
#include "platform/report/pdf_text_test_support.h"
#include "platform/report/preview_window.h"

namespace app {
namespace {

using plat::report::testing::PdfText;
using plat::report::testing::RunTool;

QString AsRead(const char* text) { return QString::fromUtf8(text); }

class PartyListTest : public testing::RegisterWindowTest {
 protected:
  // The list printed to a PDF (kept in the picture folder with a picture of
  // its first page), read back as text.
  QString Printed(PartyKind kind, const QString& name) {
    // A local list, freed on return: the export sets no AfterPreview handler, so nothing else
    // deletes it.
    PartyList list(kind);
    const QDir pictures(plat::ui::testing::PictureDir());
    const QString pdf = pictures.filePath(name + ".pdf");
    list.QuickRep1().ExportToPdf(pdf);
    // Makes the picture at 80 dots per inch; -singlefile limits the tool to one page and keeps a
    // page number out of the file name.
    RunTool("pdftoppm", {"-r", "80", "-png", "-singlefile", pdf, pictures.filePath(name)});
    return PdfText(pdf);
  }
};

// The rows go in against the expected order, C0002 before C0001, so that the sorting by name has
// something to do.
TEST_F(PartyListTest, CustomersByNameWithTheirContactLines) {
  Exec(
      "insert into customer (cust_no, cust_name, cust_add1, cust_add2, cust_add4, cust_zip,"
      " cust_tel, cust_fax) values ('C0002', 'ร้านหนังสือบ้านสวน', ' ๑๒ ถนนสุขุมวิท ', '',"
      " 'กรุงเทพมหานคร', '10110', '02-2581234', '02-2581235')");
  Exec(
      "insert into customer (cust_no, cust_name, cust_add4, cust_tel) values ('C0001',"
      " 'บริษัท ศึกษาภัณฑ์ จำกัด', 'เชียงใหม่', '053-221100')");
  Exec("insert into supply (cust_no, cust_name) values ('S0001', 'ผู้ขายไม่ควรพิมพ์')");
  const QString text = Printed(PartyKind::kCustomer, "customer_list");
  EXPECT_TRUE(text.contains(AsRead("รายงานทะเบียนลูกค้า"))) << text.toStdString();
  EXPECT_TRUE(text.contains(AsRead("ที่ รหัส ชื่อลูกค้า")));
  // indexOf gives -1 for missing text. The check that the first position is at least 0 is needed,
  // because a missing first row would otherwise still let "second after first" pass.
  const qsizetype first = text.indexOf(AsRead("1 C0001 บริษัท ศึกษาภัณฑ์ จำกัด"));
  const qsizetype second = text.indexOf(AsRead("2 C0002 ร้านหนังสือบ้านสวน"));
  EXPECT_GE(first, 0);
  EXPECT_GT(second, first);
  EXPECT_TRUE(text.contains(AsRead("เชียงใหม่ Tel. 053-221100")));
  // The first address line was stored with blanks around it and the second one empty; neither
  // leaves an extra space in the line.
  EXPECT_TRUE(
      text.contains(AsRead("๑๒ ถนนสุขุมวิท กรุงเทพมหานคร 10110 Tel. 02-2581234 Fax. 02-2581235")));
  EXPECT_FALSE(text.contains(AsRead("ผู้ขายไม่ควรพิมพ์")));
  EXPECT_TRUE(text.contains(AsRead("หน้า 1")));
}

TEST_F(PartyListTest, SuppliersUnderTheirOwnTitleAndAnEmptyListStillPrintsItsPage) {
  Exec(
      "insert into supply (cust_no, cust_name, cust_add1) values ('S0001', 'โรงพิมพ์ไทย',"
      " 'ซอยวัดดอน')");
  const QString suppliers = Printed(PartyKind::kSupplier, "supplier_list");
  EXPECT_TRUE(suppliers.contains(AsRead("รายงานทะเบียนผู้ขาย"))) << suppliers.toStdString();
  EXPECT_TRUE(suppliers.contains(AsRead("1 S0001 โรงพิมพ์ไทย")));
  EXPECT_TRUE(suppliers.contains(AsRead("ซอยวัดดอน")));
  // No customer has been inserted in this test, so the title and the page number must come out
  // without a single detail row.
  const QString empty = Printed(PartyKind::kCustomer, "customer_list_empty");
  EXPECT_TRUE(empty.contains(AsRead("รายงานทะเบียนลูกค้า")));
  EXPECT_TRUE(empty.contains(AsRead("หน้า 1")));
}

TEST_F(PartyListTest, PreviewShowsTheListAndClosingItFreesTheList) {
  Exec("insert into supply (cust_no, cust_name) values ('S0001', 'โรงพิมพ์ไทย')");
  PreviewSupplierList();
  // A QPointer turns null when its window is destroyed, so it can't dangle after the close below.
  QPointer<plat::report::TQRPreview> preview;
  // PreviewSupplierList() returns nothing, so the preview has to be found among the application's
  // top-level windows.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (auto* found = qobject_cast<plat::report::TQRPreview*>(window)) preview = found;
  }
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->PageCount(), 1);
  preview->close();  // the sanitizer sees the list freed once
}

}  // namespace
}  // namespace app
