#pragma once

#include <QString>

#include "barcode/qt/qr_ean.h"
#include "platform/report/report.h"
#include "platform/rtl/exception.h"

namespace barcode {

// Attaches a TQrEan or TQrDBEan to every "custom" element of the report's
// layout whose "element" names one, with its barcode settings read from the
// element's entry as plain properties:
//
//   { "type": "custom", "element": "TQrEan" | "TQrDBEan", "name": ...,
//     "left", "top", "width", "height",         (the box, in layout units)
//     "barcodeType": "bcCode39Standard",        (an identifier; default EAN-13)
//     "barCode": "...", "showLabels", "startStopLines", "autoCheckDigit",
//     "transparent", "ean13AddUp", "fontAutoSize", "autoSize",
//     "disableEditor": true | false, "angle": 90, "labelMask": "...",
//     "linesColor", "backgroundColor": "#rrggbb",
//     "font": { "family": "Arial", "size": 16, "bold", "italic" },
//     "charWidthMM": 2.5, "cellWidth": w,       (w in layout units)
//     "field": "CUST_NO" }                      (TQrDBEan)
//
// The layout's box stands as given (then sized from the code when
// charWidthMM is set). A TQrDBEan's DataSource is set by the printout.
// Other custom elements are left alone. Raises plat::Exception naming the
// element for an unknown barcode type.
void AttachBarcodeElements(plat::report::TQuickRep& report);

// The barcode element attached at `name`; raises plat::Exception when there
// is none of that kind.
template <class T>
T& BarcodeElement(const plat::report::TQuickRep& report, const QString& name) {
  auto* element = dynamic_cast<T*>(report.Element<plat::report::TQRCustom>(name).Printable());
  if (element == nullptr) {
    throw plat::Exception("Report has no barcode element \"" + name.toStdString() +
                          "\" of that kind");
  }
  return *element;
}

}  // namespace barcode
