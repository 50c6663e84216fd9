/*
 * Keeps the process-wide table of text formats and converts through it by format id. Both
 * conversion functions take the same path: FormatFor settles the length and finds the format,
 * IsValidInput is asked, and only then does the format convert. The table is built on first use.
 * Its mutex covers lookups and changes; conversions run after it is released, on the pointer that
 * was found.
 */
#include "engine/crypto/text_formats.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/rtl/format.h"

namespace rz {
namespace {

struct Registry {
  // These statics are complete before the registry is, so they are destroyed after it and the
  // stored pointers hold for its whole life.
  Registry() {
    static const TStringFormat kCopy;
    static const TStringFormat_HEX kHex;
    static const TStringFormat_HEXL kHexLower;
    static const TStringFormat_MIME64 kMime64;
    static const TStringFormat_UU kUu;
    static const TStringFormat_XX kXx;
    formats = {&kCopy, &kHex, &kHexLower, &kMime64, &kUu, &kXx};
  }

  std::mutex mutex;
  std::vector<const TStringFormat*> formats;
};

Registry& FormatRegistry() {
  static Registry registry;
  return registry;
}

// The format for a conversion, or null when there is nothing to convert.
const TStringFormat* FormatFor(const void* input, int32_t& length, int32_t format_id) {
  // This comes before the lookup, so an unknown id with empty input gives an empty result and no
  // error.
  if (input == nullptr || format_id == 0 || length == 0) return nullptr;
  // Any negative length means zero-terminated input. The result goes back through the reference
  // because the callers build their view from it.
  if (length < 0) length = static_cast<int32_t>(std::strlen(static_cast<const char*>(input)));
  const TStringFormat* format = FindTextFormat(format_id);
  if (format == nullptr) {
    throw EStringFormat(plat::Format("String Format \"%d\" not exists.", format_id));
  }
  return format;
}

}  // namespace

std::string TStringFormat::TextToBinary(std::string_view text) const { return std::string(text); }
std::string TStringFormat::BinaryToText(std::string_view bytes) const { return std::string(bytes); }
bool TStringFormat::IsValidInput(std::string_view, bool) const { return true; }

bool AllInAlphabet(std::string_view input, std::string_view alphabet) {
  return std::all_of(input.begin(), input.end(),
                     [&](char c) { return alphabet.find(c) != std::string_view::npos; });
}

EStringFormat InvalidTextError(const TStringFormat& format) {
  return EStringFormat(plat::Format("Input is not an valid %s Format.", format.DisplayName()));
}

void RegisterTextFormat(const TStringFormat* format) {
  Registry& registry = FormatRegistry();
  std::lock_guard lock(registry.mutex);
  auto found =
      std::find_if(registry.formats.begin(), registry.formats.end(),
                   [&](const TStringFormat* f) { return f->FormatId() == format->FormatId(); });
  // Replacing in place keeps one entry per id, so the first match in FindTextFormat is the only
  // one.
  if (found != registry.formats.end()) {
    *found = format;
  } else {
    registry.formats.push_back(format);
  }
}

const TStringFormat* FindTextFormat(int32_t format_id) {
  // Mapped before the search, so -1 follows whatever format is registered under the default id.
  if (format_id == -1) format_id = kDefaultTextFormat;
  Registry& registry = FormatRegistry();
  std::lock_guard lock(registry.mutex);
  for (const TStringFormat* format : registry.formats) {
    if (format->FormatId() == format_id) return format;
  }
  return nullptr;
}

std::string BinaryToFormatText(const void* bytes, int32_t length, int32_t format_id) {
  const TStringFormat* format = FormatFor(bytes, length, format_id);
  if (format == nullptr) return std::string();
  const std::string_view input(static_cast<const char*>(bytes), length);
  if (!format->IsValidInput(input, false)) {
    throw EStringFormat(
        plat::Format("Input can not be convert to %s Format.", format->DisplayName()));
  }
  return format->BinaryToText(input);
}

std::string FormatTextToBinary(const char* text, int32_t length, int32_t format_id) {
  const TStringFormat* format = FormatFor(text, length, format_id);
  if (format == nullptr) return std::string();
  const std::string_view input(text, length);
  if (!format->IsValidInput(input, true)) throw InvalidTextError(*format);
  return format->TextToBinary(input);
}

}  // namespace rz
