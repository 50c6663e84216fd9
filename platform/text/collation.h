#pragma once

#include <array>
#include <string>
#include <string_view>

// The locale's string order: Thai collation, symbols and punctuation counted
// (not skipped). Every index of the database is sorted by it, so it is a
// strict weak order and the same in every process. ICU defines the order:
// code page 874 text is compared with tables read from ICU once per process
// (see collation_table.h), wide text by ICU itself.
namespace plat {

// Three-way comparison: < 0, 0 or > 0. With ignore_case, letters that differ
// only in case are equal; Thai tone marks and other accents still count.
int CompareText(std::string_view left, std::string_view right, bool ignore_case);  // code page 874
// Exactly CompareText(left, right, ignore_case) == 0, fast for texts
// whose characters each collate on their own (names, as a rule).
bool SameText(std::string_view left, std::string_view right, bool ignore_case);  // code page 874
// Orders two texts either of which may be only the start of a longer text
// (an index key keeps a long value's first bytes): < 0 or > 0 when
// CompareText orders every pair of texts that begin so, and are whole where
// not cut, that way, with or without ignore_case (the primary weights
// decide); 0 when only the whole texts can tell. Without the tables (see
// collation_table.h), always 0.
int CompareCutText(std::string_view left, bool left_cut, std::string_view right, bool right_cut);
int CompareWideText(std::u16string_view left, std::u16string_view right, bool ignore_case);

// For each code page 874 byte, the smallest byte that collates equal to it
// as a one-letter text: two characters are equal in the locale's order
// exactly when their classes are.
using CharacterClasses = std::array<unsigned char, 256>;
const CharacterClasses& CharacterClassesOf(bool ignore_case);
// Whether two code page 874 characters are equal in the locale's order.
bool SameCharacter(char left, char right, bool ignore_case);

// The locale's upper-casing of code page 874 text; characters without an
// upper-case form in the code page stay as they are.
std::string UpperCase(std::string_view text);
char UpperCaseChar(char c);
// Whether the two texts are equal after UpperCase, without building them.
bool SameUpperCase(std::string_view left, std::string_view right);

}  // namespace plat
