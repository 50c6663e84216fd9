/*
 * Turns the text and type of a barcode into the module string of a linear symbol. The code is
 * validated first, then the switch picks the encoder for the type, with a further check in front
 * of encoders that need complete digits or a narrower character set. Encoders append to one local
 * symbol, and a failed check skips the encoder, so the caller gets an empty symbol and the reason
 * in the error state.
 */
#include "barcode/linear_encoder.h"

#include "barcode/codabar.h"
#include "barcode/code11_msi_postnet.h"
#include "barcode/code128.h"
#include "barcode/code39_93.h"
#include "barcode/code_validation.h"
#include "barcode/ean_upc.h"
#include "barcode/two_of_five.h"

namespace barcode {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The main number of an EAN or UPC code must be complete, its check digit
// included, before it has a pattern.
bool HasMainDigits(const std::string& code, size_t count, PaintErrorState& state) {
  // Looks at the first `count` characters only, so a supplement behind them is not examined. The
  // size test comes first and keeps the index inside a short code.
  for (size_t i = 0; i < count; ++i) {
    if (i >= code.size() || !IsDigit(code[i])) {
      state = {erBarcodeLengthInvalid, 0, 0};
      return false;
    }
  }
  return true;
}

// A character its set admits but the symbology has no pattern for.
bool AllEncodable(const std::string& code, bool (*encodable)(char), PaintErrorState& state) {
  for (size_t i = 0; i < code.size(); ++i) {
    if (!encodable(code[i])) {
      // The reported position counts from 1: for "1234A" with IsDigit, the "A" at index 4 gives 5.
      state = {erCharOutOfSet, static_cast<int>(i + 1), code[i]};
      return false;
    }
  }
  return true;
}

// Code 128 and full-ASCII Code 39 have values for the codes 0 to 127 only,
// though their types' sets admit some bytes above.
bool IsAscii(char c) { return static_cast<unsigned char>(c) < 128; }

}  // namespace

LinearSymbol EncodeBarCode(const LinearSymbolOptions& options, PaintErrorState& state) {
  LinearSymbol s;
  const std::string& code = options.code;
  if (!ValidateBarCode(options.type, code, state)) return s;
  switch (options.type) {
    case bcEan8:
    case bcJAN8:
      if (HasMainDigits(code, 8, state)) EncodeEan8(code, s);
      break;
    case bcEan13:
    case bcJAN13:
      if (HasMainDigits(code, 13, state)) EncodeEan13(code, options.show_labels, s);
      break;
    case bcISBN:
    case bcISSN:
    case bcISMN: {
      // The length is checked on the converted number, because that is what gets drawn:
      // "80-7226-102-9" becomes "9788072261024".
      const std::string ean = BooklandToEan13(code, options.type);
      if (HasMainDigits(ean, 13, state)) EncodeEan13(ean, options.show_labels, s);
      break;
    }
    case bcUPCA:
      if (HasMainDigits(code, 12, state)) EncodeUpcA(code, options.show_labels, s);
      break;
    case bcUPCE0:
    case bcUPCE1:
      if (HasMainDigits(code, 8, state)) EncodeUpcE(code, options.type, options.show_labels, s);
      break;
    case bcUPCShipping:
      EncodeUpcShipping(code, s);
      break;
    case bcCodabar:
      EncodeCodabar(code, options.auto_check_digit, s);
      break;
    case bcABCCodabar:
      EncodeAbcCodabar(code, s);
      break;
    case bcCode39Standard:
      EncodeCode39(code, s);
      break;
    case bcPZN:
      // The hyphen is part of the drawn symbol though not of the entered code.
      EncodeCode39("-" + code, s);
      break;
    case bcCode39Full:
      // Bytes are tested before the expansion to character pairs, so an error position refers to
      // the text as entered.
      if (AllEncodable(code, IsAscii, state)) EncodeCode39(FullAsciiText(code), s);
      break;
    case bcCode93Standard:
      EncodeCode93(code, options.auto_check_digit, s);
      break;
    case bcCode93Full:
      EncodeCode93Full(code, s);
      break;
    case bcCode128:
    case bcEan128:
      if (AllEncodable(code, IsAscii, state)) EncodeCode128(code, options.type == bcEan128, s);
      break;
    case bcOPC:
      if (AllEncodable(code, IsDigit, state)) EncodeInterleaved25(code, s);
      break;
    case bc25Interleaved:
    case bcITF:
      EncodeInterleaved25(code, s);
      break;
    case bc25Datalogic:
    case bc25Matrix:
    case bc25Industrial:
    case bc25IATA:
    case bc25Invert:
    case bc25Coop:
      EncodeTwoOfFive(options.type, code, s);
      break;
    case bcMSIPlessey:
      EncodeMsi(code, s);
      break;
    case bcPostNet:
      if (AllEncodable(code, IsDigit, state)) EncodePostNet(code, options.auto_check_digit, s);
      break;
    case bcCode11:
      EncodeCode11(code, s);
      break;
    // No linear encoder applies, so the symbol stays empty and no error is set here.
    case bcPDF417:
      break;
  }
  return s;
}

}  // namespace barcode
