#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/exception.h"

namespace rz {

// Unknown format id, or input a format cannot convert.
class EStringFormat : public plat::Exception {
 public:
  using Exception::Exception;
};

// A binary-to-text format. Formats carry no state; each class has one shared
// instance in the format registry. The base copies bytes unchanged.
class TStringFormat {
 public:
  virtual ~TStringFormat() = default;
  virtual std::string TextToBinary(std::string_view text) const;
  virtual std::string BinaryToText(std::string_view bytes) const;
  virtual std::string DisplayName() const { return "copy Input to Output"; }
  virtual int32_t FormatId() const { return 1; }
  // to_binary: input is text to decode; otherwise bytes to encode, which
  // every format accepts.
  virtual bool IsValidInput(std::string_view input, bool to_binary) const;
};

// Two upper-case digits per byte. Decoding ignores everything but the
// digits (either case) and restarts at the first "X" or "$", so "0x" and "$"
// prefixes are skipped; an odd last digit is dropped.
class TStringFormat_HEX : public TStringFormat {
 public:
  std::string TextToBinary(std::string_view text) const override;
  std::string BinaryToText(std::string_view bytes) const override;
  std::string DisplayName() const override { return "Hexadecimal"; }
  int32_t FormatId() const override { return 16; }
  bool IsValidInput(std::string_view input, bool to_binary) const override;
  // The value characters first, then those accepted as separators.
  virtual std::string_view Alphabet() const;
};

class TStringFormat_HEXL : public TStringFormat_HEX {
 public:
  std::string DisplayName() const override { return "Hexadecimal lowercase"; }
  int32_t FormatId() const override { return 1016; }
  std::string_view Alphabet() const override;
};

// Base64 with "=" padding and no line breaks. At most two pads, at the end
// of the final group; anything else is refused.
class TStringFormat_MIME64 : public TStringFormat_HEX {
 public:
  std::string TextToBinary(std::string_view text) const override;
  std::string BinaryToText(std::string_view bytes) const override;
  std::string DisplayName() const override { return "MIME Base 64"; }
  int32_t FormatId() const override { return 4196; }
  bool IsValidInput(std::string_view input, bool to_binary) const override;
  std::string_view Alphabet() const override;
};

// Lines of up to 45 bytes: a length character, then four characters per
// three bytes; encoded lines follow each other without separators. Decoding
// takes lines with or without line breaks between them; a line break inside
// a line refuses the text, while the end of the input ends decoding whatever
// a length character claims. In UU text a blank is the value 0, as "`" is,
// since classic encoders write it so.
class TStringFormat_UU : public TStringFormat {
 public:
  std::string TextToBinary(std::string_view text) const override;
  std::string BinaryToText(std::string_view bytes) const override;
  std::string DisplayName() const override { return "UU Coding"; }
  int32_t FormatId() const override { return 21845; }
  bool IsValidInput(std::string_view input, bool to_binary) const override;
  virtual std::string_view Alphabet() const;

 protected:
  // Whether a blank stands for the value 0 rather than separating.
  virtual bool BlankIsZero() const { return true; }

 private:
  enum class ParseResult { kComplete, kBadLength, kBrokenLine, kTruncated };
  ParseResult Parse(std::string_view text, std::string& bytes) const;
  // The character's value, or -1 for a character that carries none.
  int ValueOf(char c) const;
};

// The UU layout with the XX alphabet.
class TStringFormat_XX : public TStringFormat_UU {
 public:
  std::string DisplayName() const override { return "XX Coding"; }
  int32_t FormatId() const override { return 22616; }
  std::string_view Alphabet() const override;

 protected:
  bool BlankIsZero() const override { return false; }
};

constexpr int32_t kDefaultTextFormat = 4196;

// Adds a format to the process-wide registry, replacing the one with the
// same id. The format must outlive the registry. The registry starts with
// the six formats above.
void RegisterTextFormat(const TStringFormat* format);
// Null when unknown; -1 means the default format.
const TStringFormat* FindTextFormat(int32_t format_id);

// A length of -1 means up to the terminating zero byte. Null input, length 0
// or format id 0 give an empty result.
std::string BinaryToFormatText(const void* bytes, int32_t length, int32_t format_id);
std::string FormatTextToBinary(const char* text, int32_t length, int32_t format_id);

// Shared by the formats: whether every character is in the alphabet, and
// the error for text a format refuses.
bool AllInAlphabet(std::string_view input, std::string_view alphabet);
EStringFormat InvalidTextError(const TStringFormat& format);

}  // namespace rz
