#include "platform/report/text_painter.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <limits>

#include "platform/report/text_measure.h"
#include "platform/report/unmapped_font.h"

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

// The shaped glyphs as they show, without characters of their own: in the
// face that maps none where there is one, else as filled outlines. Without
// their font's underline: a run underlines from the origin it is drawn at,
// the box's left edge, not from its text (DrawUnderlines draws it).
void DrawShapedGlyphs(QPainter& painter, const QTextLayout& layout, QPointF origin, QColor color) {
  QPainterPath outlines;
  painter.setPen(color);
  for (QGlyphRun run : layout.glyphRuns()) {
    const QRawFont unmapped = UnmappedFont(run.rawFont());
    if (unmapped.isValid()) {
      run.setRawFont(unmapped);
      run.setUnderline(false);
      painter.drawGlyphRun(origin, run);
      continue;
    }
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
      outlines.addPath(run.rawFont().pathForGlyph(glyphs[i]).translated(origin + positions[i]));
    }
  }
  if (!outlines.isEmpty()) painter.fillPath(outlines, color);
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

// The characters of one line in stored order, each with the unshaped glyph
// of the font that draws it. A word (the characters between spaces) starts
// where its shaped glyphs start, and its characters follow one another by
// their own advances: readers join characters that touch into one word, and
// a gap inside a word, where shaping made a cluster wider than its
// characters, would read as a space (before a final sara i, say).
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
  // Characters of one font in a row go out as one run.
  QGlyphRun pending;
  QList<quint32> glyphs;
  QList<QPointF> positions;
  const auto flush = [&] {
    if (glyphs.isEmpty()) return;
    pending.setGlyphIndexes(glyphs);
    pending.setPositions(positions);
    painter.drawGlyphRun(QPointF(0, 0), pending);
    glyphs.clear();
    positions.clear();
  };
  double x = 0;
  bool word_start = true;
  for (int i = line.textStart(); i < line.textStart() + line.textLength(); ++i) {
    const QChar c = text[i];
    if (word_start) x = origin.x() + line.cursorToX(i);
    word_start = c.isSpace();
    const QRawFont font = font_for(c);
    const QList<quint32> indexes = font.glyphIndexesForString(QString(c));
    if (indexes.isEmpty() || indexes.front() == 0) continue;
    if (font != pending.rawFont()) {
      flush();
      pending.setRawFont(font);
    }
    glyphs.append(indexes.front());
    positions.append(QPointF(x, baseline));
    x += font.advancesForGlyphIndexes(indexes).value(0).x();
  }
  flush();
}

// Whether a line reaches past the left or right of a box `width` wide: only
// then is the text cut, so that most texts need no clip of their own.
bool RunsPastItsSides(const QTextLayout& layout, double width) {
  for (int i = 0; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    if (line.x() < 0 || line.x() + line.naturalTextWidth() > width) return true;
  }
  return false;
}

bool IsPdf(const QPainter& painter) {
  return painter.paintEngine() != nullptr && painter.paintEngine()->type() == QPaintEngine::Pdf;
}

}  // namespace

void PaintText(QPainter& painter, const PlacedItem& item, double scale) {
  const QFont font = DeviceFont(item.font);
  QTextLayout layout(item.text, font, &TenthsDevice());
  const QRectF box(item.box);
  LayOut(layout, item, box.width());
  painter.save();
  painter.scale(scale, scale);
  if (RunsPastItsSides(layout, box.width())) {
    // Cut left and right only; a line's marks may reach above and below its box.
    const double reach = layout.boundingRect().height() + box.height();
    painter.setClipRect(box.adjusted(0, -reach, 0, reach), Qt::IntersectClip);
  }
  if (IsPdf(painter)) {
    DrawShapedGlyphs(painter, layout, box.topLeft(), item.color);
    if (font.underline()) {
      DrawUnderlines(painter, layout, box.topLeft(), QFontMetricsF(font, &TenthsDevice()),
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
