/*
 * Decides whether a text can be drawn as a given bar code type, and fills in check digits.
 * ValidateBarCode picks the rules by type and reports the first broken one through
 * PaintErrorState, without changing the caller's text. ApplyCheckDigit is the part that does
 * change it, padding a text that lacks its check digit and overwriting one that has it.
 * BooklandToEan13 turns book, serial and music numbers into EAN-13 text with a newly computed
 * check. Positions are 1-based throughout, which is why indexes are written as position - 1.
 */
#include "barcode/code_validation.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "barcode/check_digits.h"
#include "barcode/codabar.h"

namespace barcode {
namespace {

// A 1-based, inclusive range of character positions.
using Span = std::pair<size_t, size_t>;

// Every character in the spans must be in the type's set; the first that is
// not is reported with its position in `text`.
bool CheckCharSet(TTypBarCode type, const std::string& text, std::initializer_list<Span> spans,
                  PaintErrorState& state) {
  const std::string& set = BarCodeInfo(type).CharSet;
  for (const Span& span : spans) {
    // The upper end is capped at the text's length, so a span for an optional supplement has no
    // effect when the supplement is absent.
    for (size_t pos = span.first; pos <= std::min(span.second, text.size()); ++pos) {
      const char c = text[pos - 1];
      if (set.find(c) == std::string::npos) {
        state = {erCharOutOfSet, static_cast<int>(pos), c};
        return false;
      }
    }
  }
  return true;
}

bool CheckCharSet(TTypBarCode type, const std::string& text, PaintErrorState& state) {
  return CheckCharSet(type, text, {{1, text.size()}}, state);
}

// Returns false so that a rule can record its error and leave in one statement. Position 0 goes
// with errors that concern no single character.
bool Fail(PaintErrorState& state, TLastPaintError error, int position = 0, char character = 0) {
  state = {error, position, character};
  return false;
}

bool LengthIn(const std::string& text, std::initializer_list<size_t> lengths) {
  return std::find(lengths.begin(), lengths.end(), text.size()) != lengths.end();
}

// The EAN and UPC types: a main number whose last digit is the check, and an
// optional supplement after one blank.
bool ValidateEanLike(TTypBarCode type, std::string copy, size_t main_length,
                     std::initializer_list<size_t> lengths, char (*check)(std::string_view),
                     PaintErrorState& state) {
  if (!LengthIn(copy, lengths)) return Fail(state, erBarcodeLengthInvalid);
  if (copy.size() == main_length - 1) copy += ' ';
  // The check digit is set on the copy before the characters are tested, so a missing or wrong one
  // is not reported: "123456789012" passes as EAN-13.
  copy[main_length - 1] = check(std::string_view(copy).substr(0, main_length - 1));
  // The spans skip the place between main number and supplement, which has its own test and error
  // below.
  if (!CheckCharSet(type, copy, {{1, main_length}, {main_length + 2, main_length + 6}}, state))
    return false;
  if (copy.size() > main_length && copy[main_length] != ' ') {
    return Fail(state, erCharMustBeSpace, static_cast<int>(main_length + 1), copy[main_length]);
  }
  return true;
}

// Codabar's A to D stand at both ends, as the text's own start and stop, or
// nowhere: anywhere else a reader would take them for the end of the symbol.
bool CheckCodabarStartStop(const std::string& text, PaintErrorState& state) {
  // When the text carries its own start and stop, only what lies between them is searched: "A1C2D"
  // fails at position 3 on the 'C'.
  const bool carried = CarriesCodabarStartStop(text);
  const size_t first = carried ? 1 : 0;
  const size_t end = carried ? text.size() - 1 : text.size();
  for (size_t i = first; i < end; ++i) {
    if (IsCodabarStartStop(text[i]))
      return Fail(state, erCharOutOfSet, static_cast<int>(i + 1), text[i]);
  }
  return true;
}

// ABC Codabar draws no start and stop of its own: the text must begin and
// end with one.
bool CheckAbcCodabarEnds(const std::string& text, PaintErrorState& state) {
  // front() and back() need a non-empty text; ValidateBarCode has refused an empty one by now.
  if (!IsCodabarStartStop(text.front())) return Fail(state, erCharOutOfSet, 1, text.front());
  if (!IsCodabarStartStop(text.back()))
    return Fail(state, erCharOutOfSet, static_cast<int>(text.size()), text.back());
  return true;
}

std::string WithoutHyphens(const std::string& text) {
  std::string result = text;
  std::erase(result, '-');
  return result;
}

char UpcENumberSystem(TTypBarCode type) { return type == bcUPCE1 ? '1' : '0'; }

// Sets the character at 1-based `position` to `check` of the characters
// before it.
void PutCheck(std::string& code, size_t position, char check) { code[position - 1] = check; }

// A text one character short gets a blank, which the check then replaces. From `position`
// characters on, only that place changes, so a supplement stays as it is. A still shorter text is
// left alone.
void ApplyWeightedCheck(std::string& t, size_t position, char (*check)(std::string_view)) {
  if (t.size() == position - 1) t += ' ';
  if (t.size() >= position)
    PutCheck(t, position, check(std::string_view(t).substr(0, position - 1)));
}

// Overwrites the leading characters instead of inserting: "49" on "1234567" gives "4934567".
std::string WithPrefix(const std::string& prefix, const std::string& text) {
  return prefix + (text.size() > prefix.size() ? text.substr(prefix.size()) : "");
}

}  // namespace

bool ValidateBarCode(TTypBarCode type, const std::string& text, PaintErrorState& state) {
  // The range test must precede the rules, since they look the type up with BarCodeInfo.
  if (type >= kBarCodeTypeCount) return Fail(state, erErrorInBarCode);
  if (text.empty()) return Fail(state, erEmptyCode);
  state = {};
  switch (type) {
    case bcEan8:
    case bcJAN8:
      return ValidateEanLike(type, text, 8, {7, 8, 11, 14}, Mod10Weight31, state);
    case bcEan13:
    case bcJAN13:
      return ValidateEanLike(type, text, 13, {12, 13, 16, 19}, Mod10Weight13, state);
    case bcUPCA:
      return ValidateEanLike(type, text, 12, {11, 12, 15, 18}, Mod10Weight31, state);
    case bcUPCE0:
    case bcUPCE1:
      // Unlike for the EAN types, the check digit must already be there: seven characters are
      // refused.
      if (!LengthIn(text, {8, 11, 14})) return Fail(state, erBarcodeLengthInvalid);
      if (!CheckCharSet(type, text, {{1, 8}, {10, 14}}, state)) return false;
      // The number system digit must match the parity table the type draws
      // with, or a reader decodes another number.
      if (text[0] != UpcENumberSystem(type)) return Fail(state, erFirstCharMustBeZero);
      return true;
    case bcUPCShipping:
      if (!LengthIn(text, {14, 21})) return Fail(state, erBarcodeLengthInvalid);
      return CheckCharSet(type, text, {{1, 14}, {16, 21}}, state);
    case bcISBN:
    case bcISSN:
    case bcISMN: {
      // Lengths and reported positions count without hyphens: in "80-7226-102-9X12" the 'X' is at
      // 11.
      const std::string digits = WithoutHyphens(text);
      if (digits.size() > 10 && digits[10] != ' ')
        return Fail(state, erCharMustBeSpace, 11, digits[10]);
      if (!LengthIn(digits, {10, 13, 16})) return Fail(state, erBarcodeLengthInvalid);
      // Position 10, the check character, is left out because it may be 'X'.
      return CheckCharSet(type, digits, {{1, 9}, {12, 16}}, state);
    }
    case bcITF:
      if (!LengthIn(text, {6, 14, 16})) return Fail(state, erBarcodeLengthInvalid);
      return CheckCharSet(type, text, state);
    case bc25Interleaved:
      // The characters are tested before the count, so a text that breaks both rules reports the
      // character.
      if (!CheckCharSet(type, text, state)) return false;
      if (text.size() % 2 != 0) return Fail(state, erCountCharMustBeEven);
      return true;
    case bcCodabar:
      return CheckCharSet(type, text, state) && CheckCodabarStartStop(text, state);
    case bcABCCodabar:
      return CheckCharSet(type, text, state) && CheckAbcCodabarEnds(text, state);
    case bcMSIPlessey:
      if (text.size() > 13) return Fail(state, erBarcodeLengthInvalid);
      return CheckCharSet(type, text, state);
    case bcPostNet:
      if (!LengthIn(text, {5, 9, 11})) return Fail(state, erBarcodeLengthInvalid);
      return CheckCharSet(type, text, state);
    case bcOPC:
      if (!LengthIn(text, {10})) return Fail(state, erBarcodeLengthInvalid);
      return CheckCharSet(type, text, state);
    case bcPZN:
      if (!CheckCharSet(type, text, state)) return false;
      if (!LengthIn(text, {6, 7})) return Fail(state, erBarcodeLengthInvalid);
      return true;
    default:
      return CheckCharSet(type, text, state);
  }
}

void ApplyCheckDigit(TTypBarCode type, std::string& code) {
  std::string t = code;
  switch (type) {
    case bcJAN8:
      t = WithPrefix("49", t);
      [[fallthrough]];
    case bcEan8:
      ApplyWeightedCheck(t, 8, Mod10Weight31);
      break;
    case bcJAN13:
      t = WithPrefix("49", t);
      [[fallthrough]];
    case bcEan13:
      ApplyWeightedCheck(t, 13, Mod10Weight13);
      break;
    case bcUPCA:
      ApplyWeightedCheck(t, 12, Mod10Weight31);
      break;
    case bcUPCShipping:
      ApplyWeightedCheck(t, 14, Mod10Weight31);
      break;
    case bcITF:
      // Lengths 5, 13 and 15 mean the check digit is missing. "12345" is padded to six characters
      // and becomes "123457".
      if (LengthIn(t, {5, 13, 15})) t += ' ';
      if (LengthIn(t, {6, 14, 16})) ApplyWeightedCheck(t, t.size(), Mod10Weight31);
      break;
    case bcISBN:
    case bcISSN:
    case bcISMN:
      // Lengths here include the hyphens: "80-7226-102" has 11 characters, gains a hyphen and a
      // blank, and the blank at 13 becomes '9'.
      if (t.size() == 11) t += "- ";
      if (t.size() == 12) t += ' ';
      if (t.size() >= 13) PutCheck(t, 13, IsbnCheck(std::string_view(t).substr(0, 12)));
      break;
    case bcUPCE0:
    case bcUPCE1:
      // The steps build on each other: for UPC-E0 "012345" becomes "0012345", then gets a blank,
      // which the check of the expanded UPC-A number replaces to give "00123457".
      if (t.size() == 6) t.insert(t.begin(), UpcENumberSystem(type));
      // UPC-E1 is number system 1 by definition, as JAN is "49".
      if (type == bcUPCE1 && t.size() >= 7) t[0] = UpcENumberSystem(type);
      if (t.size() == 7) t += ' ';
      if (t.size() >= 8) PutCheck(t, 8, Mod10Weight31(UpcEToUpcA(t)));
      break;
    case bcOPC:
      ApplyWeightedCheck(t, 10, LuhnCheck);
      break;
    case bcPZN:
      // Without the length test, ApplyWeightedCheck would overwrite position 7 of a longer text.
      if (LengthIn(t, {6, 7})) ApplyWeightedCheck(t, 7, PznCheck);
      break;
    default:
      break;
  }
  if (t != code) code = t;
}

std::string BooklandToEan13(const std::string& text, TTypBarCode type) {
  // Any type other than ISSN and ISMN gets the book prefix.
  const char* prefix = type == bcISSN ? "977" : type == bcISMN ? "979" : "978";
  std::string result = prefix + WithoutHyphens(text);
  // Three prefix digits and nine digits of the number make 12, so the check is missing. From 13
  // on, the number's old check character, perhaps 'X', is replaced: "80-7226-102-9" gives
  // "9788072261024".
  if (result.size() == 12) result += ' ';
  if (result.size() > 12)
    PutCheck(result, 13, Mod10Weight13(std::string_view(result).substr(0, 12)));
  return result;
}

}  // namespace barcode
