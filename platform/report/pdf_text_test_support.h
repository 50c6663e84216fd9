#pragma once

// For tests that read a printed PDF back: the poppler tools run as separate
// programs, and the print dialog answered as the clerk answers it. Not part
// of the library.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QProcess>
#include <QSpinBox>
#include <QString>
#include <QStringList>
#include <utility>

#include "platform/ui/test_driver.h"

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

// A word of a PDF page and its box in points from the page's top left.
struct PdfWord {
  QString text;
  double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};

// The words of the first page of a PDF as pdftotext -bbox places them.
inline std::vector<PdfWord> PdfWords(const QString& pdf) {
  static const QRegularExpression kWord(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  std::vector<PdfWord> words;
  const QString page = RunTool("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
  for (const QRegularExpressionMatch& match : kWord.globalMatch(page)) {
    words.push_back({match.captured(5), match.captured(1).toDouble(), match.captured(2).toDouble(),
                     match.captured(3).toDouble(), match.captured(4).toDouble()});
  }
  return words;
}

// Answers the next print dialog, shown within `timeout_ms`: "Print to File
// (PDF)" into `pdf`, the pages `from` to `to` typed in its page range when
// `from` is not 0.
inline void PrintNextDialogToPdf(const QString& pdf, int from = 0, int to = 0,
                                 int timeout_ms = 5000) {
  namespace driver = plat::ui::driver;
  driver::WhenModal(
      [pdf, from, to](QWidget& dialog) {
        auto* print = qobject_cast<QPrintDialog*>(&dialog);
        ASSERT_NE(print, nullptr);
        auto& printers = driver::Find<QComboBox>(dialog, "printers");
        printers.setCurrentIndex(printers.count() - 1);  // "Print to File (PDF)"
        auto& file = driver::Find<QLineEdit>(dialog, "filename");
        file.clear();
        driver::Type(file, pdf);
        if (from != 0) {
          driver::Click(driver::Find<QAbstractButton>(dialog, "printRange"));
          for (const auto& [box, page] : {std::pair{"from", from}, std::pair{"to", to}}) {
            auto& spin = driver::Find<QSpinBox>(dialog, box);
            spin.selectAll();
            driver::Type(spin, QString::number(page));
          }
        }
        print->accept();
      },
      timeout_ms);
}

}  // namespace plat::report::testing
