#pragma once

// For tests that read a printed PDF back: the poppler tools run as separate
// programs. Not part of the library.

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

namespace plat::report::testing {

// Runs a tool to its end (20 s at most) and returns what it wrote.
inline QString RunTool(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  EXPECT_TRUE(process.waitForFinished(20000)) << program.toStdString();
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of a PDF as pdftotext reads it in print order.
inline QString PdfText(const QString& pdf) { return RunTool("pdftotext", {"-raw", pdf, "-"}); }

}  // namespace plat::report::testing
