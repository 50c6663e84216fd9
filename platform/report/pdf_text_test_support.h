#pragma once

// For tests, here and in the application, that read a printout's PDF back
// with poppler's tools (pdftotext, pdfinfo, pdftoppm); not part of the
// library.

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

namespace plat::report::testing {

// pdftotext's reading of Thai: the Thai fonts draw lowered and shifted marks
// with glyphs of their own, which the PDF's text layer names by the Thai
// presentation forms of the private-use area (U+F700-U+F71A), in drawing
// order, and draw sara am as nikhahit and sara aa. The forms are mapped back to
// their characters, and the text compared in compatibility form with its
// marks in canonical order (also sara am is taken apart there).
inline QString ThaiOfPdfText(QString text) {
  static constexpr char16_t kForms[] = {0x0E10, 0x0E34, 0x0E35, 0x0E36, 0x0E37, 0x0E48, 0x0E49,
                                        0x0E4A, 0x0E4B, 0x0E4C, 0x0E48, 0x0E49, 0x0E4A, 0x0E4B,
                                        0x0E4C, 0x0E0D, 0x0E31, 0x0E4D, 0x0E47, 0x0E48, 0x0E49,
                                        0x0E4A, 0x0E4B, 0x0E4C, 0x0E38, 0x0E39, 0x0E3A};
  for (QChar& c : text) {
    if (c.unicode() >= 0xF700 && c.unicode() <= 0xF71A) c = QChar(kForms[c.unicode() - 0xF700]);
  }
  return text.normalized(QString::NormalizationForm_KC);
}

// Runs a tool and returns what it wrote; a failure fails the test.
inline QString RunTool(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  EXPECT_TRUE(process.waitForFinished(20000)) << program.toStdString();
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace plat::report::testing
