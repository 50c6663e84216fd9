/*
 * Walks the mask once, with `next` marking the first character of the text not yet used. With the
 * mask "00/00" the text "1" gives "1/": literals print even after the text has run out.
 */
#include "platform/report/edit_mask.h"

namespace plat::report {
namespace {

bool IsPlaceholder(QChar c) { return QStringLiteral("09#LlAaCc").contains(c); }

}  // namespace

QString FormatMaskText(const QString& mask, const QString& text) {
  QString picture = mask.section(QLatin1Char(';'), 0, 0);
  QString result;
  qsizetype next = 0;
  for (qsizetype i = 0; i < picture.size(); ++i) {
    QChar c = picture[i];
    // A backslash at the very end has nothing to escape and prints as itself.
    if (c == QLatin1Char('\\') && i + 1 < picture.size()) {
      result += picture[++i];
    } else if (c == QLatin1Char('>') || c == QLatin1Char('<') || c == QLatin1Char('!')) {
      continue;
    } else if (IsPlaceholder(c)) {
      if (next < text.size()) result += text[next++];
    } else {
      result += c;
    }
  }
  // With an empty mask this is the whole text.
  result += text.mid(next);
  return result;
}

}  // namespace plat::report
