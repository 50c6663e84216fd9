#pragma once

// The money-status area of the billing windows: "แก้ไข" takes the current
// document's FG_OK into the status choice, "บันทึก" saves the choice for the
// whole group shown (bill_status_save.h) and reads the group again,
// "ยกเลิก" writes nothing. A refused save says "ขณะนี้ ไม่สามารถบันทึกข้อมูลได้ "
// and a group changed meanwhile says so; both keep the window editing.
// Enter on a status choice moves to "บันทึก".

#include <QAbstractButton>
#include <functional>

#include "app/trade/billing/bill_statements.h"
#include "engine/components/database.h"
#include "engine/sql/query.h"
#include "platform/ui/radio_group.h"

namespace app {

class BillStatusPanel {
 public:
  struct Controls {
    plat::ui::RadioGroup* status;
    QAbstractButton* edit;
    QAbstractButton* save;
    QAbstractButton* cancel;
  };
  // `table` is the header table of the group's documents in `group`, which
  // `show_group` opens again with `statement` (all borrowed). With
  // `cancel_disables_status` a cancel also disables the status choice.
  BillStatusPanel(Controls controls, rz::TRZDatabase& database, const char* table,
                  rz::TRZQuery& group, const BillStatement& statement,
                  std::function<void()> show_group, bool cancel_disables_status);

  bool Editing() const { return controls_.save->isEnabled(); }
  // After the group was opened: "แก้ไข" enabled when it has documents
  // (unless editing).
  void GroupShown();

 private:
  void Edit();
  void Save();
  void Cancel();
  void LeaveEditing();

  Controls controls_;
  rz::TRZDatabase& database_;
  const char* table_;
  rz::TRZQuery& group_;
  const BillStatement& statement_;
  std::function<void()> show_group_;
  bool cancel_disables_status_;
};

}  // namespace app
