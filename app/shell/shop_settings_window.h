#pragma once

// The shop settings window: form TRef_rent_sys.
// The shop settings window: the one row of veltosys (the shop's identity,
// the trade documents' print options), of rent_sys (the counter's
// options, the document number heads, the cash drawer) and of scale (the
// quantity thresholds of the sale prices' breaks), read through table
// components and saved by one statement each.
//
// A save writes the rows in one transaction, so a failure of any statement
// leaves them all as they were; it never touches the stored e-mail. The
// cash drawer's port is chosen while editing and saved with the rest.

#include <memory>
#include <string>
#include <vector>

#include "platform/data/component.h"
#include "platform/ui/child_window.h"

class QLineEdit;

namespace plat::ui {
class MainFrame;
class RadioGroup;
}  // namespace plat::ui
namespace rz {
class TRZDatabase;
class TRZQuery;
class TRZTable;
}  // namespace rz
namespace Ui {
class Ref_rent_sys;
}

namespace app {

class TRef_rent_sys : public plat::ui::ChildWindow {
  Q_OBJECT

 public:
  explicit TRef_rent_sys(QWidget* parent = nullptr);
  ~TRef_rent_sys() override;

 protected:
  void FormActivate() override;
  void FormClose() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class State { kNormal, kEdit };

  void EditClick();
  void SaveClick();
  void CancelClick();
  void RefreshClick();
  // Each choice selects the item its stored text numbers (the first for an
  // empty text); a text that is not a number raises, leaving the choices
  // after it as they were.
  void LoadChoices();
  // The entry fields in their Enter order, with the column each shows and
  // saves.
  struct TextField {
    QLineEdit* edit;
    rz::TRZTable* table;
    const char* column;
  };
  std::vector<TextField> TextFields() const;
  // The price-break thresholds, after the text fields in the Enter order.
  struct NumberField {
    QLineEdit* edit;
    const char* column;
  };
  std::vector<NumberField> ScaleFields() const;
  // The texts of both rows into the entry fields.
  void ShowRows();
  // The buttons of browsing (true) or of editing.
  void SetBrowseButtons(bool browsing);
  void SetFieldsReadOnly(bool read_only);
  // The three statements in one transaction; raises, with nothing changed,
  // when any fails.
  void WriteRows();
  // The chosen item's position as text; where the stored text selects no
  // item (a value this window does not offer), that text unchanged.
  std::string Chosen(const plat::ui::RadioGroup& group, rz::TRZTable& table,
                     const char* column) const;

  std::unique_ptr<Ui::Ref_rent_sys> ui_;
  // Owns the non-visual components, as the form's resource does.
  plat::TComponent form_;
  rz::TRZDatabase* d_sys_;
  rz::TRZTable* rent_sys_;
  rz::TRZTable* veltosys_;
  rz::TRZTable* scale_;
  rz::TRZQuery* query_;
  State state_ = State::kNormal;
  std::string key_;  // veltosys.OF_NO of the row being edited
};

// Opens the settings window " ข้อมูลระบบ" in the frame.
void OpenShopSettings(plat::ui::MainFrame& frame);

}  // namespace app
