/*
 * Stands in for a real paint device and keeps what QPainter draws as a list of fills, lines and
 * texts. The painter reports state changes to the engine, which remembers pen, brush, font and
 * transform; each later primitive is mapped with them to device pixels and added to the recorder.
 * The recorder owns the engine and answers size and resolution queries at a fixed 96 dpi.
 */
#include "barcode/qt/metafile_recorder.h"

#include <QFontMetrics>
#include <QPaintEngine>
#include <QPainterPath>
#include <QTextItem>
#include <cmath>

namespace barcode {
namespace {

// Takes the painter's state as it changes and keeps every primitive in
// device pixels. It claims every feature so that the painter hands over
// primitives untransformed and text as text.
class RecordingEngine : public QPaintEngine {
 public:
  explicit RecordingEngine(MetafileRecorder* device) : QPaintEngine(AllFeatures), device_(device) {}

  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  Type type() const override { return User; }

  void updateState(const QPaintEngineState& state) override {
    // Copies just the parts flagged as changed; the rest keep the values from earlier calls.
    const DirtyFlags flags = state.state();
    if (flags & DirtyPen) pen_ = state.pen();
    if (flags & DirtyBrush) brush_ = state.brush();
    if (flags & DirtyFont) font_ = state.font();
    if (flags & DirtyTransform) transform_ = state.transform();
  }

  // Shapes are recorded by their filling alone; the pen's outline is not kept.
  void drawRects(const QRectF* rects, int count) override {
    for (int i = 0; i < count; ++i) Fill(QPolygonF(rects[i]));
  }
  void drawRects(const QRect* rects, int count) override {
    for (int i = 0; i < count; ++i) Fill(QPolygonF(QRectF(rects[i])));
  }
  void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override {
    Fill(QPolygonF(QList<QPointF>(points, points + count)));
  }
  void drawPath(const QPainterPath& path) override {
    for (const QPolygonF& polygon : path.toFillPolygons()) Fill(polygon);
  }
  void drawLines(const QLineF* lines, int count) override {
    if (pen_.style() == Qt::NoPen) return;
    for (int i = 0; i < count; ++i) {
      device_->Add(MetaLine{transform_.map(lines[i].p1()).toPoint(),
                            transform_.map(lines[i].p2()).toPoint(), pen_});
    }
  }
  void drawLines(const QLine* lines, int count) override {
    for (int i = 0; i < count; ++i) {
      const QLineF line(lines[i]);
      drawLines(&line, 1);
    }
  }
  void drawTextItem(const QPointF& p, const QTextItem& item) override {
    MetaText text;
    text.baseline = transform_.map(p).toPoint();
    text.text = item.text();
    text.font = item.font();
    // Points are 1/72 inch, so a 12 point font is 12 * 96 / 72 = 16 pixels high.
    text.pixel_height =
        static_cast<int>(std::lround(text.font.pointSizeF() * MetafileRecorder::kDpi / 72.0));
    // The turn of the x axis, counter-clockwise on screen (y grows down).
    const QPointF axis = transform_.map(QPointF(1, 0)) - transform_.map(QPointF(0, 0));
    // Subtracting the mapped origin removes any shift and leaves the direction. A quarter turn
    // clockwise maps the axis to (0, 1), which gives -900 and, after wrapping into 0 to 3599,
    // 2700.
    text.escapement = static_cast<int>(std::lround(std::atan2(-axis.y(), axis.x()) * 1800 / M_PI));
    text.escapement = (text.escapement + 3600) % 3600;
    text.color = pen_.color();
    // Measuring against the recorder gives advances at its 96 dpi, not at the screen's resolution.
    // Each character is measured alone, so kerning between pairs is not included.
    const QFontMetrics metrics(text.font, device_);
    for (QChar c : text.text) text.advances.push_back(metrics.horizontalAdvance(c));
    device_->Add(std::move(text));
  }
  // QPaintEngine demands this override; pictures are dropped.
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}

 private:
  void Fill(const QPolygonF& polygon) {
    if (brush_.style() == Qt::NoBrush) return;
    // Any pattern other than solid is recorded as hatched, whichever pattern it was.
    device_->Add(MetaFill{transform_.map(polygon).toPolygon(), brush_.color(),
                          brush_.style() != Qt::SolidPattern});
  }

  MetafileRecorder* device_;
  QPen pen_;
  QBrush brush_;
  QFont font_;
  QTransform transform_;
};

}  // namespace

MetafileRecorder::MetafileRecorder(int width, int height)
    : width_(width), height_(height), engine_(std::make_unique<RecordingEngine>(this)) {}

// Defined here because the header merely declares QPaintEngine, and the unique_ptr needs the full
// type to delete it.
MetafileRecorder::~MetafileRecorder() = default;

QPaintEngine* MetafileRecorder::paintEngine() const { return engine_.get(); }

int MetafileRecorder::metric(PaintDeviceMetric metric) const {
  switch (metric) {
    case PdmWidth:
      return width_;
    case PdmHeight:
      return height_;
    case PdmWidthMM:
      // Whole-number form of 25.4 mm to the inch, rounded down: 96 pixels give 24384 / 960 = 25.
      return width_ * 254 / (kDpi * 10);
    case PdmHeightMM:
      return height_ * 254 / (kDpi * 10);
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
      return kDpi;
    case PdmDepth:
      return 32;
    case PdmNumColors:
      return INT_MAX;
    case PdmDevicePixelRatio:
      return 1;
    case PdmDevicePixelRatioScaled:
      return static_cast<int>(devicePixelRatioFScale());
    default:
      return 0;
  }
}

}  // namespace barcode
