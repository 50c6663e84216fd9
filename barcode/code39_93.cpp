/*
 * Draws Code 39 and Code 93 by finding each character in a set string and using its index in the
 * matching pattern table, so set and table must keep the same order. Code 93 goes through a list
 * of values, because its check characters are computed from them. Full-ASCII Code 93 first
 * rewrites the text with FullAsciiText, then replaces the shift characters, and ends in the same
 * EncodeCode93 as plain text.
 */
#include "barcode/code39_93.h"

#include <array>
#include <vector>

#include "barcode/element_widths.h"

namespace barcode {
namespace {

constexpr std::string_view kCode39Set = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
// Code 93's set: Code 39's and its four shift characters, written as these.
constexpr std::string_view kCode93Set = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%&\"()";

// Nine elements, bar first, 1 = wide, in the order of kCode39Set.
constexpr std::array<const char*, 43> kCode39Elements = {
    "000110100", "100100001", "001100001", "101100000", "000110001", "100110000", "001110000",
    "000100101", "100100100", "001100100", "100001001", "001001001", "101001000", "000011001",
    "100011000", "001011000", "000001101", "100001100", "001001100", "000011100", "100000011",
    "001000011", "101000010", "000010011", "100010010", "001010010", "000000111", "100000110",
    "001000110", "000010110", "110000001", "011000001", "111000000", "010010001", "110010000",
    "011010000", "010000101", "110000100", "011000100", "010101000", "010100010", "010001010",
    "000101010"};

// Nine modules each, in the order of kCode93Set.
constexpr std::array<const char*, 47> kCode93Modules = {
    "100010100", "101001000", "101000100", "101000010", "100101000", "100100100", "100100010",
    "101010000", "100010010", "100001010", "110101000", "110100100", "110100010", "110010100",
    "110010010", "110001010", "101101000", "101100100", "101100010", "100110100", "100011010",
    "101011000", "101001100", "101000110", "100101100", "100010110", "110110100", "110110010",
    "110101100", "110100110", "110010110", "110011010", "101101100", "101100110", "100110110",
    "100111010", "100101110", "111010100", "111010010", "111001010", "101101110", "101110110",
    "110101110", "100100110", "111011010", "111010110", "100110010"};

// The last 0 is the narrow gap that follows a character. The stop is the same pattern without it,
// as nothing comes after.
constexpr const char* kCode39Start = "2002022022020";
constexpr const char* kCode39Stop = "200202202202";
constexpr const char* kCode93Start = "202022220";
// The start pattern with one closing bar added.
constexpr const char* kCode93Stop = "2020222202";

std::string Code39Pattern(char c) {
  const size_t index = kCode39Set.find(c);
  if (index == std::string_view::npos) return "";
  return WideNarrowModules(kCode39Elements[index]);
}

// The check value of Code 93: weights 1 to `max_weight` from the right.
int Code93Check(const std::vector<int>& values, int max_weight) {
  int sum = 0;
  int weight = 1;
  for (auto it = values.rbegin(); it != values.rend(); ++it) {
    sum += *it * weight;
    // Past `max_weight` the weights begin again at 1, so long texts repeat the cycle.
    weight = weight == max_weight ? 1 : weight + 1;
  }
  return sum % 47;
}

// Takes the list by value because the checks are added to it. Each value must be 0 to 46, an index
// into kCode93Modules.
void EncodeCode93Values(std::vector<int> values, bool c_check, LinearSymbol& s) {
  s.Append(kCode93Start);
  s.MarkStart(s.labels.l1);
  for (int value : values) s.Append(kCode93Modules[value]);
  s.MarkEnd(s.labels.l2);
  // The C check must come first, as the K check covers it too. "AB" is 10, 11: C is 11 * 1 + 10 *
  // 2 = 31, and K is 31 * 1 + 11 * 2 + 10 * 3 = 83, modulo 47 = 36.
  if (c_check) values.push_back(Code93Check(values, 20));
  values.push_back(Code93Check(values, 15));
  for (size_t i = values.size() - (c_check ? 2 : 1); i < values.size(); ++i)
    s.Append(kCode93Modules[values[i]]);
  s.Append(kCode93Stop);
}

}  // namespace

std::string FullAsciiText(std::string_view text) {
  std::string result;
  // Read as unsigned char so that bytes above 127 match no branch; as negative numbers they would
  // pass `c <= 26`.
  for (unsigned char c : text) {
    auto shifted = [&](char shift, int letter) {
      result += shift;
      result += static_cast<char>(letter);
    };
    if (c == 0) {
      shifted('%', 'U');
    } else if (c <= 26) {
      shifted('$', 'A' + c - 1);
    } else if (c <= 31) {
      shifted('%', 'A' + c - 27);
    } else if (c == ' ' || c == '-' || c == '.' || (c >= '0' && c <= '9') ||
               (c >= 'A' && c <= 'Z')) {
      result += static_cast<char>(c);
    } else if (c >= '!' && c <= ',') {
      // '!' to ',' become "/A" to "/L", which also puts a literal "$", "%" or "+" in shifted form:
      // "$" becomes "/D".
      shifted('/', 'A' + c - '!');
    } else if (c == '/') {
      shifted('/', 'O');
    } else if (c == ':') {
      shifted('/', 'Z');
    } else if (c >= ';' && c <= '?') {
      shifted('%', 'F' + c - ';');
    } else if (c == '@') {
      shifted('%', 'V');
    } else if (c >= '[' && c <= '_') {
      shifted('%', 'K' + c - '[');
    } else if (c == '`') {
      shifted('%', 'W');
    } else if (c >= 'a' && c <= 'z') {
      shifted('+', 'A' + c - 'a');
    } else if (c >= '{' && c <= '~') {
      shifted('%', 'P' + c - '{');
    } else if (c == 127) {
      shifted('%', 'T');
    }
  }
  return result;
}

void EncodeCode39(std::string_view text, LinearSymbol& s) {
  s.Append(kCode39Start);
  s.MarkStart(s.labels.l1);
  for (char c : text) {
    // Each pattern begins and ends with a bar, so the narrow space added next keeps neighbouring
    // characters apart.
    s.Append(Code39Pattern(c));
    s.Append("0");
  }
  s.MarkEnd(s.labels.l2);
  s.Append(kCode39Stop);
}

void EncodeCode93(std::string_view text, bool c_check, LinearSymbol& s) {
  std::vector<int> values;
  for (char c : text) {
    const size_t index = kCode93Set.find(c);
    // A character outside the set is dropped here, so the checks cover only what is drawn.
    if (index != std::string_view::npos) values.push_back(static_cast<int>(index));
  }
  EncodeCode93Values(std::move(values), c_check, s);
}

void EncodeCode93Full(std::string_view text, LinearSymbol& s) {
  // In the full-ASCII text "$", "%", "/" and "+" only ever stand for shifts.
  std::string shifted = FullAsciiText(text);
  // The shifts become the characters with values 43 to 46: "a" turns into "+A", then ")A", values
  // 46 and 10. FullAsciiText never yields any of the four replacements itself, so they cannot be
  // mistaken for text.
  for (char& c : shifted) {
    const size_t shift = std::string_view("$%/+").find(c);
    if (shift != std::string_view::npos) c = "&\"()"[shift];
  }
  EncodeCode93(shifted, true, s);
}

}  // namespace barcode
