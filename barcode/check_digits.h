#pragma once

#include <string>
#include <string_view>

namespace barcode {

// Each returns the check character "0" to "9" unless said otherwise.

// Odd positions weigh 1, even positions 3 (EAN-13).
char Mod10Weight13(std::string_view digits);
// Odd positions weigh 3, even positions 1 (EAN-8, UPC, ITF).
char Mod10Weight31(std::string_view digits);
// Book number check over the first 9 digits once every "-" is removed; "X" for 10.
char IsbnCheck(std::string_view text);
// Luhn: odd positions doubled.
char LuhnCheck(std::string_view digits);
// Positions weigh 2 to 7; 10 gives ":".
char PznCheck(std::string_view digits);

// The UPC-A number that the first 7 characters of a UPC-E text (number
// system, six digits) stand for, by the standard's zero suppression. Raises
// plat::Exception ("Invalid length of barcode.") for a shorter text.
std::string UpcEToUpcA(std::string_view upc_e);

}  // namespace barcode
