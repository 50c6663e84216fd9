/*
 * Paints a PDF417 symbol row by row: the control's code is encoded to strings of modules, each row
 * is scaled to the rectangle's width, and each run of '1' becomes one filled rectangle. The
 * outcome stays in the control's PaintError state.
 */
#include <QFont>
#include <QTextOption>
#include <vector>

#include "barcode/pdf417_encoder.h"
#include "barcode/qt/barcode_painter.h"
#include "barcode/qt/painter_support.h"
#include "barcode/qt/symbol_geometry.h"

namespace barcode {

void PaintPDF417(QPainter& painter, const QRect& rect, TCustomEAN& control) {
  PaintErrorState& error = control.PaintError();
  error = {};
  const TpsPDF417& options = control.PDF417();
  int columns = options.Cols();
  int rows = options.Rows();
  std::vector<std::string> lines;
  EncodePDF417Rows(control.BarCode(), columns, rows, lines, options.Truncated(), options.Mode(),
                   options.SecurityLevel());
  // Every module needs at least one pixel: 103 modules do not fit 102 pixels. With PaintIfSmall
  // the symbol is drawn all the same, and the error stays set.
  if (!lines.empty() && static_cast<int>(lines.front().size()) > rect.width()) {
    error = {erSmallPaintBox, 0, 0};
  }
  SavedPainterState saved(painter);
  if (error.error == erOK || options.PaintIfSmall()) {
    // A running error shares the height out so that the rows fill it exactly.
    const int count = static_cast<int>(lines.size());
    int y = rect.top();
    for (int r = 0; r < count; ++r) {
      // Each edge is counted from the top, so rounding does not add up: 10 pixels over 3 rows end
      // at 3, 6 and 10.
      const int next = rect.top() + rect.height() * (r + 1) / count;
      const LinearSymbol row =
          ScaleModules(LinearSymbol{lines[r], {}}, rect.width(), control.Security());
      // A row that scaling gives back empty draws nothing below, but its height is still passed
      // over.
      if (row.modules.empty()) error = {erOutOfSecurityBox, 0, 0};
      const std::string& modules = row.modules;
      for (size_t i = 0; i < modules.size();) {
        if (modules[i] != '1') {
          ++i;
          continue;
        }
        const size_t start = i;
        while (i < modules.size() && modules[i] == '1') ++i;
        painter.fillRect(
            QRect(rect.left() + static_cast<int>(start), y, static_cast<int>(i - start), next - y),
            control.LinesColor());
      }
      y = next;
    }
  } else {
    painter.fillRect(rect, Qt::white);
    painter.setFont(QFont("Arial", 8));
    painter.setPen(Qt::black);
    painter.drawText(rect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap,
                     ToQString(control.LastPaintErrorText()));
  }
}

}  // namespace barcode
