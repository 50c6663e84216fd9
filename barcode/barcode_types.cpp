/*
 * Holds the fixed facts of the barcode types and turns type values and paint errors into text. Two
 * parallel tables, one of facts and one of identifiers, are indexed by the numeric value of the
 * type, so both must keep the order of the enum. Lookups by type pass through one range check that
 * raises, while GetBarCodeInfo does its own check and quietly leaves its output alone. The tables
 * are constant after start-up, and the functions keep no state between calls.
 */
#include "barcode/barcode_types.h"

#include <array>

#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"

namespace barcode {
namespace {

// Both ends are included: 32 to 126 gives 95 characters, 1 to 126 gives 126.
std::string CharRange(int first, int last) {
  std::string set;
  for (int c = first; c <= last; ++c) set += static_cast<char>(c);
  return set;
}

// These strings are set up at program start in the order written, so each must stay above whatever
// is built from it: kCode39 before kCode93, and all of them before kFacts, which copies them.
const std::string kDigits = "0123456789";
const std::string kHex = "0123456789ABCDEF";
const std::string kPrintable = CharRange(32, 126);
const std::string kCode39 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
// The four extra characters follow the 43 of kCode39 and so take positions 43 to 46. Positions can
// serve as check values, so new characters must not be put in between.
const std::string kCode93 = kCode39 + "&\"()";
// Eight bytes above the ASCII range; appended to the 95 characters of kPrintable, they take
// positions 95 to 102 in the UCC/EAN 128 set.
const std::string kEan128Extra = "\x9A\xE8\x9D\x9E\xFD\xE1\xED\xE9";

// The row number is the type's value: row 0 is bcEan8 and row 32 is bcPDF417. A row moved or
// inserted without the same change to the enum would give every type after it another type's
// facts, and the compiler would not notice.
const std::array<TBarCodeInfo, kBarCodeTypeCount> kFacts = {{
    {"EAN 8", "EAN 8 (2 or 5 digit supplement)", "1234567", kDigits, bcEan13, 1977, "EU", true,
     false, 2.5},
    {"EAN 13", "EAN 13 (2 or 5 digit supplement)", "9771210107001", kDigits, bcEan13, 1977, "EU",
     true, false, 2.5},
    {"Codabar", "Codabar (Monarch, NW-7, USD-4, 2 of 7 code)", "A0123+-$/:68A",
     "0123456789-$:/.+ABCD", bcCodabar, 1972, "", false, false, 4},
    {"Code 39 Standard", "Code 39 Standard", "VADUZ", kCode39, bcCode39Standard, 1972, "", false,
     false, 4},
    {"Code 39 Extended", "Code 39 Extended", "VADUZ", kPrintable + '\x80', bcCode39Standard, 1974,
     "", false, false, 4},
    {"Code 93 Standard", "Code 93 Standard", "VADUZ", kCode93, bcCode93Standard, 1982, "", false,
     false, 4},
    {"Code 93 Extended", "Code 93 Extended", "VADUZ", kPrintable, bcEan13, 1974, "", false, false,
     4},
    {"Code 128", "Code 128", "VADUZ", CharRange(1, 126), bcCode128, 1981, "", false, false, 4},
    {"AbcCodabar", "AbcCodabar", "ABCCBA", "0123456789-$:/.+ABCD ", bcCodabar, 1977, "", false,
     false, 4},
    {"2/5 Datalogic", "2/5 Datalogic, Code25, 2 of 5", "123456", kDigits, bc25Datalogic, 1968, "",
     false, false, 4},
    {"2/5 Interleaved (ITF)", "Code25, 2 of 5, ITF", "123456", kDigits, bc25Datalogic, 1972, "",
     false, false, 4},
    {"2/5 Matrix ", "Code25, 2/5 Matrix", "123456", kDigits, bc25Datalogic, 1968, "", false, false,
     4},
    {"2/5 Industrial", "Code25, 2/5 Industrial", "123456", kDigits, bc25Datalogic, 1972, "", false,
     false, 4},
    {"2/5 IATA", "Code25, 2/5 IATA", "123456", kDigits, bc25Datalogic, 0, "", false, false, 4},
    {"2/5 INVERT", "Code25, 2/5 INVERT", "123456", kDigits, bc25Datalogic, 0, "", false, false, 4},
    {"ITF", "ITF6, ITF14 (SSC14), ITF16", "0977121010700", kDigits, bc25Interleaved, 0, "", false,
     false, 3},
    {"ISBN (Bookland)", "ISBN (International Standard Book Number)", "80-7226-102", kDigits,
     bcEan13, 0, "", true, false, 2.5},
    {"ISSN", "ISSN (International Standard Serial Number)", "80-7226-102", kDigits, bcEan13, 0, "",
     true, false, 2.5},
    {"ISMN", "ISMN (International Standard Music Number)", "80-7226-102", kDigits, bcEan13, 0, "",
     true, false, 2.5},
    {"UPC-A", "UPC-A (with or without supplements)", "01234567890", kDigits, bcEan13, 0, "", true,
     false, 2.5},
    {"UPC-E0", "UPC-E0 (with or without supplements)", "0123456", kDigits, bcEan13, 0, "", true,
     false, 2.5},
    {"UPC-E1", "UPC-E1 (with or without supplements)", "0123456", kDigits, bcEan13, 0, "", true,
     false, 2.5},
    {"UPC-Shipping", "UPC-Shipping", "1234567890123", kDigits, bc25Interleaved, 0, "", true, false,
     2.5},
    {"JAN8", "Japanese version of  EAN 8", "49123456", kDigits, bcEan13, 0, "", true, false, 2.5},
    {"JAN13", "Japanese version of  EAN 13", "491234567890", kDigits, bcEan13, 0, "", true, false,
     2.5},
    {"MSI/Plessey", "MSI/Plessey (Modified)", "", kHex, bcEan13, 0, "USA", false, false, 2.5},
    {"PostNet", "PostNet (ZIP, ZIP+4, DPBC)", "123456789", kHex, bcEan13, 0, "USA", false, false,
     6},
    {"OPC", "OPC (Optical Industry Association)", "1234567897", kHex, bcEan13, 0, "USA", false,
     false, 6},
    {"UCC/EAN 128", "UCC/EAN 128", "EAN 128", kPrintable + kEan128Extra, bcCode128, 0, "", false,
     false, 4},
    {"2/5 Coop", "Code25, 2/5 Matrix", "123456", kDigits, bc25Matrix, 0, "", false, false, 4},
    {"Code 11", "Code 11 (USD-8)", "123456", "0123456789-", bcEan8, 0, "", false, false, 4},
    {"PZN", "Pharma-Zentral-Nummer", "123456", kDigits, bcCode39Standard, 0, "", false, false, 4},
    {"PDF417", "", "VADUZ, www.vaduz-barcode.example, email: info@vaduz-barcode.example", "",
     bcEan8, 0, "", false, false, 0},
}};

// Same order as the enum. One entry too many fails to compile, but one too few leaves a null
// pointer at the end, from which no std::string may be built.
const std::array<const char*, kBarCodeTypeCount> kIdentifiers = {
    "bcEan8",         "bcEan13",          "bcCodabar",       "bcCode39Standard",
    "bcCode39Full",   "bcCode93Standard", "bcCode93Full",    "bcCode128",
    "bcABCCodabar",   "bc25Datalogic",    "bc25Interleaved", "bc25Matrix",
    "bc25Industrial", "bc25IATA",         "bc25Invert",      "bcITF",
    "bcISBN",         "bcISSN",           "bcISMN",          "bcUPCA",
    "bcUPCE0",        "bcUPCE1",          "bcUPCShipping",   "bcJAN8",
    "bcJAN13",        "bcMSIPlessey",     "bcPostNet",       "bcOPC",
    "bcEan128",       "bc25Coop",         "bcCode11",        "bcPZN",
    "bcPDF417",
};

// The index of a known type into the tables.
size_t TypeIndex(TTypBarCode type) {
  // The enum is stored in an unsigned byte, so a negative value cannot occur and the upper bound
  // is enough. The first value refused is 33, with the text "Unknown barcode type 33".
  if (type >= kBarCodeTypeCount) {
    throw plat::Exception(plat::Format("Unknown barcode type %d", {static_cast<int32_t>(type)}));
  }
  return type;
}

}  // namespace

void GetBarCodeInfo(int type, TBarCodeInfo& info) {
  // The remainder keeps the sign of `type`: 129 gives 1 and reads the EAN 13 row, while -1 stays
  // -1 and is turned away by the next line, as are 33 to 127.
  const int value = type % 128;
  if (value < 0 || value >= kBarCodeTypeCount) return;
  info = kFacts[value];
}

// The reference points into the constant table, so it stays valid while the program runs and no
// copy is made.
const TBarCodeInfo& BarCodeInfo(TTypBarCode type) { return kFacts[TypeIndex(type)]; }

std::string CharSetDisplayText(TTypBarCode type) {
  std::string text;
  // Read as unsigned so that bytes from 0x80 up, which the Code 39 Extended and UCC/EAN 128 sets
  // contain, do not turn negative where char is signed and pass for control characters.
  for (unsigned char c : BarCodeInfo(type).CharSet) {
    if (c < 32) {
      text += '^';
      text += static_cast<char>(c + 65);
    } else {
      text += static_cast<char>(c);
    }
    text += ' ';
  }
  return text;
}

void FillTypBarCodeNames(std::vector<std::string>& list, bool use_names) {
  list.clear();
  // Entries are added in type order, so a position in the list is also the type's value.
  for (int type = 0; type < kBarCodeTypeCount; ++type) {
    list.push_back(use_names ? kFacts[type].Name : kIdentifiers[type]);
  }
}

std::string TypBarCodeIdentifier(TTypBarCode type) { return kIdentifiers[TypeIndex(type)]; }

std::string LastPaintErrorText(const PaintErrorState& state) {
  switch (state.error) {
    case erOK:
      return "O.K";
    case erMustBe:
      return "(must be %d)";
    case erErrorInBarCode:
      return "Unspecified error.";
    case erCharOutOfSet:
      // Position and character are taken from `state` as they stand, so whoever records this error
      // must fill in both; position 3 with 'a' ends the text in "(3.char - a)".
      return "Unvailable char for this type of barcode." +
             plat::Format("(%d.char - %s)", {state.position, std::string(1, state.character)});
    case erSmallPaintBox:
      return "Rectangle for painting is very small.";
    case erOutOfSecurityBox:
      return "Rectangle for secure painting is very small.";
    case erBarcodeLengthInvalid:
      return "Invalid length of barcode.";
    case erFirstCharMustBeZero:
      return "ITF14 - first char must be 0.";
    case erCharMustBeSpace:
      return plat::Format("%d. char must be space.", {state.position});
    case erCountCharMustBeEven:
      return "2of5 Interleaved/ITF - count of digits must be even.";
    case erEmptyCode:
      return "Empty code.";
  }
  // Reached just by a value that is none of the enumerators, since each of them returns above.
  return "";
}

}  // namespace barcode
