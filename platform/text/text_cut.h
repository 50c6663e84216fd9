#pragma once

#include <cstddef>
#include <string_view>

// Where a text that does not fit its field is cut: between characters,
// never inside one, so what is stored stays text of its encoding.
namespace plat {

// The length of the longest start of `text` of at most `limit` bytes that
// ends between characters. A text that is UTF-8 as a whole is cut before a
// character that would not fit whole; other text (code page 874, one byte a
// character) is cut at `limit`.
size_t TextCutLength(std::string_view text, size_t limit);
// The same for UTF-16 of at most `limit` units: a surrogate pair stays
// whole.
size_t TextCutLength(std::u16string_view text, size_t limit);

}  // namespace plat
