#include "platform/report/text_painter.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <limits>
#include <vector>

#include "platform/report/text_measure.h"

namespace plat::report {
namespace {

// Lays the text out from (0, 0): one line shifted by its alignment (it may
// run past the box, which then cuts it), or lines wrapped to the box's width.
void LayOut(QTextLayout& layout, const PlacedItem& item, double width) {
  // A single line is shifted by hand: it may be wider than its box.
  QTextOption option(item.word_wrap ? item.alignment & Qt::AlignHorizontal_Mask : Qt::AlignLeft);
  option.setWrapMode(item.word_wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  double y = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    if (item.word_wrap) {
      line.setLineWidth(width);
      line.setPosition(QPointF(0, y));
    } else {
      line.setLineWidth(std::numeric_limits<int>::max() / 4);
      const double free = width - line.naturalTextWidth();
      const double x = item.alignment & Qt::AlignRight     ? free
                       : item.alignment & Qt::AlignHCenter ? free / 2
                                                           : 0;
      line.setPosition(QPointF(x, y));
    }
    y += line.height();
  }
  layout.endLayout();
}

void FillGlyphOutlines(QPainter& painter, const QTextLayout& layout, QPointF origin, QColor color) {
  QPainterPath outlines;
  for (const QGlyphRun& run : layout.glyphRuns()) {
    const QRawFont font = run.rawFont();
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
      outlines.addPath(font.pathForGlyph(glyphs[i]).translated(origin + positions[i]));
    }
  }
  painter.fillPath(outlines, color);
}

void DrawUnderlines(QPainter& painter, const QTextLayout& layout, QPointF origin,
                    const QFontMetricsF& metrics, QColor color) {
  for (int i = 0; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    const double y = origin.y() + line.y() + line.ascent() + metrics.underlinePos();
    const double left = origin.x() + line.cursorToX(line.textStart());
    painter.fillRect(QRectF(left, y, line.naturalTextWidth(), metrics.lineWidth()), color);
  }
}

// The characters of one line, each with the unshaped glyph of the font that
// draws it. Within a cluster the base starts at the cluster's left and the
// characters after it are laid back from the cluster's right: a spacing vowel
// (sara am) ends there and the marks sit without width where the next
// character starts. Readers then keep the stored order and see no gaps.
void LayInvisibleText(QPainter& painter, const QTextLayout& layout, const QTextLine& line,
                      QPointF origin) {
  const QString text = layout.text();
  const QList<QGlyphRun> runs = line.glyphRuns();
  if (runs.isEmpty()) return;
  const auto font_for = [&](QChar c) {
    for (const QGlyphRun& run : runs) {
      if (run.rawFont().supportsCharacter(c)) return run.rawFont();
    }
    return runs.front().rawFont();
  };
  const double baseline = origin.y() + line.y() + line.ascent();
  QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
  const int line_end = line.textStart() + line.textLength();
  for (int start = line.textStart(); start < line_end;) {
    clusters.setPosition(start);
    int end = static_cast<int>(clusters.toNextBoundary());
    if (end < 0 || end > line_end) end = line_end;
    int left_cursor = start;
    int right_cursor = end;
    // cursorToX counts from the layout's left, the line's shift included.
    double edge = origin.x() + line.cursorToX(&right_cursor);
    std::vector<QGlyphRun> glyphs(end - start);
    for (int i = end - 1; i >= start; --i) {
      const QRawFont font = font_for(text[i]);
      const QList<quint32> indexes = font.glyphIndexesForString(QString(text[i]));
      if (indexes.isEmpty() || indexes.front() == 0) continue;
      if (i == start) {
        edge = origin.x() + line.cursorToX(&left_cursor);
      } else if (text[i].category() != QChar::Mark_NonSpacing) {
        edge -= font.advancesForGlyphIndexes(indexes).value(0).x();
      }
      QGlyphRun& glyph = glyphs[i - start];
      glyph.setRawFont(font);
      glyph.setGlyphIndexes(indexes);
      glyph.setPositions({QPointF(edge, baseline)});
    }
    // In stored order: readers take the characters as they are drawn.
    for (const QGlyphRun& glyph : glyphs) {
      if (!glyph.isEmpty()) painter.drawGlyphRun(QPointF(0, 0), glyph);
    }
    start = end;
  }
}

bool IsPdf(const QPainter& painter) {
  return painter.paintEngine() != nullptr && painter.paintEngine()->type() == QPaintEngine::Pdf;
}

}  // namespace

void PaintText(QPainter& painter, const PlacedItem& item, const QRectF& box) {
  const QFont font = DeviceFont(item.font);
  QTextLayout layout(item.text, font, painter.device());
  LayOut(layout, item, box.width());
  painter.save();
  // Cut left and right only; a line's marks may reach above and below its box.
  const double reach = layout.boundingRect().height() + box.height();
  painter.setClipRect(box.adjusted(0, -reach, 0, reach), Qt::IntersectClip);
  if (IsPdf(painter)) {
    FillGlyphOutlines(painter, layout, box.topLeft(), item.color);
    if (font.underline()) {
      DrawUnderlines(painter, layout, box.topLeft(), QFontMetricsF(font, painter.device()),
                     item.color);
    }
    painter.setPen(Qt::transparent);
    for (int i = 0; i < layout.lineCount(); ++i) {
      LayInvisibleText(painter, layout, layout.lineAt(i), box.topLeft());
    }
  } else {
    painter.setPen(item.color);
    layout.draw(&painter, box.topLeft());
  }
  painter.restore();
}

}  // namespace plat::report
