#pragma once

// The money status of a whole bill group, written in one transaction. The
// window saves what it shows; the save reads the group again inside its
// transaction, with the header table's write lock held so that no other
// copy writes between that reading and the commit, and writes only when
// the group still holds exactly the documents shown, each with the status
// and amount shown. A document another copy saved (or added to or moved
// out of the group) meanwhile is so never re-marked unseen.

#include <cstdint>
#include <string>
#include <vector>

#include "app/shop/database/table_write_lock.h"
#include "app/trade/billing/bill_statements.h"
#include "engine/components/database.h"
#include "platform/data/dataset.h"

namespace app {

// A document of a group as the window shows it.
struct ShownBillDocument {
  std::string inv_no;
  int32_t fg_ok = 0;
  double sum_total = 0;

  bool operator==(const ShownBillDocument&) const = default;
};

// The documents of an open group dataset (INV_NO, FG_OK, SUM_TOTAL), its
// position kept.
std::vector<ShownBillDocument> ShownBillDocuments(plat::TDataSet& group);

// What the windows say when a save found the group changed (UTF-8).
inline constexpr char kGroupChangedMessage[] =
    "เอกสารในกลุ่มนี้ถูกแก้ไขโดยผู้ใช้อื่น ข้อมูลยังไม่ถูกบันทึก ตรวจสอบแล้วบันทึกอีกครั้ง";

enum class GroupSaveResult { kSaved, kGroupChanged };

// Sets FG_OK to `status` on each document of `shown` in `table` ("invoice"
// or "order0"), after reading `group` again: kGroupChanged, with nothing
// written, when it no longer gives `shown`. Raises after rolling back when
// the lock cannot be had within `lock_patience` or a statement or the commit
// fails; nothing of the group has then changed.
GroupSaveResult SaveGroupStatus(rz::TRZDatabase& database, const char* table,
                                const BillStatement& group,
                                const std::vector<ShownBillDocument>& shown, int32_t status,
                                const LockPatience& lock_patience = kInteractiveSave);

}  // namespace app
