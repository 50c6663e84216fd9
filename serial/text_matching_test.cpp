/*
 * Checks the event list's matching and the terminal segmenter on small literal inputs, with no
 * port, thread or widget involved.
 */
#include <gtest/gtest.h>

#include "serial/event_list.h"
#include "serial/terminal.h"

namespace ser {
namespace {

std::vector<TerminalPiece> Segment(const std::string& bytes) {
  return SegmentReceived(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TerminalPiece Text(const std::string& text) { return {TerminalPiece::Kind::kText, text}; }
TerminalPiece Char(char ch) { return {TerminalPiece::Kind::kChar, std::string(1, ch)}; }

TEST(EventListTest, FirstCompletedEntryWinsWithItsPositionInTheChunk) {
  TEventList list;
  list.Add("OK");
  list.Add("ERR");
  const std::string chunk = "xERRy";
  // The result is the index of ERR in the list, and its progress is back at 0 once it has
  // completed.
  EXPECT_EQ(list.MatchChunk(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size()), 1);
  EXPECT_EQ(list.Items(1).position, 3);
  EXPECT_EQ(list.Items(1).matched, 0);
}

TEST(EventListTest, ByteMatchingRestartsOnTheFirstByteAndIgnoresEmptyPatterns) {
  TEventList list;
  // The empty pattern keeps index 0, so AB and B are entries 1 and 2 in the results below.
  list.Add("");
  list.Add("AB");
  list.Add("B");
  EXPECT_EQ(list.Match('A'), -1);
  EXPECT_EQ(list.Match('A'), -1);  // a mismatch on the first byte starts again
  EXPECT_EQ(list.Items(1).matched, 1);
  EXPECT_EQ(list.Match('B'), 1);  // entry 2 is not advanced by this byte
  EXPECT_EQ(list.Items(1).position, 2);
  EXPECT_EQ(list.Items(2).matched, 0);
  // Entry 1 has started over and waits for an A, so this B completes entry 2.
  EXPECT_EQ(list.Match('B'), 2);
  list.Delete(0);
  EXPECT_EQ(list.Count(), 2);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(TerminalSegmenterTest, CutsAtCarriageReturnsAndSkipsLineFeeds) {
  EXPECT_EQ(Segment("ab\r\ncd"), (std::vector{Text("ab"), Char('\r'), Text("cd")}));
  EXPECT_EQ(Segment("x"), (std::vector{Char('x')}));
  EXPECT_TRUE(Segment("\n").empty());
  // The explicit length keeps the NUL and the b, since a plain literal would end at the NUL.
  EXPECT_EQ(Segment(std::string("a\0b", 3)), (std::vector{Text("a"), Char('\0'), Text("b")}));
  EXPECT_EQ(Segment("\r\r"), (std::vector{Char('\r'), Char('\r')}));
  // Text before a lone LF is still shown.
  EXPECT_EQ(Segment("ab\ncd"), (std::vector{Text("ab"), Text("cd")}));
}

}  // namespace
}  // namespace ser
