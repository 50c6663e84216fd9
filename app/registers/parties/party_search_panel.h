#pragma once

// A party register's search panel: form TRef_Party.
// The search panel of a party register: a grid of the register's rows
// (code and name) and a typed code, found without regard to case, or the
// beginning of a name, found as typed. The register then stands on the first
// row found, in code order; a text that finds nothing leaves it where it is.

#include <QObject>

#include "app/registers/parties/party_kind.h"
#include "app/registers/register_controller.h"

namespace Ui {
class TRef_Party;
}  // namespace Ui

namespace app {

class PartySearchPanel : public QObject {
  Q_OBJECT

 public:
  // The panel's controls lie on `form`; its grid is the register's.
  PartySearchPanel(Ui::TRef_Party& form, RegisterController& parties, const PartyFacts& facts);

  // Shows the panel choosing the search by name, the search text empty.
  void Open();

 private:
  bool ByCode() const;
  // The prompt follows the choice; the cursor goes to the search text.
  void Choose();
  // Enter in the search text or OK: moves the register, hides the panel.
  void Find();
  // A click in the grid: the row's code or name, by the choice, into the text.
  void TakeRow();

  Ui::TRef_Party& form_;
  RegisterController& parties_;
  const PartyFacts& facts_;
};

}  // namespace app
