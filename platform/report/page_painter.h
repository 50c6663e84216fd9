#pragma once

#include <QImage>

#include "platform/report/page_model.h"
#include "platform/report/printer_facts.h"

class QPainter;

namespace plat::report {

// Draws one page of the model on a painter whose device has `facts.dpi_x`
// dots per inch both logically and physically, the paper's top left corner
// at the device's origin. Texts are shaped by Qt (Thai marks stacked in
// place) and cut at the sides of their boxes (see PaintText).
void PaintPage(QPainter& painter, const Page& page, const PrinterFacts& facts);

// The page drawn on a white image of `dpi` dots per inch.
QImage RenderPage(const PageModel& model, int page_index, double dpi);
// The page on paper of `width` by `height` tenths of a millimetre.
QImage RenderPage(const Page& page, int width, int height, double dpi);

}  // namespace plat::report
