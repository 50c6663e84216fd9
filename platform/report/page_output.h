#pragma once

#include <QString>

#include "platform/report/page_model.h"

class QPrinter;

namespace plat::report {

// Writes every page of the model into a PDF file, one PDF page per page, on
// paper of the model's size. Raises plat::Exception when the file cannot be
// written.
void WritePdf(const PageModel& model, const QString& path);

// Prints every page of the model on `printer` (paper of the model's size,
// drawn from the paper's corner). Raises plat::Exception when the printer
// cannot start the job.
void PrintPages(const PageModel& model, QPrinter& printer);

}  // namespace plat::report
