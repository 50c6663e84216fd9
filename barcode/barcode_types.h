#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace barcode {

// The symbologies, in the order their one-byte values are stored.
enum TTypBarCode : uint8_t {
  bcEan8,
  bcEan13,
  bcCodabar,
  bcCode39Standard,
  bcCode39Full,
  bcCode93Standard,
  bcCode93Full,
  bcCode128,
  bcABCCodabar,
  bc25Datalogic,
  bc25Interleaved,
  bc25Matrix,
  bc25Industrial,
  bc25IATA,
  bc25Invert,
  bcITF,
  bcISBN,
  bcISSN,
  bcISMN,
  bcUPCA,
  bcUPCE0,
  bcUPCE1,
  bcUPCShipping,
  bcJAN8,
  bcJAN13,
  bcMSIPlessey,
  bcPostNet,
  bcOPC,
  bcEan128,
  bc25Coop,
  bcCode11,
  bcPZN,
  bcPDF417,
};

inline constexpr int kBarCodeTypeCount = bcPDF417 + 1;

// Why the last attempt to draw a code failed.
enum TLastPaintError : uint8_t {
  erOK,
  erMustBe,
  erErrorInBarCode,
  erCharOutOfSet,
  erSmallPaintBox,
  erOutOfSecurityBox,
  erBarcodeLengthInvalid,
  erFirstCharMustBeZero,
  erCharMustBeSpace,
  erCountCharMustBeEven,
  erEmptyCode,
};

// The facts about one symbology.
struct TBarCodeInfo {
  std::string Name;
  std::string Description;
  std::string Example;          // the code a control takes when switched to the type
  std::string CharSet;          // order matters where check values come from positions
  TTypBarCode Family = bcEan8;  // bcEan8 stands for "no family"
  uint16_t Year = 0;
  std::string Country;
  bool Supplement = false;
  bool AutoCaption = false;
  double Factor = 0;
};

// The error of the last validation or paint, with the offending position
// (1-based) and character where the error names one.
struct PaintErrorState {
  TLastPaintError error = erOK;
  int position = 0;
  char character = 0;
};

// Fills `info` for `type` taken modulo 128; a value past the last type leaves
// it as it was.
void GetBarCodeInfo(int type, TBarCodeInfo& info);

// The facts of a valid type; raises plat::Exception for a value past the
// last type, as do CharSetDisplayText and TypBarCodeIdentifier.
const TBarCodeInfo& BarCodeInfo(TTypBarCode type);

// Every character of the type's set followed by a blank; control characters
// shown as "^" and the letter 65 codes higher.
std::string CharSetDisplayText(TTypBarCode type);

// One line per type: its display name, or its identifier ("bcEan13").
void FillTypBarCodeNames(std::vector<std::string>& list, bool use_names);

std::string TypBarCodeIdentifier(TTypBarCode type);

std::string LastPaintErrorText(const PaintErrorState& state);

}  // namespace barcode
