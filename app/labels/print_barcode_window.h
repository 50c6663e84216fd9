#pragma once

// The label printing window: form Tprint_barcode.
// The label printing window: one item's code as barcode labels on a sticker
// sheet. The user picks the item from the list of `product`, sets the print
// options and the positions of a sheet, and a print button hands the choices
// over in the label values (app_values.h) and previews the sheet.

#include <QString>
#include <memory>

#include "app/labels/label_sheet.h"
#include "engine/components/database.h"
#include "engine/sql/query.h"
#include "platform/data/data_source.h"
#include "platform/ui/child_window.h"

namespace Ui {
class Tprint_barcode;
}

namespace plat::ui {
class MainFrame;
}

namespace app {

class Tprint_barcode : public plat::ui::ChildWindow {
  Q_OBJECT

 public:
  // FormCreate: at the frame's top left, fixed in size, its database set up.
  explicit Tprint_barcode(QWidget* parent = nullptr);
  ~Tprint_barcode() override;

 protected:
  // Once: every position ticked, the list opened, the first item taken.
  void FormActivate() override;
  void FormClose() override;
  // Enter in the search box and leaving the code field.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void RadioGroup6Click();
  void Edit5KeyPress();
  void DBGrid1CellClick();
  void Edit1Exit();
  // Checks the code's length for the sheet's symbology (a message and
  // nothing else when it does not fit), writes the label values and
  // previews the sheet. `page` names the page whose `positions` check boxes
  // give the flags.
  void PrintLabels(const LabelSheetForm& form, bool ean13, const QString& page, int positions);

  bool SearchByCode() const;
  // Opens the list in the search choice's order on a freshly set-up
  // database and takes its first row.
  void OpenList();
  // The code and name fields take the current row.
  void TakeCurrentRow();
  // The current row into the fields, the code into both previews and, with
  // the automatic 13th digit, the completed code back into the code field.
  void ShowCurrentItem();
  void CompleteCodeField();

  std::unique_ptr<Ui::Tprint_barcode> ui_;
  rz::TRZDatabase Database1;
  rz::TRZQuery Query1;
  plat::TDataSource DataSource1;
};

// Opens a further label printing window in the frame.
void OpenPrintBarcode(plat::ui::MainFrame& frame);

}  // namespace app
