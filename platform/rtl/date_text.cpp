/*
 * Reads and writes dates and times in fixed layouts. Parsing runs a Scanner over the text: Parse
 * trims the blanks, hands the scanner to ScanDate, ScanTime or a mix of both, and raises unless
 * the whole text was used. The scan functions leave range checks to TryEncodeDate and
 * TryEncodeTime. Writing decodes the value and lets Format pad the numbers.
 */
#include "platform/rtl/date_text.h"

#include <cctype>

#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"

namespace plat {
namespace {

// Reads text left to right; every method fails by returning false.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  void SkipBlanks() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }
  // Parse relies on this to refuse leftovers: Number stops at its digit limit without failing, so
  // in "01/02/20035" the final 5 stays unread.
  bool AtEnd() const { return pos_ == text_.size(); }
  // Numbers and separators may have blanks before them, as a half-filled
  // masked edit leaves them.
  bool Number(int max_digits, int32_t& out) {
    SkipBlanks();
    int digits = 0;
    out = 0;
    while (pos_ < text_.size() && digits < max_digits &&
           std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
      out = out * 10 + (text_[pos_++] - '0');
      ++digits;
    }
    return digits > 0;
  }
  bool Char(char c) {
    SkipBlanks();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  size_t Position() const { return pos_; }
  // Lets a caller go back and try another layout, since a failed scan does not restore the
  // position itself.
  void SetPosition(size_t pos) { pos_ = pos; }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

bool ScanDate(Scanner& s, TDateTime& out) {
  int32_t day, month, year;
  return s.Number(2, day) && s.Char('/') && s.Number(2, month) && s.Char('/') &&
         s.Number(4, year) && TryEncodeDate(year, month, day, out);
}

bool ScanTime(Scanner& s, TDateTime& out) {
  int32_t hour, min, sec = 0, msec = 0;
  if (!s.Number(2, hour) || !s.Char(':') || !s.Number(2, min)) return false;
  if (s.Char(':')) {
    if (!s.Number(2, sec)) return false;
    if (s.Char('.')) {
      size_t start = s.Position();
      if (!s.Number(3, msec)) return false;
      for (size_t digits = s.Position() - start; digits < 3; ++digits) msec *= 10;
    }
  }
  return TryEncodeTime(hour, min, sec, msec, out);
}

template <typename ScanBody>
TDateTime Parse(std::string_view text, const char* what, ScanBody body) {
  Scanner s(text);
  TDateTime out = 0;
  s.SkipBlanks();
  bool ok = body(s, out);
  s.SkipBlanks();
  if (!ok || !s.AtEnd()) throw EConvertError("'" + std::string(text) + "' is not a valid " + what);
  return out;
}

}  // namespace

std::string DateToStr(TDateTime value) {
  int32_t year, month, day;
  DecodeDate(value, year, month, day);
  // The precision pads with zeros, so day 1 gives "01" and year 1 gives "0001".
  return Format("%.2d/%.2d/%.4d", {day, month, year});
}

std::string TimeToStr(TDateTime value) {
  int32_t hour, min, sec, msec;
  DecodeTime(value, hour, min, sec, msec);
  // Milliseconds are dropped, not rounded: 07:05:09.600 gives "07:05:09".
  return Format("%.2d:%.2d:%.2d", {hour, min, sec});
}

std::string DateTimeToStr(TDateTime value) {
  // Looks at the time after rounding to the millisecond, the same split DateToStr and TimeToStr
  // use, so a value a fraction of a millisecond off midnight shows no time.
  if (DateTimeToTimeStamp(value).time == 0) return DateToStr(value);
  return DateToStr(value) + " " + TimeToStr(value);
}

TDateTime StrToDate(std::string_view text) { return Parse(text, "date", ScanDate); }

TDateTime StrToTime(std::string_view text) { return Parse(text, "time", ScanTime); }

TDateTime StrToDateTime(std::string_view text) {
  return Parse(text, "date and time", [](Scanner& s, TDateTime& out) {
    size_t start = s.Position();
    if (!ScanDate(s, out)) {
      // ScanDate may already have taken digits: for "06:00" it reads 06 and then misses the "/".
      // The time has to be read from the start again.
      s.SetPosition(start);
      return ScanTime(s, out);
    }
    size_t after_date = s.Position();
    s.SkipBlanks();
    // At the end the text was a date alone, which is fine. If no blank was skipped and text
    // remains, as in "01/02/2003x", the same return gives false.
    if (s.AtEnd() || s.Position() == after_date) return s.AtEnd();
    TDateTime time;
    if (!ScanTime(s, time)) return false;
    // Before 30/12/1899 the time of day counts away from zero.
    out = out < 0 ? out - time : out + time;
    return true;
  });
}

}  // namespace plat
