// The titles and switches of the three sale document designs by kind,
// variant (0 document set, 1 delivery note or tax invoice, 2 receipt) and
// veltosys.LINE1 ("0" pre-printed stationery, "1" plain paper).

#include <QString>

#include "app/trade/sale_document_printout.h"
#include "platform/rtl/trim.h"
#include "platform/ui/qt_text.h"

namespace app {
namespace {

using Names = std::initializer_list<const char*>;

QString Utf8(const char* text) { return QString::fromUtf8(text); }

// Kind 1 or 2 and variant 1 or 2 as an index 0-3; 4 for the document set.
int CaseOf(int32_t kind, int32_t variant) {
  // Variant 0 gives 4 for either kind. Kind 2 with variant 2 gives 2 + 1 = 3, and kind 1 with
  // variant 1 gives 0. A kind other than 2 counts as 1, and a variant other than 0 and 2 counts as
  // 1. The title tables below are indexed by this result, so their rows must keep this order.
  return variant == 0 ? 4 : (kind == 2 ? 2 : 0) + (variant == 2 ? 1 : 0);
}

}  // namespace

// Shared last step of the title switches in all three designs. The label is shown even when there
// is no number, but with an empty caption. Trimming only decides whether a number is present; the
// text printed is the untrimmed one.
void SaleDocumentPrintout::SetTaxIdLine() {
  const std::string tax_id(plat::Trim(Shop("OF_TAXID")));
  Show("QRLabel30", true);
  SetCaption("QRLabel30",
             tax_id.empty() ? QString()
                            : Utf8("เลขประจำตัวผู้เสียภาษี  ") + plat::ui::ToQString(Shop("OF_TAXID")));
}

// Works in layers, where a later call overrides an earlier one: first the row for kind and
// variant, then the stationery switch line1, then the document set, which has the last word over
// both.
void SaleDocumentPrintout::SetFullTitles(int32_t kind, int32_t variant, const std::string& line1) {
  struct Case {
    const char* title;
    const char* subtitle;
    bool vat;
    bool percent;
    bool signatures;  // note, receiver, sender, manager
    bool cashier;     // also the payment block
  };
  static const Case kCases[] = {
      {"ใบส่งของ", "DELIVERY ORDER", false, false, true, false},
      {"ใบเสร็จรับเงิน", "RECEIPT", false, false, true, true},
      {"ใบส่งสินค้า/ใบกำกับภาษี", "TAX INVOICE", true, true, true, false},
      {"ใบเสร็จรับเงิน/ใบกำกับภาษี", "RECEIPT/TAX INVOICE", true, true, true, true},
      {"", "", true, false, false, false}};
  const Case& c = kCases[CaseOf(kind, variant)];
  SetCaption("QRLabel1", Utf8(c.title));
  SetCaption("QRLabel27", Utf8(c.subtitle));
  // Without VAT the caption is emptied, not just hidden: QRLabel29 is among the totals captions
  // that plain paper shows again below, and an empty caption still prints nothing then.
  SetCaption("QRLabel29", c.vat ? Utf8("ภาษี [VAT]") : QString());
  Show("QRDBText13", c.vat);
  Show("QRLabel26", c.percent);
  ShowAll({"QRLabel48", "QRLabel25", "QRLabel44", "QRLabel58", "QRShape5", "QRShape11", "QRShape2"},
          c.signatures);
  ShowAll(
      {"QRLabel24", "QRShape15", "QRLabel32", "QRLabel35", "QRLabel33", "QRLabel39", "QRLabel34"},
      c.cashier);
  SetCaption("QRLabel14", Utf8("อ้างถึง"));
  SetCaption("QRLabel48", Utf8("** ได้รับสินค้าตามรายการข้างบนนี้แล้ว"));
  SetCaption("QRLabel25", Utf8("ผู้รับของ"));
  SetCaption("QRLabel44", Utf8("ผู้ส่งของ"));
  SetCaption("QRLabel24", Utf8("ผู้รับเงิน"));
  SetCaption("QRLabel58", Utf8("ผู้จัดการ"));

  // A Names list doesn't own its elements; they live as long as the named list they were written
  // into. The loops below can therefore copy these lists freely.
  const Names frames = {"QRShape10", "QRShape3", "QRShape4", "QRShape7", "QRShape6"};
  const Names box_captions = {"QRLabel6",  "QRLabel5", "QRLabel3",  "QRLabel4", "QRLabel2",
                              "QRLabel14", "QRLabel9", "QRLabel10", "QRLabel8"};
  const Names column_captions = {"QRLabel7",  "QRLabel11", "QRLabel12", "QRLabel15",
                                 "QRLabel16", "QRLabel17", "QRLabel36"};
  const Names totals_captions = {"QRLabel28", "QRLabel31", "QRLabel38", "QRLabel29", "QRLabel19"};
  const Names signature_lines = {"QRShape5", "QRShape11", "QRShape15", "QRShape2"};
  const Names heading = {"QRLabel1", "QRLabel27", "QRLabel20", "QRLabel21", "QRLabel22"};
  // Pre-printed paper hides frames, captions and signature lines, but keeps the heading. The
  // signers' captions are in none of the hidden lists, so they stay as the table row set them.
  if (line1 == "0") {
    for (Names names : {frames, box_captions, column_captions, totals_captions, signature_lines}) {
      ShowAll(names, false);
    }
    Show("QRLabel26", false);
    ShowAll(heading, true);
  } else if (line1 == "1") {
    for (Names names : {frames, box_captions, column_captions, totals_captions, heading}) {
      ShowAll(names, true);
    }
    Show("QRLabel18", true);
  }
  // Must follow the line1 switch, since plain paper has just shown the same frames and captions.
  // Of the heading only QRLabel20, QRLabel21 and QRLabel22 stay, along with the tax number.
  if (variant == 0) {
    for (Names names : {frames, box_captions, column_captions, totals_captions, signature_lines}) {
      ShowAll(names, false);
    }
    ShowAll({"QRLabel1", "QRLabel27"}, false);
    ShowAll({"QRLabel20", "QRLabel21", "QRLabel22", "QRLabel30"}, true);
  }
  SetTaxIdLine();
}

// Same layering as SetFullTitles, for the design with Thai and English captions: table row, then
// line1, then the document set.
void SaleDocumentPrintout::SetBilingualTitles(int32_t kind, int32_t variant,
                                              const std::string& line1) {
  struct Case {
    const char* title;
    const char* subtitle;
    bool vat;  // rate captions set, rate, VAT caption and value on
    bool collector;
    bool payment;
  };
  static const Case kCases[] = {{"ใบส่งของชั่วคราว", "TEMP DELIVERY ORDER", false, false, false},
                                {"ใบเสร็จรับเงิน", "RECEIPT", false, true, true},
                                {"ใบส่งสินค้าและใบกำกับภาษี", "TAX INVOICE", true, false, false},
                                {"ใบเสร็จรับเงิน/ใบกำกับภาษี", "RECEIPT/TAX INVOICE", true, true, true},
                                {"", "", true, false, false}};
  const Case& c = kCases[CaseOf(kind, variant)];
  SetCaption("QRLabel1", Utf8(c.title));
  SetCaption("QRLabel27", Utf8(c.subtitle));
  // These captions are emptied without VAT because plain paper shows all three labels again below.
  SetCaption("QRLabel18", c.vat ? Utf8("อัตราภาษี") : QString());
  SetCaption("QRLabel42", c.vat ? Utf8("TAX RATE") : QString());
  SetCaption("QRLabel29", c.vat ? Utf8("ภาษี  [ VAT ]") : QString());
  ShowAll({"QRDBText13", "QRLabel54"}, c.vat);
  const Names payment = {"QRLabel66", "QRLabel67", "QRLabel68", "QRLabel69", "QRLabel70"};
  ShowAll(payment, c.payment);
  // The document set, variant 0, gets empty signer captions, and its block at the end hides the
  // labels too.
  const bool signed_copy = variant != 0;
  ShowAll({"QRLabel24", "QRLabel46", "QRShape15", "QRLabel25", "QRLabel47", "QRShape5"}, true);
  // Only receipts, variant 2, have the collector's labels and line.
  ShowAll({"QRLabel44", "QRLabel45", "QRShape11"}, c.collector);
  const struct {
    const char* thai;
    const char* english;
    const char* thai_text;
    const char* english_text;
  } kSignatures[] = {{"QRLabel24", "QRLabel46", "ผู้ส่งของ", "SENDER"},
                     {"QRLabel44", "QRLabel45", "ผู้รับเงิน", "COLLECTION"},
                     {"QRLabel25", "QRLabel47", "ผู้รับของ", "RECEIVER"}};
  for (const auto& signature : kSignatures) {
    SetCaption(signature.thai, signed_copy ? Utf8(signature.thai_text) : QString());
    SetCaption(signature.english, signed_copy ? Utf8(signature.english_text) : QString());
  }

  const Names frames = {"QRShape10", "QRShape8", "QRShape1", "QRShape14", "QRShape7"};
  const Names signature_lines = {"QRShape15", "QRShape11", "QRShape5"};
  const Names number_date = {"QRLabel2", "QRLabel3"};
  const Names box_captions = {"QRLabel4",  "QRLabel5",  "QRLabel6",  "QRLabel7",  "QRLabel8",
                              "QRLabel9",  "QRLabel10", "QRLabel11", "QRLabel12", "QRLabel14",
                              "QRLabel15", "QRLabel16", "QRLabel18", "QRLabel42", "QRLabel31",
                              "QRLabel32", "QRLabel33", "QRLabel34"};
  const Names column_captions = {"QRLabel35", "QRLabel36", "QRLabel37", "QRLabel38", "QRLabel39",
                                 "QRLabel40", "QRLabel41", "QRLabel43", "QRLabel49", "QRLabel50",
                                 "QRLabel51", "QRLabel61", "QRLabel62", "QRLabel63"};
  const Names totals_captions = {"QRLabel28", "QRLabel29", "QRLabel52", "QRLabel59", "QRLabel19"};
  const Names heading = {"QRLabel1", "QRLabel27", "QRLabel20", "QRLabel21", "QRLabel22"};
  // Hides everything that pre-printed paper already carries. Both line1 "0" and the document set
  // use it, so a name added to one of these lists affects both.
  const auto stationery = [&] {
    for (Names names :
         {frames, signature_lines, number_date, box_captions, column_captions, totals_captions}) {
      ShowAll(names, false);
    }
  };
  if (line1 == "0") {
    stationery();
    ShowAll(heading, true);
    ShowAll({"QRLabel25", "QRLabel47", "QRLabel48"}, true);
  } else if (line1 == "1") {
    for (Names names : {frames, number_date, box_captions, column_captions, totals_captions}) {
      ShowAll(names, true);
    }
    // QRShape11 is missing from this list on purpose of the rule above: the collector's line keeps
    // the visibility its table row gave it.
    ShowAll({"QRShape15", "QRShape5", "QRLabel1", "QRLabel27", "QRLabel48", "QRLabel24",
             "QRLabel46", "QRLabel25", "QRLabel47"},
            true);
  }
  // Runs the hiding again because line1 "1" may have shown these lists. The whole heading is
  // turned on, but QRLabel1 and QRLabel27 have empty captions in row 4 and print nothing.
  if (variant == 0) {
    stationery();
    ShowAll(payment, false);
    ShowAll(
        {"QRLabel48", "QRLabel24", "QRLabel46", "QRLabel44", "QRLabel45", "QRLabel25", "QRLabel47"},
        false);
    ShowAll(heading, true);
  }
  SetTaxIdLine();
}

// Layers its switches like the other two designs, then ends with the totals row, which depends on
// vat_flag_ and discount_flag_. Both flags must hold their values before the call.
void SaleDocumentPrintout::SetShortTitles(int32_t kind, int32_t variant, const std::string& line1) {
  static const char* const kTitles[] = {"ใบส่งของ", "ใบเสร็จรับเงิน", "ใบส่งสินค้า/ใบกำกับภาษี",
                                        "ใบเสร็จรับเงิน/ใบกำกับภาษี", ""};
  SetCaption("QRLabel1", Utf8(kTitles[CaseOf(kind, variant)]));
  SetCaption("QRLabel29", kind == 2 ? Utf8("ภาษี [VAT]") : QString());
  Show("QRLabel26", kind == 2 && variant != 0);
  // The document set keeps the signer captions as they are, since it hides both labels below.
  if (variant != 0) {
    SetCaption("QRLabel24", Utf8(variant == 1 ? "ผู้ส่งของ" : "ผู้รับเงิน"));
    SetCaption("QRLabel25", Utf8("ผู้รับของ"));
  }
  const Names switched = {
      "QRShape10", "QRShape1",  "QRShape9",  "QRShape6",  "QRShape8",  "QRShape3",  "QRShape15",
      "QRShape5",  "QRLabel6",  "QRLabel5",  "QRLabel4",  "QRLabel3",  "QRLabel9",  "QRLabel10",
      "QRLabel7",  "QRLabel11", "QRLabel12", "QRLabel15", "QRLabel16", "QRLabel35", "QRLabel36",
      "QRLabel28", "QRLabel31", "QRLabel14", "QRLabel29", "QRLabel19"};
  const Names heading = {"QRLabel1",  "QRLabel20", "QRLabel21",
                         "QRLabel18", "QRLabel24", "QRLabel25"};
  if (line1 == "0") {
    ShowAll(switched, false);
    ShowAll(heading, true);
  } else if (line1 == "1") {
    // This also shows QRLabel14, QRLabel29 and QRLabel31, which the totals switches at the end set
    // once more.
    ShowAll(switched, true);
    ShowAll(heading, true);
  }
  if (variant == 0) {
    ShowAll(switched, false);
    ShowAll({"QRLabel1", "QRLabel26", "QRLabel24", "QRLabel25"}, false);
    ShowAll({"QRLabel20", "QRLabel21", "QRLabel18"}, true);
  }
  SetTaxIdLine();
  // The VAT and discount parts of the totals row.
  const bool captions = variant > 0 && line1 != "0";
  // The amounts follow the flags alone, while their captions also need a variant above 0 and paper
  // that isn't pre-printed. With VAT, variant 1 and line1 "0", QRLabel54 and QRDBText13 show, but
  // QRLabel29 and QRLabel26 don't. These calls must stay below the line1 switch, which would
  // otherwise undo them.
  Show("QRLabel54", vat_flag_);
  Show("QRDBText13", vat_flag_);
  Show("QRLabel29", vat_flag_ && captions);
  Show("QRLabel26", vat_flag_ && captions);
  Show("QRLabel55", discount_flag_);
  Show("QRLabel31", discount_flag_ && captions);
  // Has to come last, because QRLabel14 is one of the switched labels that plain paper turns on.
  ShowAll({"QRLabel14", "QRLabel34"}, false);  // the net price never prints
}

}  // namespace app
