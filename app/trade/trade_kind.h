#pragma once

// The four trade document kinds and the tables each lives in: 1 sale
// without VAT, 2 sale with VAT (invoice, invoice1, parties in customer),
// 3 intake without VAT, 4 intake with VAT (order0, order1, parties in
// supply).

#include <cstdint>
#include <string>

namespace app {

inline bool IsSaleKind(int32_t kind) { return kind == 1 || kind == 2; }
inline bool IsVatKind(int32_t kind) { return kind == 2 || kind == 4; }

// The kind a trade window works on: `trade_mode` 1 (sell) or 3 (take in),
// one up when the shop's TYPE_VAT is "1"; with a TYPE_VAT other than "0"
// or "1" the kind stays `trade_mode`.
inline int32_t DocumentKindFor(int32_t trade_mode, const std::string& type_vat) {
  return type_vat == "1" ? trade_mode + 1 : trade_mode;
}

inline std::string KindDigit(int32_t kind) { return std::to_string(kind); }

inline const char* HeaderTable(int32_t kind) { return IsSaleKind(kind) ? "invoice" : "order0"; }
inline const char* LineTable(int32_t kind) { return IsSaleKind(kind) ? "invoice1" : "order1"; }
inline const char* PartyTable(int32_t kind) { return IsSaleKind(kind) ? "Customer" : "Supply"; }

}  // namespace app
