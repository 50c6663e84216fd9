#pragma once

// The register pattern that every register window follows: a browse query
// over the register's table shown in the entry fields, and the edit states
// "normal", "add" and "edit" with their buttons.
//
//   normal: fields read-only and showing the current row; add, edit, delete,
//           close (and the register's other normal-only controls, the
//           navigator among them) enabled; save and cancel disabled.
//   add:    fields editable, starting from the register's defaults, the
//           focus in the code; the buttons the other way round.
//   edit:   fields editable, showing the row; the row's key is remembered
//           when the edit begins, so that a changed code updates that row.
//
// Every write is an SQL statement built from the register's description,
// with every value bound as a parameter (sql_statement.h). A save without a
// code, a save whose code another row has, a save the engine refuses and a
// save that changes no row all leave the window in its state with the typed
// values. A save holds the table's write lock (waiting as a clerk's save
// does, table_write_lock.h) from its code test to its write. An edit's save
// of a row that another window or copy changed or deleted since the edit
// read it is refused with why, and the stored row shown again: what the
// other one wrote is never overwritten with what this window read before.
// After a save the browse query is read again and stands on the saved
// code. While the register's usage query finds rows that use the
// current code, a delete and an edit that changes the code are refused with
// why; a delete otherwise asks first. Closing the window while adding or
// editing asks whether to drop what was typed. A move of the grid or the
// navigator that meets rows that cannot be read (a damaged page) closes the
// browse after its box, so neither shows rows of a list with rows missing;
// one that fails otherwise (another copy's lock) leaves the browse on one
// row, the fields showing it, and the next move or refresh reads again.
//
// A register window describes itself once (RegisterDescription) and owns a
// RegisterController; what the register adds comes in through the hooks.

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/shop/database/sql_statement.h"
#include "app/shop/register_messages.h"
#include "engine/components/database.h"
#include "engine/sql/query.h"
#include "platform/data/data_source.h"

class QLineEdit;

class QAbstractButton;
class QWidget;

namespace plat::ui {
class DataGrid;
class DataNavigator;
class EnterOrder;
}  // namespace plat::ui

namespace app {

enum class EditState { kNormal, kAdd, kEdit };
// "normal", "add" or "edit".
const char* EditStateText(EditState state);

// How a column's value is bound: text, a number converted from the field's
// text (plat::StrToFloat), or a whole number.
enum class ValueKind { kText, kNumber, kInteger };

// One column that the register shows in a control and writes.
struct RegisterField {
  std::string column;
  ValueKind kind = ValueKind::kText;
  // Written by an add only; an edit leaves the stored value as it is.
  bool add_only = false;
  // Where the user types it: editable only while adding or editing (a line
  // edit becomes read-only, any other control disabled). nullptr: a value
  // that is only written.
  QWidget* control = nullptr;
  // The text (code page 874) an add starts with.
  std::string add_default;
  // The text to write (code page 874). Default: the control's text.
  std::function<std::string()> read;
  // Shows a stored value, or the add default. Default: into the control's
  // text (a combo box's current text).
  std::function<void(const std::string& text)> show;
  // An add leaves the control showing what it showed (a choice list).
  bool keep_on_add = false;
};

// A text column typed into a line edit or a combo box.
RegisterField TextField(std::string column, QWidget* control);
// A number column typed into a line edit; an add starts with `add_default`.
RegisterField NumberField(std::string column, QWidget* control, std::string add_default = "0");
// A column whose written value the register computes (a fixed value, a
// copy of another field).
RegisterField WrittenValue(std::string column, ValueKind kind, std::function<std::string()> read);

// The buttons of the pattern; a register without one leaves it nullptr.
struct RegisterButtons {
  QAbstractButton* add = nullptr;
  QAbstractButton* edit = nullptr;
  QAbstractButton* remove = nullptr;
  QAbstractButton* save = nullptr;
  QAbstractButton* cancel = nullptr;
  QAbstractButton* close = nullptr;
  // Reads the browse query again (which then stands on its first row).
  QAbstractButton* refresh = nullptr;
  // Further controls usable in the normal state only (a search button).
  std::vector<QWidget*> normal_only;
};

struct RegisterDescription {
  // The window's own database alias.
  std::string alias;
  std::string table;
  // The browse query: every row of the table, in the register's order.
  std::string browse_sql;
  // The code the user types: tested against the other rows, never empty.
  std::string code_column;
  // The column by which UPDATE and DELETE address a row; empty: the code.
  std::string row_column;
  ValueKind row_kind = ValueKind::kText;
  // Every column written; the code's field among them.
  std::vector<RegisterField> fields;
  // Enter moves through these controls in order (plat::ui::EnterOrder); a
  // button at the end is pressed by Enter.
  std::vector<QWidget*> enter_order;
  // Where an edit puts the focus; nullptr: the code's control.
  QWidget* edit_focus = nullptr;
  RegisterButtons buttons;
  // Bound to the browse query. The navigator shows first, prior, next and
  // last, and is usable in the normal state only.
  plat::ui::DataGrid* grid = nullptr;
  plat::ui::DataNavigator* navigator = nullptr;
  // A statement with the parameter :pcode (the current row's code) that
  // returns rows while other tables use the row; the delete is then refused
  // with `usage_message`. Empty: every row may be deleted.
  std::string usage_sql;
  std::string usage_message;
  // Shown when an edit would change a code that the usage query finds in
  // use: the rows using it would be left naming a code nobody has.
  std::string code_change_message = kCodeInUseText;
  std::string empty_code_message = kIncompleteText;
  std::string save_failed_message = kSaveFailedText;
  // The add button stays enabled while adding or editing (and starts a new
  // add from there).
  bool add_in_every_state = false;

  // Hooks for what a register adds. after_show: the current row (or an
  // add's defaults) was shown. after_add: an add began. after_cancel: an add
  // or edit was cancelled and the current row shown again. before_save:
  // false stops the save (the hook told the user why).
  std::function<void()> after_show;
  std::function<void()> after_add;
  std::function<void()> after_cancel;
  std::function<bool()> before_save;
};

// Fills the description's buttons, grid and navigator with the controls of
// the window's form that carry the pattern's object names: "AddButton",
// "EditButton", "DeleteButton", "SaveButton", "CancelButton", "CloseButton",
// "RefreshButton", "Grid" and "Navigator" (those the form has).
void FindStandardControls(const QWidget& window, RegisterDescription& description);

class RegisterController : public QObject {
  Q_OBJECT

 public:
  // Sets the window's database component up (SetUpDatabase) and wires the
  // description's buttons, fields and browse controls. `window` is closed by
  // the close button and must outlive the controller.
  RegisterController(QWidget& window, RegisterDescription description);
  ~RegisterController() override;

  rz::TRZDatabase& Database() { return database_; }
  rz::TRZQuery& Browse() { return browse_; }
  plat::TDataSource& BrowseSource() { return browse_source_; }
  EditState State() const { return state_; }
  // The state before the last change of state (what a cancel ended).
  EditState PreviousState() const { return previous_state_; }
  const RegisterDescription& Description() const { return description_; }

  // The loading work: the browse query opened when closed, the normal state,
  // the current row shown.
  void Load();

  // The button actions (the buttons run them; engine errors of a delete
  // reach an error box).
  void Add();
  // An add that starts from the row shown: only the fields of
  // `cleared_columns` show their add defaults, the others keep their text.
  void AddCopy(const std::vector<std::string>& cleared_columns);
  void Edit();
  void Save();
  void Delete();
  void Cancel();
  // Reads the browse query again, also one closed on rows that could not
  // be read.
  void Refresh();
  // Fills the fields from the current row (or empties them when there is
  // none) and runs after_show.
  void ShowRow();
  // Leaving the code in the add state: true when another row has the typed
  // code, which is then said ("รหัสข้อมูลซ้ำ ...") and the focus put back.
  bool RejectDuplicateCode();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetState(EditState state);
  // After a move of the grid or the navigator failed: the browse stands on
  // one row, the one shown when the move lost every row, and the fields and
  // what the register shows beside them are that row's (or none).
  void StandOnOneRow();
  // No text box takes more characters than its column stores.
  void LimitTextBoxes();
  // Shows `text` in the field. A stored text longer than its box allows
  // (written by SQL or an import) is shown whole: the box takes it, so that
  // a save of another field does not store it cut (a member's code
  // changed), and widens to it as far as the window has room.
  void ShowField(const RegisterField& field, const std::string& text);
  // Begins an add in which the fields that `cleared` accepts show their add
  // defaults.
  void BeginAdd(const std::function<bool(const RegisterField&)>& cleared);
  // Whether another row than the one being edited has `code`.
  bool CodeTaken(const std::string& code);
  // The stored values of the written columns of the row being edited, as
  // text; empty when the row is gone.
  std::vector<std::string> StoredValues();
  // Says that another window or copy changed (or deleted) the row being
  // edited, and shows the stored row again (the first row, when it is gone).
  void ShowChangedElsewhere(bool gone);
  // Whether the usage query finds rows that use `code`.
  bool CodeInUse(const std::string& code);
  // Whether the save of the current state writes the field.
  bool Written(const RegisterField& field) const;
  // The values of every written field as parameters; raises when a number field's
  // text is not a number.
  std::vector<SqlParam> FieldParams() const;
  std::string CodeText() const;
  QWidget* CodeControl() const;
  void Connect(QAbstractButton* button, void (RegisterController::*action)());

  QWidget& window_;
  RegisterDescription description_;
  rz::TRZDatabase database_;
  rz::TRZQuery browse_;
  rz::TRZQuery work_;
  plat::TDataSource browse_source_;
  EditState state_ = EditState::kNormal;
  EditState previous_state_ = EditState::kNormal;
  // Each text box's own limit, which a longer stored text shown widens.
  std::map<QLineEdit*, int> box_limits_;
  // The row column's value and the code of the row being edited.
  std::string edited_row_;
  std::string edited_code_;
  // The written columns' values when the edit began (StoredValues' order).
  std::vector<std::string> edited_values_;
  bool checking_code_ = false;
  // The code of the row the fields show; empty when none.
  std::string shown_code_;
};

}  // namespace app
