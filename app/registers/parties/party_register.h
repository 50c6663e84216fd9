#pragma once

// The registers of the trade parties: form TRef_Party.
// The registers of the trade parties: customers (TRef_Customer), suppliers
// (TRef_Supply) and sales staff (TRef_Sale), one window on the register
// pattern whose kind says what it keeps.

#include <memory>

#include "app/registers/parties/party_kind.h"
#include "app/registers/register_controller.h"
#include "platform/ui/child_window.h"
#include "platform/ui/main_frame.h"

namespace Ui {
class TRef_Party;
}  // namespace Ui

namespace app {

class PartySearchPanel;

// Customers and suppliers keep a fax, a payment term (one of the 16 offered)
// and a grade, and a new party gets no discount while an edit keeps the one
// stored; sales staff keep a salary and a commission rate. Cancel shows the
// last row. A party that trade documents name is not deleted.
class PartyRegister : public plat::ui::ChildWindow {
 public:
  explicit PartyRegister(PartyKind kind);
  ~PartyRegister() override;

  RegisterController& Register() { return *register_; }

 protected:
  void FormActivate() override;

 private:
  RegisterDescription Describe();
  bool TermIsOffered();

  const PartyFacts& facts_;
  bool staff_;
  std::unique_ptr<Ui::TRef_Party> form_;
  std::unique_ptr<RegisterController> register_;
  PartySearchPanel* search_ = nullptr;
};

// Open a new register window of the kind in the frame.
void OpenCustomers(plat::ui::MainFrame& frame);
void OpenSuppliers(plat::ui::MainFrame& frame);
void OpenSalesStaff(plat::ui::MainFrame& frame);

}  // namespace app
