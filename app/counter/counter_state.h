#pragma once

// The rental counter's shared state: form TRent.
// What the panels share: the form's controls, its datasets and their sources,
// the shop settings read when the counter opens, and the visit being served
// (mode, member, slip numbers, the quantity and discount of the next line). The
// lines list and the totals that every panel refreshes after its write are kept
// here too, once.

#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "platform/data/component.h"
#include "platform/rtl/date_time.h"
#include "serial/ser_comm.h"

class QLineEdit;

namespace plat {
class TDataSource;
class TField;
}  // namespace plat
namespace rz {
class TRZDatabase;
class TRZQuery;
}  // namespace rz
namespace Ui {
class Rent;
}

namespace app {

struct RentResult;

enum class CounterMode { kRent = 1, kReturn = 2, kReturned = 3 };

// How a slip is shown: by default preview or print as VIEW1 says; set, the
// layout's name and whether it was a preview go there instead.
using SlipSink = std::function<void(const std::string& layout, bool preview)>;

struct CounterSettings {
  std::string type_vat, prefix1, prefix2, business, view1, line3, line4, cash_drawer;
  int32_t com_port = 1;
};

struct CounterTotals {
  int64_t count = 0;
  double sum = 0, vat = 0, deposit = 0, grand = 0;
};

// A quantity of none or less, typed after "*" or in a correction.
inline constexpr char kQuantityBelowOne[] = "จำนวนต้องตั้งแต่ 1 ขึ้นไป...";
// A quantity with a fraction: items are rented whole.
inline constexpr char kQuantityNotWhole[] = "จำนวนต้องเป็นเลขจำนวนเต็ม ตั้งแต่ 1 ขึ้นไป...";
// A quantity beyond what a line can hold.
inline constexpr char kQuantityTooLarge[] = "จำนวนต้องไม่เกิน 2,147,483,647...";
// An item code that product does not hold, scanned or corrected.
inline constexpr char kItemNotFound[] = "ไม่พบรหัสนี้... ";
// A line, new or corrected, beyond the member's quota or the stock on hand.
inline constexpr char kQuotaUsedUp[] = "หมด โควต้ายืมสินค้านี้แล้ว ";
inline constexpr char kStockShort[] = "สินค้ามีจำนวนไม่พอ ...";

class CounterState {
 public:
  // Makes the datasets as members of `form` and sets up the lists of `ui`
  // over them.
  CounterState(Ui::Rent& ui, plat::TComponent& form);

  // Today's date for lines and returns, without its time.
  plat::TDateTime Today() const;
  // Reads veltosys' VAT setting and rent_sys' heads, layouts and drawer.
  void ReadSettings();
  // The counter waiting for a member, in the mode chosen.
  void StartState();

  void ShowTotals(const CounterTotals& totals);
  // The totals of the slip being written (rental or return slip).
  void SlipTotals();
  // The totals of the member's lines in the current mode.
  void MemberTotals();
  // The totals of the lines Table1 lists; it is left at its first line.
  CounterTotals ListedTotals();
  // Table1, the lines list, reopened on `condition` with one text parameter.
  void OpenLines(const char* condition, const std::string& param_name, const std::string& value);
  void OpenMemberLines();
  // The buttons above the lists, disabled while a panel is open.
  void SetTopButtonsEnabled(bool enabled);
  void ShowMessage(const char* utf8);
  // The quantity typed into `box`, a whole number from 1 to the largest a
  // line holds; none after the message that says what is wrong, with the
  // box focused and its text selected.
  std::optional<int32_t> ReadQuantity(QLineEdit& box);
  void ShowLockMessage();
  // A save that failed: the lock message for another copy's lock, what
  // happened for any other failure.
  void ShowSaveFailure(const std::exception& error);
  // A rental line refused for a lock, changed, deleted or returned by another copy,
  // or failed (rent_line.h), said so; `lock_message` (UTF-8) in place of
  // the lock message where the window has its own.
  void ShowLineFailure(const RentResult& result, const char* lock_message = nullptr);

  Ui::Rent& ui;
  rz::TRZDatabase* d_rent;
  rz::TRZQuery* Table_Mem;
  rz::TRZQuery* Table1;
  rz::TRZQuery* Q_Sum;
  rz::TRZQuery* Query_Temp;
  rz::TRZQuery* q_view_return;
  rz::TRZQuery* q_returned;
  rz::TRZQuery* Query_Print;
  plat::TDataSource* lines_source;
  plat::TDataSource* view_return_source;
  plat::TDataSource* returned_source;
  plat::TDataSource* print_source;
  ser::TSerComm ser_comm1;

  std::function<plat::TDateTime()> today;
  SlipSink slip_sink;
  CounterSettings settings;
  CounterMode mode = CounterMode::kRent;
  std::string return_bill;  // the current return slip number
  std::string member;       // the member being served
  bool rent_number_needed = false;
  bool return_number_needed = false;
  int32_t quantity = 1;
  double discount = 0;
  int32_t rental_days = 0;  // of the item scanned last

 private:
  const char* MemberCondition() const;
};

// The counter's screens show and read code page 874 through Qt text.
namespace counter_text {

std::string Cp(const char* utf8);
QString Qt874(const std::string& text);
std::string Text874(const QLineEdit& edit);
double ReadNumber(const QLineEdit& edit);
QString NumberText(double value);
QString DateText(plat::TField& field);
// A field the counter puts the clerk in holds a proposal: what is typed
// replaces it.
void FocusAndSelect(QLineEdit& edit);

}  // namespace counter_text

}  // namespace app
