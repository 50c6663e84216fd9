#pragma once

#include <memory>

#include "platform/report/printable.h"

namespace plat::report {

// What an element of another library (the barcode elements) implements to
// print in a band. The run calls Print only in its final pass and only for an
// enabled element, with the element's box on the page, which it may resize
// (a barcode sized from its code); the element returns
// how to draw itself there (capturing what it prints now, such as the
// current record's code), or an empty function to draw nothing.
class CustomPrintable {
 public:
  virtual ~CustomPrintable() = default;
  virtual CustomPaint Print(const PrintContext& context, QRect& box_tenths) = 0;
};

// The place of a custom element in a layout; the printout attaches the
// object that prints there. Unattached, it prints nothing.
class TQRCustom : public TQRPrintable {
 public:
  using TQRPrintable::TQRPrintable;
  CustomPrintable* Printable() const { return printable_.get(); }
  void Attach(std::unique_ptr<CustomPrintable> printable) { printable_ = std::move(printable); }

  void Place(const PrintContext& context, QPoint band_origin,
             std::vector<PlacedItem>& out) override;

 private:
  std::unique_ptr<CustomPrintable> printable_;
};

}  // namespace plat::report
