/*
 * Checks the text formats through the public conversion functions, and calls the decoders directly
 * where they must refuse or accept text on their own. Expected values come from literals and from
 * vector files, which are read token by token. ToText, ToBinary and ErrorOf keep the checks to one
 * line each. The tests share the process-wide registry, so one that changes it has to put it back.
 */
#include "engine/crypto/text_formats.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/crypto/test_hex.h"

namespace rz {
namespace {

constexpr int32_t kCopy = 1, kHex = 16, kHexLower = 1016, kMime64 = 4196, kUu = 21845, kXx = 22616;

// The size is passed along, so zero bytes inside the data do not end it.
std::string ToText(const std::string& bytes, int32_t format) {
  return BinaryToFormatText(bytes.data(), int32_t(bytes.size()), format);
}

std::string ToBinary(const std::string& text, int32_t format) {
  return FormatTextToBinary(text.data(), int32_t(text.size()), format);
}

// Gives the message of an EStringFormat, or "no error" when the action returns; an exception of
// another type passes through to the test.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EStringFormat& e) {
    return e.Message();
  }
  return "no error";
}

TEST(TextFormatsTest, RegistryAndDefaults) {
  const std::pair<int32_t, const char*> formats[] = {
      {kCopy, "copy Input to Output"}, {kHex, "Hexadecimal"}, {kHexLower, "Hexadecimal lowercase"},
      {kMime64, "MIME Base 64"},       {kUu, "UU Coding"},    {kXx, "XX Coding"}};
  for (const auto& [id, name] : formats) {
    ASSERT_NE(FindTextFormat(id), nullptr) << id;
    EXPECT_EQ(FindTextFormat(id)->DisplayName(), name);
  }
  EXPECT_EQ(FindTextFormat(-1), FindTextFormat(kMime64));
  EXPECT_EQ(FindTextFormat(7), nullptr);
  EXPECT_EQ(ToText("abc", -1), "YWJj");
  EXPECT_EQ(ToText("abc", 0), "");
  EXPECT_EQ(BinaryToFormatText(nullptr, 3, kHex), "");
  EXPECT_EQ(BinaryToFormatText("abc", -1, kHex), "616263");  // up to the zero byte
  EXPECT_EQ(FormatTextToBinary("YWJj", -1, kMime64), "abc");
  EXPECT_EQ(ErrorOf([] { ToText("abc", 7); }), "String Format \"7\" not exists.");
  EXPECT_EQ(ErrorOf([] { ToBinary("abc", 7); }), "String Format \"7\" not exists.");
}

TEST(TextFormatsTest, RegisteringAnIdAgainReplacesIt) {
  struct Shouting : TStringFormat_HEX {
    std::string DisplayName() const override { return "Shouting"; }
  };
  // Static because the registry keeps the pointer. The class inherits id 16 and so takes the place
  // of the hexadecimal format.
  static const Shouting shouting;
  const TStringFormat* original = FindTextFormat(kHex);
  RegisterTextFormat(&shouting);
  EXPECT_EQ(FindTextFormat(kHex)->DisplayName(), "Shouting");
  // The original goes back for the other tests. The check above is an EXPECT, which does not end
  // the test, so a mismatch there still leads here.
  RegisterTextFormat(original);
  EXPECT_EQ(FindTextFormat(kHex), original);
}

TEST(TextFormatsTest, Hexadecimal) {
  EXPECT_EQ(ToText("abc\xFF", kHex), "616263FF");
  EXPECT_EQ(ToText("abc\xFF", kHexLower), "616263ff");
  const std::pair<const char*, const char*> decoded[] = {
      {"616263", "abc"},      {"0x616263", "abc"}, {"61 62 63", "abc"},
      {"$61-62-63", "abc"},   {"6a", "j"},         {"6A", "j"},
      {"61626", "ab"},     // an odd last digit is dropped
      {"61X62x63", "bc"},  // only the first prefix mark restarts
      {"(61)[62]{63}", "abc"}};
  // Both hexadecimal formats decode alike; the case of the digits matters only in encoding.
  for (const auto& [text, bytes] : decoded) {
    EXPECT_EQ(ToBinary(text, kHex), bytes) << text;
    EXPECT_EQ(ToBinary(text, kHexLower), bytes) << text;
  }
  EXPECT_EQ(ErrorOf([] { ToBinary("61g2", kHex); }), "Input is not an valid Hexadecimal Format.");
}

TEST(TextFormatsTest, CopyPassesEverything) {
  // The explicit length keeps the zero byte and what follows it in the string.
  const std::string bytes("a\0\xFF", 3);
  EXPECT_EQ(ToText(bytes, kCopy), bytes);
  EXPECT_EQ(ToBinary(bytes, kCopy), bytes);
}

// In uu_lines a "|" marks the end of each line, so a vector of several lines stays one token.
struct PythonVector {
  std::string bytes, mime64, uu_lines;
};

// Encodings made by python's base64 and binascii modules
// (testdata/make_text_format_vectors.py).
std::vector<PythonVector> PythonVectors() {
  std::ifstream file(RZ_TESTDATA_DIR "/text_format_vectors.txt");
  std::vector<PythonVector> vectors;
  std::string hex, mime64, uu;
  while (file >> hex >> mime64 >> uu) {
    // An empty field is written as "-", since >> skips white space and cannot read an empty token.
    auto field = [](const std::string& f) { return f == "-" ? std::string() : f; };
    const std::vector<uint8_t> bytes = FromHex(field(hex));
    vectors.push_back({std::string(bytes.begin(), bytes.end()), field(mime64), field(uu)});
  }
  return vectors;
}

TEST(TextFormatsTest, Mime64MatchesPython) {
  const std::vector<PythonVector> vectors = PythonVectors();
  // Guards against an unreadable or short file, for which the loop below would check too little.
  ASSERT_EQ(vectors.size(), 11u);
  for (const PythonVector& v : vectors) {
    EXPECT_EQ(ToText(v.bytes, kMime64), v.mime64);
    EXPECT_EQ(ToBinary(v.mime64, kMime64), v.bytes) << v.mime64;
  }
  // Separators are dropped, missing pads supplied.
  EXPECT_EQ(ToBinary("YW Jj\r\nYQ", kMime64), "abca");
}

TEST(TextFormatsTest, Mime64RefusesMisplacedPadding) {
  // One value character carries 6 bits, less than a byte, so "Y" and "YWJjY" cannot be completed.
  // "YQ" holds one byte and takes no more than two pads.
  for (const char* text : {"====", "YQ==YWJj", "YQ=j", "Y===", "Y", "YWJjY", "YQ=== "}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ErrorOf([&] { ToBinary(text, kMime64); }),
              "Input is not an valid MIME Base 64 Format.");
    // Also when the decoder is called on its own.
    EXPECT_THROW(FindTextFormat(kMime64)->TextToBinary(text), EStringFormat);
  }
  EXPECT_EQ(ErrorOf([] { ToBinary("YW#J", kMime64); }),
            "Input is not an valid MIME Base 64 Format.");
}

TEST(TextFormatsTest, UuMatchesPython) {
  for (const PythonVector& v : PythonVectors()) {
    std::string lines = v.uu_lines;  // python ends each line; ours follow each other
    std::string joined;
    for (char c : lines) {
      if (c != '|') joined += c;
    }
    EXPECT_EQ(ToText(v.bytes, kUu), joined);
    EXPECT_EQ(ToBinary(joined, kUu), v.bytes) << joined;
    // The same lines with real breaks between them must decode to the same bytes.
    std::replace(lines.begin(), lines.end(), '|', '\n');
    EXPECT_EQ(ToBinary(lines, kUu), v.bytes) << lines;
  }
}

// Classic encoders write a blank for the value 0 (python's binascii by
// default): blanks as length characters, inside groups and ending lines.
TEST(TextFormatsTest, UuBlankIsZeroAsPythonWritesIt) {
  std::ifstream file(RZ_TESTDATA_DIR "/uu_blank_vectors.txt");
  // The text is stored in hex because >> would split it at its blanks.
  std::string hex_bytes, hex_text;
  int count = 0;
  while (file >> hex_bytes >> hex_text) {
    const std::vector<uint8_t> bytes = FromHex(hex_bytes == "-" ? "" : hex_bytes);
    const std::vector<uint8_t> text = FromHex(hex_text);
    const std::string uu(text.begin(), text.end());
    SCOPED_TRACE(uu);
    // Declared outside the check, so a refusal leaves it empty and the loop goes on to the next
    // vector.
    std::string decoded;
    EXPECT_NO_THROW(decoded = ToBinary(uu, kUu));
    EXPECT_EQ(decoded, std::string(bytes.begin(), bytes.end()));
    ++count;
  }
  EXPECT_EQ(count, 22);
}

// XX is the UU layout under another alphabet: translating python's UU text
// character by character gives the XX text.
TEST(TextFormatsTest, XxIsUuWithItsAlphabet) {
  // Alphabet() is not part of TStringFormat. The cast to the UU class fits both formats because XX
  // derives from it.
  const std::string_view uu = static_cast<const TStringFormat_UU*>(FindTextFormat(kUu))->Alphabet();
  const std::string_view xx = static_cast<const TStringFormat_UU*>(FindTextFormat(kXx))->Alphabet();
  for (const PythonVector& v : PythonVectors()) {
    std::string translated;
    for (char c : v.uu_lines) {
      // Equal indexes mean equal values: "#" at 3 becomes "1", also at 3.
      if (c != '|') translated += xx[uu.find(c)];
    }
    EXPECT_EQ(ToText(v.bytes, kXx), translated);
    EXPECT_EQ(ToBinary(translated, kXx), v.bytes);
  }
  // "1" is the length 3, and the values 24, 22, 9 and 35 are "M", "K", "7" and "X".
  EXPECT_EQ(ToText("abc", kXx), "1MK7X");
}

TEST(TextFormatsTest, UuAndXxRefuseBadLinesAndStopAtTheEnd) {
  // "N" stands for 46 bytes, more than a line holds.
  EXPECT_EQ(ErrorOf([] { ToBinary("N00``", kUu); }), "Input is not an valid UU Coding Format.");
  EXPECT_EQ(ErrorOf([] { FindTextFormat(kUu)->TextToBinary("N00``"); }),
            "Input is not an valid UU Coding Format.");
  // "M" claims 45 bytes but the input ends after the first group.
  EXPECT_EQ(ErrorOf([] { ToBinary("M86)C", kUu); }), "Input is not an valid UU Coding Format.");
  // Called directly, the decoder returns the groups completed before the input ended.
  EXPECT_EQ(FindTextFormat(kUu)->TextToBinary("M86)C"), "abc");
  // "h" is 45 in the XX alphabet, but no group follows, so nothing is decoded.
  EXPECT_EQ(FindTextFormat(kXx)->TextToBinary("h"), "");
  // A line break ends a line: groups are not taken from the next one.
  for (const char* broken : {"#86\n)C", "#86)\r\nC", "$86)C  \n  "}) {
    SCOPED_TRACE(broken);
    EXPECT_EQ(ErrorOf([&] { ToBinary(broken, kUu); }), "Input is not an valid UU Coding Format.");
    EXPECT_THROW(FindTextFormat(kUu)->TextToBinary(broken), EStringFormat);
  }
  // In XX text a blank separates; there "+" is the value 0.
  EXPECT_EQ(ToBinary("1MK 7X", kXx), "abc");
  EXPECT_EQ(ToBinary("1++++", kXx), std::string(3, '\0'));
  // Parse would skip the "~" after the complete line; the alphabet check is what refuses it.
  EXPECT_EQ(ErrorOf([] { ToBinary("1MK7X~", kXx); }), "Input is not an valid XX Coding Format.");
}

}  // namespace
}  // namespace rz
