/*
 * Computes where a symbol goes and how its modules become pixels. FitSymbolRect and SymbolTurn
 * belong together: the first gives the unturned rectangle, the second the transform that carries
 * it onto the target, and both work from the same Centre. ScaleModules handles the module string
 * alone and moves the label positions along with it. Nothing here keeps state between calls.
 */
#include "barcode/qt/symbol_geometry.h"

#include <vector>

namespace barcode {
namespace {

bool IsSideways(int angle) { return angle % 180 != 0; }

// Taken from left plus width, not from QRect::center, which can come out a pixel lower for even
// sizes and would shift a turned symbol.
QPoint Centre(const QRect& rect) {
  return {(rect.left() + rect.left() + rect.width()) / 2,
          (rect.top() + rect.top() + rect.height()) / 2};
}

}  // namespace

QRect FitSymbolRect(const QRect& rect, int angle) {
  if (!IsSideways(angle)) return rect;
  const QPoint c = Centre(rect);
  const int w = rect.height();
  const int h = rect.width();
  return {c.x() - w / 2, c.y() - h / 2, w, h};
}

QTransform SymbolTurn(const QRect& rect, int angle) {
  // Quarter turns only: cosine and sine are exactly -1, 0 or 1.
  const int quarter = ((angle / 90) % 4 + 4) % 4;
  static constexpr int kCos[] = {1, 0, -1, 0};
  static constexpr int kSin[] = {0, 1, 0, -1};
  const int c = kCos[quarter];
  const int s = kSin[quarter];
  const QPoint o = Centre(rect);
  // x' = cx + c(x - cx) + s(y - cy); y' = cy - s(x - cx) + c(y - cy)
  return QTransform(c, -s, s, c, o.x() - c * o.x() - s * o.y(), o.y() + s * o.x() - c * o.y());
}

LinearSymbol ScaleModules(const LinearSymbol& symbol, int width, bool security) {
  const int n = symbol.Length();
  LinearSymbol scaled;
  if (n == 0) return scaled;
  // offsets[i]: pixels appended before module i.
  std::vector<int> offsets(n + 1, 0);
  if (security) {
    const int k = width / n;
    if (k == 0) return scaled;
    for (int i = 0; i < n; ++i) {
      offsets[i] = static_cast<int>(scaled.modules.size());
      scaled.modules.append(k, symbol.modules[i]);
    }
  } else {
    // For n = 103 and width 300 the first module takes sum to -300 and three pixels bring it to 9,
    // which the next module starts from. After the last module sum is 0 again, so exactly width
    // pixels are written; with width below n some modules get none.
    int sum = 0;
    for (int i = 0; i < n; ++i) {
      offsets[i] = static_cast<int>(scaled.modules.size());
      sum -= width;
      while (sum < 0) {
        scaled.modules += symbol.modules[i];
        sum += n;
      }
    }
  }
  // The extra entry maps a position after the last module to the end of the result.
  offsets[n] = static_cast<int>(scaled.modules.size());
  auto move = [&](int from, int& to) { to = offsets[std::clamp(from, 0, n)]; };
  const LabelPositions& l = symbol.labels;
  move(l.l1, scaled.labels.l1);
  move(l.l2, scaled.labels.l2);
  move(l.l3, scaled.labels.l3);
  move(l.l4, scaled.labels.l4);
  move(l.l5, scaled.labels.l5);
  move(l.l6, scaled.labels.l6);
  return scaled;
}

}  // namespace barcode
