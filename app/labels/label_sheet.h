#pragma once

// The label sheets: forms Tbarcode_*.
// The label sheets: one code printed as barcode labels on the chosen
// positions of a sticker sheet, from what the label printing window left in
// the label values (app_values.h). Each sheet's geometry is its layout,
// forms/<form class>.report; position k is element "QrEan<k>" with name
// label "QRLabel<k>", the dotted rules are "QRShape<n>".

#include <vector>

#include "barcode/qt/qr_ean.h"
#include "platform/report/report.h"
#include "platform/report/text_elements.h"

namespace app {

struct LabelSheetForm {
  const char* form_class;
  // The A9 and A10 sheets take their top and left margins from bar_top and
  // bar_left; the A4 sheets keep their designed ones whatever they say.
  bool margins_from_label_values;
};

// The "A4" EAN-13 sheet prints on A4 paper, as its name says, like its Code
// 128 twin.
inline constexpr LabelSheetForm Tbarcode_a4_ean13{"Tbarcode_a4_ean13", false};
inline constexpr LabelSheetForm Tbarcode_a4_128{"Tbarcode_a4_128", false};
inline constexpr LabelSheetForm Tbarcode_a9_ean13{"Tbarcode_a9_ean13", true};
inline constexpr LabelSheetForm Tbarcode_a9_128{"Tbarcode_a9_128", true};
inline constexpr LabelSheetForm Tbarcode_a10_ean13{"Tbarcode_a10_ean13", true};
inline constexpr LabelSheetForm Tbarcode_a10_128{"Tbarcode_a10_128", true};

// One sheet's report, whose single detail band takes the label values each
// time the report runs: every element the code (an EAN-13 element corrects
// its check digit), every name label the name and the alignment; a position
// prints when its flag is set, its name only with bar_show_name 1, and then
// the bars start below the name so the two never overprint. The rules print
// when bar_lines is not 0. Positions past the sheet's last (25 to 30 on A10)
// are ignored.
class LabelSheet {
 public:
  // Raises plat::Exception when the layout cannot be read.
  explicit LabelSheet(const LabelSheetForm& form);

  plat::report::TQuickRep& quickrep1() { return quickrep1_; }

 private:
  struct Position {
    barcode::TQrEan* element;
    plat::report::TQRLabel* name;
    plat::report::Length designed_top;
    plat::report::Length designed_height;
  };

  void quickrep1BeforePrint();
  void QRBand1BeforePrint();

  LabelSheetForm form_;
  plat::report::TQuickRep quickrep1_;
  std::vector<Position> positions_;
  std::vector<plat::report::TQRPrintable*> rules_;
};

// Creates the sheet and previews its report; the sheet frees itself once the
// preview window has closed. Errors of the layout or the run pass to the
// caller, and no sheet is left behind.
void PreviewLabelSheet(const LabelSheetForm& form);

}  // namespace app
