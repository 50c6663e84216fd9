#pragma once

#include <functional>
#include <memory>
#include <string>

#include "barcode/qt/ean_control.h"
#include "platform/report/custom_element.h"
#include "platform/report/length.h"
#include "platform/report/report.h"
#include "platform/ui/data_aware/field_data_link.h"

namespace barcode {

// A barcode symbol printed by a report: it owns one TEan that keeps the whole
// symbol state and prints it into the box of its place in a band, only in the
// run's final pass. Security is off, so the symbol always fills its box.
// Settings without an element rule of their own are made on Ean() directly.
class TQrCustomEan : public plat::report::CustomPrintable {
 public:
  using TNotifyEvent = std::function<void(TQrCustomEan* sender)>;

  // `place` (it owns this element once attached) lies in a band of `report`,
  // whose units the element's lengths follow. A place without a size takes
  // the symbol's, 239 x 80 layout units.
  TQrCustomEan(plat::report::TQRCustom& place, const plat::report::TQuickRep& report);

  TEan& Ean() { return *ean_; }
  const TEan& Ean() const { return *ean_; }
  plat::report::TQRCustom& Place() const { return place_; }

  // A changed code goes through the symbol's setter (check digit) and sizes
  // the element from the code.
  void SetBarCode(const std::string& value);
  // A changed type takes its example code, sizes the element from the code
  // and widens it to MinSymbolWidth, within its cell.
  void SetTypBarCode(TTypBarCode value);
  // Passed to the symbol; then the element widens to MinSymbolWidth, within
  // its cell, whatever the value.
  void SetAutoSize(bool value);
  double CharWidthMM() const { return char_width_mm_; }
  // Millimetres per character of the code; 0 leaves the width alone.
  void SetCharWidthMM(double value);
  // The most the element may be widened to: the label cell it stands in.
  // Unset, the room from its left edge to the page's right margin.
  void SetCellWidth(plat::report::Length value) { cell_width_ = value; }

  // Sets the element's width to the code's length times CharWidthMM, in whole
  // report units (halves to even); nothing when CharWidthMM is 0 or the
  // report counts in pixels.
  void UpdateWidthFromCharWidth();

  // Fires OnBeforePrint, sizes the element from the code, takes the symbol
  // as it is now and fires OnAfterPrint; the symbol is painted later, filling
  // the element's box, from the page model. Nothing is painted for an empty
  // code; a character the PDF417 mode rejects raises plat::Exception here.
  plat::report::CustomPaint Print(const plat::report::PrintContext& context,
                                  QRect& box_tenths) override;

  TNotifyEvent OnBeforePrint;
  TNotifyEvent OnAfterPrint;

 private:
  void WidenToMinSymbolWidth();

  plat::report::TQRCustom& place_;
  const plat::report::TQuickRep& report_;
  std::unique_ptr<TEan> ean_;
  double char_width_mm_ = 0;
  plat::report::Length cell_width_;
};

// The printable barcode element of layouts; its code is set before a band
// prints.
class TQrEan : public TQrCustomEan {
 public:
  using TQrCustomEan::TQrCustomEan;
};

// A barcode element that shows the display text of a field of the current
// record. Without a field (no source, no such field) its code is empty and
// nothing prints.
class TQrDBEan : public TQrEan {
 public:
  TQrDBEan(plat::report::TQRCustom& place, const plat::report::TQuickRep& report);

  plat::TDataSource* DataSource() const { return link_.DataSource(); }
  void SetDataSource(plat::TDataSource* source) { link_.SetDataSource(source); }
  const std::string& DataField() const { return link_.FieldName(); }
  void SetDataField(const std::string& name) { link_.SetFieldName(name); }

 private:
  // Gives the field's text to the symbol's setter; the element keeps its size.
  void DataChange();

  plat::ui::FieldDataLink link_;
};

}  // namespace barcode
