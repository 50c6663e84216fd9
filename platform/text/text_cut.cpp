/*
 * Finds where to cut a text by starting at the limit and stepping back to a character's start.
 * Bytes are first checked as UTF-8 over their whole length, because single-byte text can hold
 * bytes that look like continuations. UTF-16 needs only the two units around the limit.
 */
#include "platform/text/text_cut.h"

namespace plat {

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The bytes of the UTF-8 sequence a lead byte starts; 0 for a byte that
// starts none.
size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool IsUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const size_t length = SequenceLength(static_cast<unsigned char>(text[at]));
    // Checking the length first keeps text[at + k] below inside the text; a sequence broken off at
    // the end makes the whole text not UTF-8.
    if (length == 0 || at + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if (!IsContinuation(static_cast<unsigned char>(text[at + k]))) return false;
    }
    at += length;
  }
  return true;
}

}  // namespace

size_t TextCutLength(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text.size();
  if (!IsUtf8(text)) return limit;
  // text[cut] exists, as the text is longer than the limit.
  size_t cut = limit;
  while (cut > 0 && IsContinuation(static_cast<unsigned char>(text[cut]))) --cut;
  return cut;
}

size_t TextCutLength(std::u16string_view text, size_t limit) {
  if (text.size() <= limit) return text.size();
  const bool splits_pair = limit > 0 && text[limit - 1] >= 0xD800 && text[limit - 1] <= 0xDBFF &&
                           text[limit] >= 0xDC00 && text[limit] <= 0xDFFF;
  return splits_pair ? limit - 1 : limit;
}

}  // namespace plat
