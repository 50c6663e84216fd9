// The register pattern's writes: the code tests before a save (taken by
// another row, in use elsewhere), the save of an added or edited row, and
// the delete.
#include <QLineEdit>
#include <exception>

#include "app/registers/register_controller.h"
#include "app/shop/database/table_write_lock.h"
#include "app/shop/number_box.h"
#include "platform/dialogs/dialogs.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/trim.h"
#include "platform/ui/data_aware/user_action.h"

namespace app {
namespace {

// The parameter that carries a column's new value, and the one that carries
// the row's key from before the edit.
std::string NewValueParam(const std::string& column) { return "p" + column; }
// Both prefixes are needed in one statement: an update that changes the key column binds its new
// value as pcode and finds the row by the old one as pocode.
std::string OldValueParam(const std::string& column) { return "po" + column; }

// Converts control or dataset text to the type its column is compared or stored as. Text is
// handled after the switch, so a kind outside the three cases is also bound as text.
SqlParam ParamOf(const std::string& name, ValueKind kind, const std::string& text) {
  switch (kind) {
    case ValueKind::kNumber:
      return SqlParam::Number(name, plat::StrToFloat(text));
    case ValueKind::kInteger:
      return SqlParam::Integer(name, plat::StrToInt(text));
    case ValueKind::kText:
      break;
  }
  return SqlParam::Text(name, text);
}

}  // namespace

// In the edit state the row's own key is excluded. Otherwise saving row 5 with its code "A1"
// unchanged would find row 5 itself and be refused as a duplicate.
bool RegisterController::CodeTaken(const std::string& code) {
  const std::string& code_column = description_.code_column;
  std::vector<std::string> lines = {" select " + code_column + " from " + description_.table,
                                    " where " + code_column + " =:pcheck "};
  std::vector<SqlParam> params = {SqlParam::Text("pcheck", code)};
  if (state_ == EditState::kEdit) {
    const std::string& row_column = description_.row_column;
    lines.push_back(" and " + row_column + " <> :" + OldValueParam(row_column));
    params.push_back(ParamOf(OldValueParam(row_column), description_.row_kind, edited_row_));
  }
  return StatementHasRows(work_, lines, params);
}

// Gives an early answer while a row is being added; Save repeats the test under the table lock,
// which is the one that counts.
bool RegisterController::RejectDuplicateCode() {
  if (state_ != EditState::kAdd || checking_code_) return false;
  const std::string code = CodeText();
  if (plat::Trim(code).empty()) return false;
  // The message box and the focus change below can lead back into this method, and the flag makes
  // such a nested call return at once.
  checking_code_ = true;
  bool taken = false;
  // If the query fails, taken keeps its initial false and the clerk can go on typing.
  plat::ui::RunUserAction([&] { taken = CodeTaken(code); });
  if (taken) {
    plat::ShowInformation(kDuplicateCodeText);
    if (QWidget* control = CodeControl()) control->setFocus();
  }
  checking_code_ = false;
  return taken;
}

// A register without usage_sql treats no code as in use. Where it is given, the statement must
// name its parameter pcode.
bool RegisterController::CodeInUse(const std::string& code) {
  return !description_.usage_sql.empty() &&
         StatementHasRows(work_, {description_.usage_sql}, {SqlParam::Text("pcode", code)});
}

// Reads the row as it now stands, in the order of the written fields, so that Save can compare it
// with edited_values_ item by item. An empty result means the row is gone.
std::vector<std::string> RegisterController::StoredValues() {
  std::string columns;
  for (const RegisterField& field : description_.fields) {
    if (Written(field)) columns += (columns.empty() ? "" : ",") + field.column;
  }
  const std::string& row_column = description_.row_column;
  OpenStatement(work_,
                {" select " + columns + " from " + description_.table,
                 " where " + row_column + " =:" + OldValueParam(row_column)},
                {ParamOf(OldValueParam(row_column), description_.row_kind, edited_row_)});
  std::vector<std::string> values;
  if (!work_.IsEmpty()) {
    for (int32_t i = 0; i < work_.FieldCount(); ++i) values.push_back(work_.Fields()[i]->AsString());
  }
  work_.Close();
  return values;
}

// Drops the edit and reloads the list. The old code is looked for only if the row still exists;
// the typed values are not kept.
void RegisterController::ShowChangedElsewhere(bool gone) {
  plat::ShowInformation(gone ? kDeletedElsewhereText : kChangedElsewhereText);
  SetState(EditState::kNormal);
  browse_.Close();
  browse_.Open();
  if (!gone) RefreshAndLocate(browse_, description_.code_column, edited_code_);
  ShowRow();
}

// Add-only fields go into an insert but are left out of updates and of the comparison in
// StoredValues.
bool RegisterController::Written(const RegisterField& field) const {
  return state_ == EditState::kAdd || !field.add_only;
}

// Skips fields by the same Written test as the column lists in Save, so each placeholder there has
// a parameter here.
std::vector<SqlParam> RegisterController::FieldParams() const {
  std::vector<SqlParam> params;
  for (const RegisterField& field : description_.fields) {
    if (!Written(field)) continue;
    params.push_back(ParamOf(NewValueParam(field.column), field.kind, field.read()));
  }
  return params;
}

void RegisterController::Save() {
  if (state_ == EditState::kNormal) return;
  const std::string code = CodeText();
  if (plat::Trim(code).empty()) {
    plat::ShowInformation(description_.empty_code_message);
    if (QWidget* control = CodeControl()) control->setFocus();
    return;
  }
  // The code was copied before this hook runs, while FieldParams reads the controls after it. A
  // hook may therefore adjust other fields, but not the code.
  if (description_.before_save && !description_.before_save()) return;
  for (const RegisterField& field : description_.fields) {
    auto* box = qobject_cast<QLineEdit*>(field.control);
    if (box != nullptr && field.kind != ValueKind::kText && Written(field) &&
        !CheckNumberBox(*box)) {
      return;
    }
  }
  // The old code is tested, not the new one: changing "A1" to "B1" would leave rows elsewhere
  // pointing at "A1".
  if (state_ == EditState::kEdit && code != edited_code_ && CodeInUse(edited_code_)) {
    plat::ShowInformation(description_.code_change_message);
    if (QWidget* control = CodeControl()) control->setFocus();
    return;
  }

  // Results are only noted inside the try block, so the lock object has gone out of scope before a
  // message box waits for the clerk.
  bool duplicate = false;
  bool written = false;
  bool changed = false;
  std::vector<std::string> stored;
  try {
    std::vector<SqlParam> params = FieldParams();
    const TableWriteLock lock(database_, description_.table.c_str(), kInteractiveSave);
    if (!lock.Held()) throw plat::Exception("Table is locked: " + description_.table);
    // Read after the lock is held, so the comparison, the duplicate test and the write see the
    // same row.
    if (state_ == EditState::kEdit) stored = StoredValues();
    changed = state_ == EditState::kEdit && stored != edited_values_;
    duplicate = !changed && CodeTaken(code);
    if (!changed && !duplicate) {
      std::string columns;
      std::string values;
      std::string assignments;
      for (const RegisterField& field : description_.fields) {
        if (!Written(field)) continue;
        // Taken before columns grows, so one separator serves all three lists: "code,name",
        // ":pcode,:pname" and "code=:pcode,name=:pname".
        const std::string separator = columns.empty() ? "" : ",";
        columns += separator + field.column;
        values += separator + ":" + NewValueParam(field.column);
        assignments += separator + field.column + "=:" + NewValueParam(field.column);
      }
      std::vector<std::string> lines;
      if (state_ == EditState::kAdd) {
        lines = {" insert into " + description_.table, " (" + columns + ") ", " values ",
                 " (" + values + ") "};
      } else {
        const std::string& row_column = description_.row_column;
        lines = {" update " + description_.table, " set ", " " + assignments + " ",
                 " where " + row_column + " =:" + OldValueParam(row_column)};
        params.push_back(ParamOf(OldValueParam(row_column), description_.row_kind, edited_row_));
      }
      // A statement that touches no row counts as a failed save, just like an exception.
      written = ExecStatement(work_, lines, params) > 0;
    }
  } catch (const std::exception&) {
    written = false;
  }
  if (changed) return ShowChangedElsewhere(stored.empty());
  if (duplicate) {
    plat::ShowInformation(kDuplicateCodeText);
    if (QWidget* control = CodeControl()) control->setFocus();
    return;
  }
  if (!written) {
    plat::ShowInformation(description_.save_failed_message);
    return;
  }
  SetState(EditState::kNormal);
  if (!browse_.Active()) browse_.Open();
  RefreshAndLocate(browse_, description_.code_column, code);
  ShowRow();
}

// The row is deleted by its key, while the code serves only for the usage test, which comes first
// so that no question is asked about a row that must stay.
void RegisterController::Delete() {
  if (!browse_.Active() || browse_.IsEmpty()) return;
  const std::string code = browse_.FieldByName(description_.code_column)->AsString();
  const std::string& row_column = description_.row_column;
  const std::string row = browse_.FieldByName(row_column)->AsString();
  if (CodeInUse(code)) {
    plat::ShowInformation(description_.usage_message);
    return;
  }
  if (!plat::AskYesNo(kDeleteQuestionText)) return;
  ExecStatement(work_,
                {" delete from " + description_.table,
                 " where " + row_column + " =:" + OldValueParam(row_column)},
                {ParamOf(OldValueParam(row_column), description_.row_kind, row)});
  browse_.Refresh();
  browse_.Last();
}

}  // namespace app
