#pragma once

#include <QString>
#include <functional>

#include "platform/report/page_model.h"
#include "platform/report/page_source.h"

class QPrinter;

namespace plat::report {

// Told after each page drawn, with the pages drawn and the pages known so
// far (all of them once counted); returning false stops the output there.
using PageProgress = std::function<bool(int drawn, int known)>;

// Writes the pages into a PDF file, one PDF page per page, on paper of the
// source's size, each page made when its turn comes (counting on where the
// source still counts). Raises plat::Exception when the file cannot be
// written. A stopped PDF holds the pages drawn before the stop.
void WritePdf(PageSource& pages, const QString& path, const PageProgress& progress = {});
void WritePdf(const PageModel& model, const QString& path);

// Prints the pages on `printer` (paper of the source's size, drawn from the
// paper's corner) as WritePdf writes them; a stopped or failed job is
// aborted. Raises plat::Exception when the printer cannot start the job.
void PrintPages(PageSource& pages, QPrinter& printer, const PageProgress& progress = {});
void PrintPages(const PageModel& model, QPrinter& printer);

}  // namespace plat::report
