#pragma once

#include <cstdint>
#include <string>

// The run-time library's dynamically typed value, reduced to what is passed
// between the dataset framework and the engine: a type code and its payload.
namespace plat {

enum VarType : uint16_t {
  varEmpty = 0,
  varNull = 1,
  varSmallint = 2,
  varInteger = 3,
  varSingle = 4,
  varDouble = 5,
  varCurrency = 6,  // the amount in real
  varDate = 7,      // a TDateTime in real
  varOleStr = 8,
  varBoolean = 11,  // integer 0 false, anything else true
  varShortInt = 16,
  varByte = 17,
  varWord = 18,
  varLongWord = 19,
  varInt64 = 20,
  varString = 256,  // 256 to 287 are the string kinds
};

struct Variant {
  uint16_t type = varEmpty;
  int64_t integer = 0;  // the integer kinds and varBoolean
  double real = 0;      // varSingle, varDouble, varCurrency, varDate
  std::string text;     // the string kinds
  std::u16string wide;  // varOleStr
};

}  // namespace plat
