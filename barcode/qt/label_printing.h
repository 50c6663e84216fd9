#pragma once

#include "barcode/qt/ean_control.h"
#include "barcode/qt/label_grid.h"
#include "platform/report/printer_facts.h"

class QPagedPaintDevice;

namespace barcode {

// Prints `count` copies of the control's symbol on the default printer, on
// the sheet's labels row by row from the top left margin corner, starting a
// new page when a row no longer fits above the bottom margin. With
// `increment` the code counts up between copies and is set back afterwards.
// Raises plat::Exception when there is no printer (kNoPrinterInstalled when
// none is installed at all).
inline constexpr char kNoPrinterInstalled[] = "No printer is installed";
void PrintBarCodeLabels(TCustomEAN& control, const LabelSheet& sheet, int count, bool increment);

// The same on a paged device whose painter is not begun yet, `facts` being
// that device's printable area, resolution and offsets.
void PrintBarCodeLabels(TCustomEAN& control, const LabelSheet& sheet, int count, bool increment,
                        QPagedPaintDevice& device, const plat::report::PrinterFacts& facts);

}  // namespace barcode
