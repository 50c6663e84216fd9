#include "app/shop/document_number.h"

#include <algorithm>
#include <cstdint>

#include "app/shop/database/kept_by_database.h"
#include "app/shop/database/table_write_lock.h"
#include "engine/base/rz_exception.h"
#include "engine/components/rz_table.h"
#include "platform/data/variant_convert.h"
#include "platform/dialogs/dialogs.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/exception.h"

namespace app {
namespace {

// "กำหนดเลขที่ใบสำคัญครั้งแรก"
constexpr char kFirstNumberCaption[] =
    "\xa1\xd3\xcb\xb9\xb4\xe0\xc5\xa2\xb7\xd5\xe8\xe3\xba\xca\xd3\xa4\xd1\xad\xa4\xc3\xd1\xe9\xa7"
    "\xe1\xc3\xa1";
// "เลขจำนวน 6 หลัก เช่น 001007 ค่าโดยปริยาย 000001"
constexpr char kFirstNumberPrompt[] =
    "\xe0\xc5\xa2\xa8\xd3\xb9\xc7\xb9 6 \xcb\xc5\xd1\xa1 \xe0\xaa\xe8\xb9 001007 "
    "\xa4\xe8\xd2\xe2\xb4\xc2\xbb\xc3\xd4\xc2\xd2\xc2 000001";
constexpr char kFirstSerial[] = "000001";
// "ต้องเป็นตัวเลข จำนวน 6 หลัก ยกเลิกแล้วเริ่มต้นใหม่ นะ."
constexpr char kNotANumber[] =
    "\xb5\xe9\xcd\xa7\xe0\xbb\xe7\xb9\xb5\xd1\xc7\xe0\xc5\xa2 \xa8\xd3\xb9\xc7\xb9 6 "
    "\xcb\xc5\xd1\xa1 \xc2\xa1\xe0\xc5\xd4\xa1\xe1\xc5\xe9\xc7\xe0\xc3\xd4\xe8\xc1\xb5\xe9\xb9"
    "\xe3\xcb\xc1\xe8 \xb9\xd0.";
// "ไม่ครบ 6 หลัก ยกเลิกแล้วเริ่มต้นใหม่ นะ."
constexpr char kNotSixDigits[] =
    "\xe4\xc1\xe8\xa4\xc3\xba 6 \xcb\xc5\xd1\xa1 \xc2\xa1\xe0\xc5\xd4\xa1\xe1\xc5\xe9\xc7\xe0\xc3"
    "\xd4\xe8\xc1\xb5\xe9\xb9\xe3\xcb\xc1\xe8 \xb9\xd0.";
// " ยังไม่สามารถกำหนดเลขที่ใบสำคัญตอนนี้ได้ ... รอสักครู่ และดำเนินการใหม่อีกครั้ง"
constexpr char kCannotNumberNow[] =
    " \xc2\xd1\xa7\xe4\xc1\xe8\xca\xd2\xc1\xd2\xc3\xb6\xa1\xd3\xcb\xb9\xb4\xe0\xc5\xa2\xb7\xd5\xe8"
    "\xe3\xba\xca\xd3\xa4\xd1\xad\xb5\xcd\xb9\xb9\xd5\xe9\xe4\xb4\xe9 ... "
    "\xc3\xcd\xca\xd1\xa1\xa4\xc3\xd9\xe8 \xe1\xc5\xd0\xb4\xd3\xe0\xb9\xd4\xb9\xa1\xd2\xc3\xe3\xcb"
    "\xc1\xe8\xcd\xd5\xa1\xa4\xc3\xd1\xe9\xa7";
// "เลขที่ใบสำคัญของหมวดนี้ใช้ครบ 999999 แล้ว กรุณากำหนดหมวดใหม่ในข้อมูลระบบ"
constexpr char kSerialsUsedUp[] =
    "\xe0\xc5\xa2\xb7\xd5\xe8\xe3\xba\xca\xd3\xa4\xd1\xad\xa2\xcd\xa7\xcb\xc1\xc7\xb4\xb9\xd5\xe9"
    "\xe3\xaa\xe9\xa4\xc3\xba 999999 \xe1\xc5\xe9\xc7 \xa1\xc3\xd8\xb3\xd2\xa1\xd3\xcb\xb9\xb4\xcb"
    "\xc1\xc7\xb4\xe3\xcb\xc1\xe8\xe3\xb9\xa2\xe9\xcd\xc1\xd9\xc5\xc3\xd0\xba\xba";
// "ระบบภาษีในข้อมูลระบบต้องเป็น 0 หรือ 1 จึงจะกำหนดเลขที่ใบสำคัญได้"
constexpr char kNoVatKind[] =
    "\xc3\xd0\xba\xba\xc0\xd2\xc9\xd5\xe3\xb9\xa2\xe9\xcd\xc1\xd9\xc5\xc3\xd0\xba\xba\xb5\xe9\xcd"
    "\xa7\xe0\xbb\xe7\xb9 0 \xcb\xc3\xd7\xcd 1 \xa8\xd6\xa7\xa8\xd0\xa1\xd3\xcb\xb9\xb4\xe0\xc5\xa2"
    "\xb7\xd5\xe8\xe3\xba\xca\xd3\xa4\xd1\xad\xe4\xb4\xe9";

constexpr size_t kHeadLength = 5;
constexpr size_t kSerialLength = 6;
constexpr int32_t kLastSerial = 999999;
struct NumberedColumn {
  const char* table;
  const char* column;
};

const NumberedColumn& ColumnOf(DocumentKind kind) {
  static const NumberedColumn kRental{"v_rent", "V_BILL"};
  static const NumberedColumn kReturn{"v_rent", "R_BILL"};
  static const NumberedColumn kSale{"invoice", "INV_NO"};
  static const NumberedColumn kIntake{"order0", "INV_NO"};
  switch (kind) {
    case DocumentKind::kRentalSlip:
      return kRental;
    case DocumentKind::kReturnSlip:
      return kReturn;
    case DocumentKind::kSale:
      return kSale;
    case DocumentKind::kIntake:
      break;
  }
  return kIntake;
}

bool AllDigits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Why no number can be given; its text is shown.
struct NumberingRefused {
  const char* message;
};

// The number after `last` under the same head.
std::string NumberAfter(const std::string& last) {
  const std::string serial = last.substr(std::min(last.size(), kHeadLength), kSerialLength);
  if (!AllDigits(serial)) throw NumberingRefused{kCannotNumberNow};
  const int32_t next = plat::StrToInt(serial) + 1;
  if (next > kLastSerial) throw NumberingRefused{kSerialsUsedUp};
  std::string digits = plat::IntToStr(next);
  return last.substr(0, kHeadLength) + std::string(kSerialLength - digits.size(), '0') + digits;
}

// The table the numbers of `numbered` are read through: a component of
// `database`, kept open with it (it closes when the database does, and is
// freed with it). Opening a table for each number took three quarters of
// a number's time on a shared file.
rz::TRZTable& NumberingTable(rz::TRZDatabase& database, const NumberedColumn& numbered) {
  rz::TRZTable& table = KeptBy<rz::TRZTable>(
      database, std::string("Numbers_") + numbered.table + "_" + numbered.column, [&] {
        auto* made = new rz::TRZTable(&database);
        made->SetTableName(numbered.table);
        made->SetIndexFieldNames(numbered.column);
        return made;
      });
  if (!table.Active()) {
    table.SetSessionName(database.SessionName());
    table.SetDatabaseName(database.DatabaseName());
    table.Open();
  }
  return table;
}

}  // namespace

std::optional<std::string> DocumentHead(DocumentKind kind, const std::string& head,
                                        const std::string& type_vat) {
  if (head.size() != kHeadLength - 1) {
    plat::ShowInformation(kHeadOfFourCharacters);
    return std::nullopt;
  }
  if (type_vat != "0" && type_vat != "1") {
    plat::ShowInformation(kNoVatKind);
    return std::nullopt;
  }
  const bool with_vat = type_vat == "1";
  const char digit =
      kind == DocumentKind::kIntake ? (with_vat ? '4' : '3') : (with_vat ? '2' : '1');
  return head + digit;
}

std::optional<std::string> FindLastDocumentNumber(rz::TRZDatabase& database, DocumentKind kind,
                                                  const std::string& head5) {
  // Walked from the top of the column's index, so the cost stays that of a
  // key search however many documents the head already numbers (reading
  // them all took seconds at a million rental lines).
  const NumberedColumn& numbered = ColumnOf(kind);
  rz::TRZTable& table = NumberingTable(database, numbered);
  // One span of reads for the range and the steps back: on a shared file
  // the table is locked and the commit counter read once, not per step.
  const plat::TDataSet::ReadSpan reads(table);
  table.SetRange({plat::VarFromString(head5 + "000000")},
                 {plat::VarFromString(head5 + "999999")});
  // The index's text order may put another case of the head's letters in
  // the range; the head counts only as it is stored.
  for (table.Last(); !table.Bof(); table.Prior()) {
    const std::string number = table.FieldByName(numbered.column)->AsString();
    if (number.compare(0, kHeadLength, head5) == 0) return number;
  }
  return std::nullopt;
}

std::string AskFirstSerial() {
  for (;;) {
    const std::string answer =
        plat::InputBox(kFirstNumberCaption, kFirstNumberPrompt, kFirstSerial);
    const bool digits = AllDigits(answer);
    if (!digits) plat::ShowInformation(kNotANumber);
    if (answer.size() != kSerialLength) plat::ShowInformation(kNotSixDigits);
    if (digits && answer.size() == kSerialLength) return answer;
  }
}

std::optional<std::string> AskFirstSerialWhenFirst(rz::TRZDatabase& database, DocumentKind kind,
                                                   const std::string& head5) {
  if (FindLastDocumentNumber(database, kind, head5)) return std::nullopt;
  return AskFirstSerial();
}

std::optional<std::string> AssignDocumentNumber(
    rz::TRZDatabase& database, DocumentKind kind, const std::string& head5,
    const std::function<void(const std::string& number)>& write_first_row,
    std::optional<std::string> first_serial) {
  bool writing = false;
  try {
    for (;;) {
      {
        TableWriteLock lock(database, ColumnOf(kind).table, kInteractiveSave);
        if (!lock.Held()) throw NumberingRefused{kCannotNumberNow};
        const std::optional<std::string> last =
            FindLastDocumentNumber(database, kind, head5);
        if (last || first_serial) {
          const std::string number = last ? NumberAfter(*last) : head5 + *first_serial;
          writing = true;
          write_first_row(number);
          return number;
        }
      }
      // The first number of the head: asked without holding the table, and
      // used only when nobody numbered under the head meanwhile.
      first_serial = AskFirstSerial();
    }
  } catch (const NumberingRefused& refused) {
    plat::ShowInformation(refused.message);
  } catch (const std::exception&) {
    if (writing) throw;
    plat::ShowInformation(kCannotNumberNow);
  }
  return std::nullopt;
}

}  // namespace app
