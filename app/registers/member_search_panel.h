#pragma once

// The member register's search panel: form TRef_Cust.
// The member register's search panel: a list of the members by code or by
// name, searched by a typed code (without regard to case) or the beginning
// of a name, from which "กลับ" moves the register to the chosen member.

#include <QObject>

#include "app/registers/register_controller.h"
#include "engine/sql/query.h"
#include "platform/data/data_source.h"

namespace Ui {
class TRef_Cust;
}  // namespace Ui

namespace app {

class MemberSearchPanel : public QObject {
  Q_OBJECT

 public:
  // The panel's controls lie on `form`; the list reads through the
  // register's database.
  MemberSearchPanel(Ui::TRef_Cust& form, RegisterController& members);
  ~MemberSearchPanel() override;

  // Shows the panel choosing the search by name, the search text empty.
  void Open();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool ByCode() const;
  // Reads the list again in the order of the choice.
  void Reload();
  // Enter in the search text.
  void Search();
  // The list's current member's code or name, by the choice, into the text.
  void TakeListRow();
  // Moves the register to the list's current member and hides the panel.
  void Back();

  Ui::TRef_Cust& form_;
  RegisterController& members_;
  rz::TRZQuery list_;
  plat::TDataSource list_source_;
};

}  // namespace app
