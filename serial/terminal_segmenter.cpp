/*
 * Turns one chunk of received bytes into ordered terminal steps in a single pass, keeping no state
 * between calls.
 */
#include "serial/terminal.h"

namespace ser {
namespace {

constexpr uint8_t kNul = 0;
constexpr uint8_t kLf = 10;
constexpr uint8_t kCr = 13;

void AddText(std::vector<TerminalPiece>& pieces, const uint8_t* from, const uint8_t* to) {
  if (from < to) pieces.push_back({TerminalPiece::Kind::kText, std::string(from, to)});
}

}  // namespace

std::vector<TerminalPiece> SegmentReceived(const uint8_t* data, size_t count) {
  std::vector<TerminalPiece> pieces;
  if (count == 1) {
    if (data[0] != kLf) pieces.push_back({TerminalPiece::Kind::kChar, std::string(1, data[0])});
    return pieces;
  }
  const uint8_t* start = data;
  for (const uint8_t* at = data; at < data + count; ++at) {
    if (*at != kCr && *at != kNul && *at != kLf) continue;
    // Text before a lone LF is shown too, so that no received text is lost.
    AddText(pieces, start, at);
    if (*at != kLf) pieces.push_back({TerminalPiece::Kind::kChar, std::string(1, *at)});
    // Stepping past the ending leaves the LF of a CR LF pair closing an empty text, which AddText
    // drops.
    start = at + 1;
  }
  // Adds nothing for an empty chunk or one that finishes on an ending.
  AddText(pieces, start, data + count);
  return pieces;
}

}  // namespace ser
