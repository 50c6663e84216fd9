#pragma once

// Document numbers of rental slips, return slips, sale and intake
// documents: the 5-character head (the 4-character head of the shop
// settings and a kind digit) and a 6-digit serial one above the highest
// serial stored under that head. No counter is stored: the next number is
// read from the table's numbers each time.
//
// Numbering is serialised: the number is taken and the first row carrying
// it written while this connection holds the write lock of the numbered
// table, so no other window of this or another copy of the program can
// number under the table in between. The lock leaves reading windows alone
// except for that moment.

#include <functional>
#include <optional>
#include <string>

#include "engine/components/database.h"

namespace app {

// Which number: the table and column it lives in follow from it (v_rent.V_BILL,
// v_rent.R_BILL, invoice.INV_NO, order0.INV_NO).
enum class DocumentKind { kRentalSlip, kReturnSlip, kSale, kIntake };

// Why a settings head cannot number: it must have 4 characters, digits or
// letters (the settings window shows the same text).
// "รหัส ต้องมีจำนวน 4 หลัก เป็นตัวเลขหรือตัวอักษร รวมกันก็ได้"
inline constexpr char kHeadOfFourCharacters[] =
    "\xc3\xcb\xd1\xca \xb5\xe9\xcd\xa7\xc1\xd5\xa8\xd3\xb9\xc7\xb9 4 \xcb\xc5\xd1\xa1 "
    "\xe0\xbb\xe7\xb9\xb5\xd1\xc7\xe0\xc5\xa2\xcb\xc3\xd7\xcd\xb5\xd1\xc7\xcd\xd1\xa1\xc9\xc3 "
    "\xc3\xc7\xc1\xa1\xd1\xb9\xa1\xe7\xe4\xb4\xe9";

// The 5-character head: `head` (rent_sys.PREFIX1 to PREFIX4) and the kind
// digit that veltosys.TYPE_VAT gives ("0" without VAT, "1" with VAT): "1" or
// "2" on rental and return slips and sales, "3" or "4" on intakes. With any
// other TYPE_VAT, or a head that is not 4 characters long (its numbers
// would never be found again, and every one would be a first number), no
// number can be made: the message says why and the result is empty.
std::optional<std::string> DocumentHead(DocumentKind kind, const std::string& head,
                                        const std::string& type_vat);

// The highest number stored under `head5` in the kind's column, read
// through the column's index by a table that `database` keeps open for its
// numbers (closed and freed with it), or none when the head has no number
// yet. Engine errors pass.
std::optional<std::string> FindLastDocumentNumber(rz::TRZDatabase& database, DocumentKind kind,
                                                  const std::string& head5);

// The first-number prompt ("000001" proposed, Cancel takes it); an answer
// that is not six digits is warned about and asked again.
std::string AskFirstSerial();

// The first-number prompt when no number is stored under `head5` yet
// (read through `database`), none otherwise: a caller that
// numbers under locks of its own asks it before it takes any. Engine
// errors pass.
std::optional<std::string> AskFirstSerialWhenFirst(rz::TRZDatabase& database, DocumentKind kind,
                                                   const std::string& head5);

// The next number under `head5`, handed to `write_first_row`, which must
// write the first row that carries it through `database`: a statement of
// its own, or one of the caller's transaction, whose lock on the table
// keeps every other numberer out until it ends; the number counts as taken
// once that row is stored. When the head has no number yet, the first
// serial is asked (AskFirstSerial) with no lock of the numbering held,
// unless `first_serial` holds the answer the caller asked for beforehand
// (a caller that numbers under locks of its own asks first, so that no
// clerk's answer is awaited under them). Returns the number once the row
// is written. When no number can be assigned (the table cannot be locked
// or read, a stored serial is not a number, serial 999999 is used up) the
// reason is shown, nothing is written and the result is empty. An
// exception of `write_first_row` passes to the caller, with the lock let
// go and nothing numbered.
std::optional<std::string> AssignDocumentNumber(
    rz::TRZDatabase& database, DocumentKind kind, const std::string& head5,
    const std::function<void(const std::string& number)>& write_first_row,
    std::optional<std::string> first_serial = std::nullopt);

}  // namespace app
