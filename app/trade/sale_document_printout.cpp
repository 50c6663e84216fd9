/*
 * Fills a report layout with one stored sale document. The constructor picks the layout file,
 * moves the columns for the numbered variants and hooks two handlers into the report. When the
 * report starts, PrnDOBeforePrint opens the four queries and writes margins, totals, titles and
 * address lines; QRBand2BeforePrint then fills each detail row from the current row of Query2. The
 * document number, kind and variant come from the prn_ globals, which must be set before the
 * report runs. Captions are addressed by element name, and one name can hold different things in
 * different designs.
 */
#include "app/trade/sale_document_printout.h"

#include <QImage>
#include <QStringList>
#include <algorithm>
#include <vector>

#include "app/shop/app_values.h"
#include "app/shop/data_folder.h"
#include "app/shop/database/database_setup.h"
#include "app/shop/text/baht_text.h"
#include "app/trade/trade_arithmetic.h"
#include "app/trade/trade_statement.h"
#include "app/trade/trade_window_support.h"
#include "platform/report/graphic_elements.h"
#include "platform/report/text_elements.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/format_float.h"
#include "platform/rtl/trim.h"
#include "platform/ui/qt_text.h"

namespace app {
namespace {

using plat::report::Length;
using plat::ui::ToQString;
using trade::Param;

constexpr char kAlias[] = "d_rep";
constexpr char kMoney[] = "##,###,##0.00";

// The numbered layouts share the file of their plain partner; the constructor makes the difference
// afterwards.
QString LayoutFile(SaleLayout layout) {
  switch (layout) {
    case SaleLayout::kPrnDO8:
    case SaleLayout::kPrnDO9:
      break;
    case SaleLayout::kPrnDO2:
    case SaleLayout::kPrnDO1:
      return ":/forms/TPrnDO2.report";
    case SaleLayout::kPrnDO9s:
      return ":/forms/TPrnDO9s.report";
  }
  return ":/forms/TPrnDO8.report";
}

std::string Trimmed(const std::string& text) { return std::string(plat::Trim(text)); }

// " Tel. " and the like before a value, only when the value is not empty.
std::string Labelled(const char* label, const std::string& value) {
  const std::string trimmed = Trimmed(value);
  return trimmed.empty() ? std::string() : label + trimmed;
}

// ABCD2000123 prints as ABCD-2-000123.
std::string PrintedNumber(const std::string& number) {
  // A number shorter than five characters has no fifth character to set apart and prints
  // unchanged.
  if (number.size() < 5) return number;
  return number.substr(0, 4) + "-" + number.substr(4, 1) + "-" + number.substr(5);
}

}  // namespace

// The design follows from the layout alone: two bilingual, one short, and the remaining two full.
// The handlers hold this, so the object has to stay at one address as long as its report is used.
SaleDocumentPrintout::SaleDocumentPrintout(SaleLayout layout)
    : layout_(layout),
      design_(layout == SaleLayout::kPrnDO2 || layout == SaleLayout::kPrnDO1 ? Design::kBilingual
              : layout == SaleLayout::kPrnDO9s                               ? Design::kShort
                                                                             : Design::kFull),
      report_(LayoutFile(layout)) {
  Database1.SetDatabaseName(kAlias);
  for (rz::TRZQuery* query : {&Query1, &Query2, &Query3, &queryOf}) query->SetDatabaseName(kAlias);
  report_.BeforePrint = [this](plat::report::TQuickRep&, bool&) { PrnDOBeforePrint(); };
  report_.Band("QRBand2").BeforePrint = [this](plat::report::TQRBand&, bool&) {
    QRBand2BeforePrint();
  };
  // The short design has no numbered variant, so its columns stay where the layout file puts them.
  if (design_ == Design::kShort) return;
  const bool numbered = layout == SaleLayout::kPrnDO9 || layout == SaleLayout::kPrnDO1;
  // The item code and the running number share the first column, so just one of them is visible.
  Show("PRO_NO", !numbered);
  Show("QRSysData1", numbered);
  if (!numbered) return;
  // Takes the left and right edges in millimetres and derives the width: 22.8 to 110.1 gives 87.3
  // mm. Elements named together form one column and get the same edges.
  const auto place = [this](std::initializer_list<const char*> names, double left, double right) {
    for (const char* name : names) {
      auto& element = report_.Element<plat::report::TQRPrintable>(name);
      element.SetLeft(Length::Mm(left));
      element.SetWidth(Length::Mm(right - left));
    }
  };
  if (design_ == Design::kFull) {
    place({"PRO_NAME", "QRLabel40", "QRLabel41"}, 22.8, 110.1);
    SetCaption("QRLabel7", QString::fromUtf8("ลำดับที่"));
    return;
  }
  // The bilingual columns are laid out anew from left to right, each starting just after the one
  // before: number up to 17.7, quantity from 18.0, unit from 32.3, description from 49.5 to 139.2.
  // Changing one edge means checking its neighbour. QRLabel40 and QRLabel41 belong to the unit and
  // description columns here, while the full design uses them for the attribute lines.
  SetCaption("QRLabel35", QString::fromUtf8("ที่"));
  SetCaption("QRLabel36", "NO.");
  place({"QRLabel35", "QRLabel36"}, 7.9, 17.7);
  place({"PRO_QTY", "QRLabel37", "QRLabel38"}, 18.0, 31.5);
  place({"PRO_UNIT", "QRLabel39", "QRLabel40"}, 32.3, 48.7);
  place({"QRLabel65", "QRLabel41", "QRLabel43"}, 49.5, 139.2);
}

SaleDocumentPrintout::~SaleDocumentPrintout() { CloseData(); }

void SaleDocumentPrintout::CloseData() {
  // The queries close before the connection they read through. The end handler calls this and the
  // destructor calls it again, so a second call has to stay harmless.
  for (rz::TRZQuery* query : {&Query1, &Query2, &Query3, &queryOf}) query->Close();
  Database1.Close();
}

void SaleDocumentPrintout::Show(const char* name, bool visible) {
  report_.Element<plat::report::TQRPrintable>(name).SetEnabled(visible);
}

void SaleDocumentPrintout::ShowAll(std::initializer_list<const char*> names, bool visible) {
  for (const char* name : names) Show(name, visible);
}

void SaleDocumentPrintout::SetCaption(const char* name, const QString& caption) {
  report_.Element<plat::report::TQRLabel>(name).SetCaption(caption);
}

std::string SaleDocumentPrintout::Shop(const char* column) {
  // Without a shop row every setting reads as empty text, which differs from "0": the logo, for
  // one, then counts as wanted.
  return queryOf.IsEmpty() ? std::string() : queryOf.FieldByName(column)->AsString();
}

double SaleDocumentPrintout::HeaderNumber(const char* column) {
  // A missing header and a null column both count as 0, so the totals can be computed without
  // further checks.
  if (Query1.IsEmpty()) return 0;
  plat::TField* field = Query1.FieldByName(column);
  return field->IsNull() ? 0 : field->AsFloat();
}

std::string SaleDocumentPrintout::Customer(const char* column) {
  return Query3.IsEmpty() ? std::string() : Query3.FieldByName(column)->AsString();
}

void SaleDocumentPrintout::LoadLogo() {
  QImage logo;
  // The shop keeps its logo in the data folder; one in the folder the program
  // runs from still serves. A shop that prints no logo needs no file.
  const bool loaded =
      Shop("LINE4") == "0" ||
      logo.load(QString::fromLocal8Bit(LocalPath(data_path + "logo.bmp").c_str())) ||
      logo.load(QStringLiteral("logo.bmp"));
  // The flag belongs to the printout, so preparing the same one again, such as a PDF export after
  // a preview, stays quiet, while a new printout reports again.
  if (!loaded && !logo_reported_) {
    // Reported once; the document prints without its logo.
    logo_reported_ = true;
    trade::Say("ไม่พบรูป logo.bmp");
  }
  report_.Element<plat::report::TQRImage>("QRImage1").SetPicture(logo);
}

void SaleDocumentPrintout::OpenQueries() {
  // Query1 is the document's header, Query2 its lines, Query3 the customer and queryOf the shop's
  // settings. The customer comes after the header because its key is the header's CUST_NO; with no
  // header the key is empty.
  trade::RunStatement(Query1, {"select * from Invoice where Inv_No = :mInv_No "},
                      {Param::Text("mInv_No", prn_inv_no)}, true);
  trade::RunStatement(Query2, {"select * from Invoice1 where Inv_No =:mInv_No "},
                      {Param::Text("mInv_No", prn_inv_no)}, true);
  const std::string cust_no =
      Query1.IsEmpty() ? std::string() : Query1.FieldByName("CUST_NO")->AsString();
  trade::RunStatement(Query3, {"select * from customer where Cust_No =:mCust_No "},
                      {Param::Text("mCust_No", cust_no)}, true);
  trade::RunStatement(queryOf, {"select * from veltosys "}, {}, true);
}

// The order matters: the queries must be open before the logo, margins, totals and address lines
// read them, and the two flags must be set before SetTotals uses them.
void SaleDocumentPrintout::PrnDOBeforePrint() {
  SetUpDatabase(Database1);
  const int32_t kind = prn_kind;
  const int32_t variant = prn_variant;
  OpenQueries();
  LoadLogo();
  const auto shop_number = [&](const char* column) {
    return queryOf.IsEmpty() ? 0.0 : queryOf.FieldByName(column)->AsFloat();
  };
  const double top = shop_number("PRN_TOP");
  plat::report::TQRPage& page = report_.Page();
  page.SetTopMargin(Length::Mm(top));
  page.SetLeftMargin(Length::Mm(shop_number("PRN_LEFT")));
  // Top and bottom always share the same height; a top beyond it leaves no
  // bottom margin.
  const double shared = design_ == Design::kShort ? 22 : 12.5;
  // With the full page's 12.5 mm, a top margin of 5 leaves 7.5 at the bottom and a top of 15
  // leaves 0.
  page.SetBottomMargin(Length::Mm(std::max(0.0, shared - top)));
  vat_flag_ = kind == 2;
  discount_flag_ = HeaderNumber("CUST_DISC") > 0 || HeaderNumber("DISCOUNT") > 0;
  SetTotals(kind);
  // The bilingual design shows the number without dashes, so this caption is left alone there.
  if (design_ != Design::kBilingual) SetCaption("QRLabel57", ToQString(PrintedNumber(prn_inv_no)));
  const std::string line1 = Shop("LINE1");
  switch (design_) {
    case Design::kFull:
      SetFullTitles(kind, variant, line1);
      break;
    case Design::kBilingual:
      SetBilingualTitles(kind, variant, line1);
      break;
    case Design::kShort:
      SetShortTitles(kind, variant, line1);
      break;
  }
  SetShopLines(Shop("LINE4"));
  report_.BindDataSet("Query1", &Query1);
  report_.BindDataSet("Query2", &Query2);
  // Query2 drives the detail band, one row per line; Query1 is bound only for elements that show
  // header fields.
  report_.SetDataSet(&Query2);
}

void SaleDocumentPrintout::SetTotals(int32_t kind) {
  // The totals the document stored: each line's VAT by its own item, as the
  // window computed and showed them, so the paper says what the window said.
  const DocumentTotals totals{HeaderNumber("TOTAL"), HeaderNumber("DISCOUNT"),
                              HeaderNumber("TAX"), HeaderNumber("SUM_TOTAL")};
  // Amounts become text once here, so an amount printed in two places reads the same in both.
  const auto money = [](double value) { return ToQString(plat::FormatFloat(kMoney, value)); };
  const QString sum = money(totals.total);
  const QString vat = kind == 2 ? money(totals.tax) : QString();
  const QString grand = money(totals.sum_total);
  const double applied_discount = AppliedDiscount(kind, totals);
  const QString discount = money(applied_discount);
  SetCaption("QRLabel56", sum);
  SetCaption("QRDBText13", TaxRateText());
  SetCaption("QRLabel54", vat);
  SetCaption("QRLabel53", grand);
  // The words are made from digits without thousands separators, unlike the printed amounts:
  // 1234.5 goes in as 1234.50, not as 1,234.50.
  const QString words =
      "<" + ToQString(ThaiBahtText(plat::FormatFloat("#######0.00", totals.sum_total))) + ">";
  switch (design_) {
    case Design::kFull:
      // The full design leaves a zero discount blank, whereas the bilingual one prints 0.00.
      SetCaption("QRLabel55", applied_discount > 0 ? discount : QString());
      // The amount after discount is the total before VAT for kind 2, where VAT follows on its own
      // line, and the grand total otherwise. For a document of 240.00 plus 16.80 VAT this shows
      // 240.00.
      SetCaption("QRLabel59", kind == 2 ? sum : grand);
      SetCaption("QRLabel23", words);
      break;
    case Design::kBilingual:
      SetCaption("QRLabel55", discount);
      SetCaption("QRLabel60", kind == 2 ? sum : grand);
      SetCaption("QRLabel23", words);
      break;
    case Design::kShort:
      // The short design goes by the header's discount, not by the amount applied, so a discount
      // that found nothing to come off prints as 0.00.
      SetCaption("QRLabel55", discount_flag_ ? discount : QString());
      if (!vat_flag_) SetCaption("QRLabel54", QString());
      break;
  }
}

QString SaleDocumentPrintout::TaxRateText() {
  // The header's TAX_RATE is 0 for VAT on top although its lines bore VAT:
  // the rate printed is the one the document's VAT was worked at.
  std::vector<double> rates;
  // Collects each different rate once, in the order of the lines: lines at 7, 7 and 10 give
  // "7/10". Lines without VAT are skipped, so their rate does not appear beside the VAT amount.
  for (Query2.First(); !Query2.Eof(); Query2.Next()) {
    plat::TField* tax = Query2.FieldByName("TAX");
    plat::TField* rate = Query2.FieldByName("TAX_RATE");
    if (tax->IsNull() || tax->AsFloat() == 0 || rate->IsNull()) continue;
    if (std::find(rates.begin(), rates.end(), rate->AsFloat()) == rates.end()) {
      rates.push_back(rate->AsFloat());
    }
  }
  // The loop leaves Query2 at its end; it is rewound so that the detail rows start at the first
  // line.
  Query2.First();
  if (rates.empty()) rates.push_back(HeaderNumber("TAX_RATE"));
  QStringList texts;
  for (double rate : rates) texts << ToQString(plat::FloatToStr(rate));
  return texts.join('/');
}

void SaleDocumentPrintout::SetShopLines(const std::string& line4) {
  SetCaption("QRLabel20", ToQString(Shop("OF_NAME")));
  std::string address;
  for (const char* column : {"OF_ADD1", "OF_ADD2", "OF_ADD4", "OF_ZIP"}) {
    address += Trimmed(Shop(column)) + " ";
  }
  SetCaption("QRLabel21", ToQString(address));
  const bool short_form = design_ == Design::kShort;
  const std::string contact = Labelled(short_form ? "Tel. " : " Tel. ", Shop("OF_TEL")) +
                              Labelled(" Fax. ", Shop("OF_FAX")) +
                              Labelled(" Email : ", Shop("OF_EMAIL"));
  // QRLabel18 is the shop's contact line in the short design but the customer's second address
  // line in the full one, where the contacts go to QRLabel22.
  SetCaption(short_form ? "QRLabel18" : "QRLabel22", ToQString(contact));
  const std::string first = Trimmed(Customer("CUST_ADD1"));
  const std::string more = Labelled(" ", Customer("CUST_ADD2"));
  const std::string place =
      Labelled(" ", Customer("CUST_ADD4")) + Labelled(" ", Customer("CUST_ZIP"));
  const std::string tel = Labelled(" Tel. ", Customer("CUST_TEL"));
  // This follows the setting, not the file: when the picture is missing, its room stays empty and
  // the name does not move.
  const bool logo = line4 != "0";
  Show("QRImage1", logo);
  double name_left = 0;
  switch (design_) {
    case Design::kFull:
      SetCaption("QRLabel13", ToQString(first + more));
      SetCaption("QRLabel18", ToQString(place + tel + Labelled(" Fax. ", Customer("CUST_FAX"))));
      // The shop name starts further right to clear the logo, by 19.6 mm on the full page designs
      // and 13.8 mm on the short one.
      name_left = logo ? 22.2 : 2.6;
      break;
    case Design::kBilingual:
      SetCaption("QRLabel13", ToQString(first + more + place + tel));
      name_left = logo ? 29.9 : 10.3;
      break;
    case Design::kShort:
      // The outer trim drops the space that leads the text when the first address line is empty.
      SetCaption("QRLabel13", ToQString(Trimmed(first + more + place)));
      name_left = logo ? 16.7 : 2.9;
      // Address and contacts stand below the name in this design and have to move with it.
      for (const char* name : {"QRLabel21", "QRLabel18"}) {
        report_.Element<plat::report::TQRPrintable>(name).SetLeft(Length::Mm(name_left));
      }
      break;
  }
  report_.Element<plat::report::TQRPrintable>("QRLabel20").SetLeft(Length::Mm(name_left));
}

void SaleDocumentPrintout::QRBand2BeforePrint() {
  const std::string name = Query2.FieldByName("PRO_NAME")->AsString();
  const std::string attrib = Query2.FieldByName("ATTRIB")->AsString();
  const std::string attrib2 = Query2.FieldByName("ATTRIB2")->AsString();
  if (design_ != Design::kFull) {
    // One line of fixed height; the second detail does not print.
    SetCaption(design_ == Design::kShort ? "QRLabel17" : "QRLabel65",
               ToQString(name + " " + attrib));
    return;
  }
  // Heights of 69, 51 and 25 units of 1/96 inch.
  const double height = !attrib2.empty() ? 18.3 : !attrib.empty() ? 13.5 : 6.6;
  report_.Band("QRBand2").SetHeight(Length::Mm(height));
  SetCaption("QRLabel40", ToQString(attrib));
  SetCaption("QRLabel41", ToQString(attrib2));
  // With only the second attribute present, the first line stays visible but empty, in keeping
  // with the full three-line height.
  Show("QRLabel40", !attrib.empty() || !attrib2.empty());
  Show("QRLabel41", !attrib2.empty());
}

}  // namespace app
