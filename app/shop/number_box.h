#pragma once

// Numbers typed into entry boxes: a text that is not one stops a save with
// a message that names the box and says what is wrong, instead of the
// save's general failure.

class QLineEdit;
class QString;

namespace app {

// An information box "ข้อมูลช่อง "<caption>" ไม่ถูกต้อง: <why>" naming `box` by its
// caption (plat::ui::CaptionOf); then the box gets the focus with its text
// selected, to be typed again.
void SayBoxIsWrong(QLineEdit& box, const QString& why);

// Whether `box` holds a number as plat::StrToFloat reads it (an empty box
// too when `empty_allowed`). When not: an information box names the box by
// its caption (plat::ui::CaptionOf) and says why (empty; not a number,
// with the hint to type it without thousands separators when it has them),
// and the box gets the focus with its text selected.
bool CheckNumberBox(QLineEdit& box, bool empty_allowed = false);

// The largest sum of money a box takes: a line's figures times its
// quantity and a slip's totals stay within what the screens and slips
// show.
inline constexpr double kMaxMoney = 999999.99;

// CheckNumberBox, and the number a sum of money: not negative and not above
// kMaxMoney; otherwise the box is named with what it may hold, as
// CheckNumberBox does.
bool CheckMoneyBox(QLineEdit& box);

// CheckNumberBox, and the number a whole one from `low` to `high` (a count
// or a code the box stands for); otherwise the box is named with what it
// may hold, as CheckNumberBox does.
bool CheckWholeNumberBox(QLineEdit& box, int low, int high);

}  // namespace app
