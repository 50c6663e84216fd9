#pragma once

#include <QColor>
#include <QFont>
#include <QPaintDevice>
#include <QPen>
#include <QPolygon>
#include <QString>
#include <memory>
#include <variant>
#include <vector>

namespace barcode {

// What a picture of a symbol is made of, in device pixels: filled polygons
// without outline, lines and turned texts. The metafile writers turn these
// into their records.
struct MetaFill {
  QPolygon corners;
  QColor color;
  bool hatched = false;  // a diagonal cross in `color` over what lies below
};
struct MetaLine {
  QPoint from, to;
  QPen pen;
};
struct MetaText {
  QPoint baseline;  // left end of the text's baseline
  QString text;
  QFont font;
  int pixel_height = 0;  // of the character cell's em
  int escapement = 0;    // tenths of a degree, counter-clockwise
  QColor color;
  std::vector<int> advances;  // pixels from each character to the next
};
using MetaRecord = std::variant<MetaFill, MetaLine, MetaText>;

// A paint device that keeps what is drawn on it as MetaRecords, at 96 pixels
// to the inch. Quarter turns stay exact; images and other curves are not kept.
class MetafileRecorder : public QPaintDevice {
 public:
  MetafileRecorder(int width, int height);
  ~MetafileRecorder() override;

  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::vector<MetaRecord>& Records() const { return records_; }
  template <typename Primitive>
  void Add(Primitive primitive) {
    records_.emplace_back(std::in_place_type<Primitive>, std::move(primitive));
  }

  QPaintEngine* paintEngine() const override;

  static constexpr int kDpi = 96;

 protected:
  int metric(PaintDeviceMetric metric) const override;

 private:
  int width_;
  int height_;
  std::vector<MetaRecord> records_;
  std::unique_ptr<QPaintEngine> engine_;
};

}  // namespace barcode
