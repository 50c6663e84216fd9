#pragma once

#include <QFont>
#include <QPainter>
#include <QString>
#include <string>

namespace barcode {

// Code page 874 text as Qt shows it.
QString ToQString(const std::string& text);

// Writes `text` with its top-left corner at (x, y), background untouched.
void DrawTextTopLeft(QPainter& painter, int x, int y, const QString& text);

int TextWidth(const QPainter& painter, const QString& text);
int TextHeight(const QPainter& painter);

// Keeps the painter's state from construction to destruction, also when an
// error passes.
class SavedPainterState {
 public:
  explicit SavedPainterState(QPainter& painter) : painter_(painter) { painter_.save(); }
  ~SavedPainterState() { painter_.restore(); }
  SavedPainterState(const SavedPainterState&) = delete;
  SavedPainterState& operator=(const SavedPainterState&) = delete;

 private:
  QPainter& painter_;
};

// `font` resized to `size` points (at least 1), as the fitted fonts are.
QFont Resized(QFont font, int size);

}  // namespace barcode
