/*
 * Runs a register window from its description: the browse query's current row goes through
 * browse_source_ into the entry fields, and the buttons switch between a normal, an add and an
 * edit state. A row change reported by the source is shown in the normal state only, so it cannot
 * overwrite what is being typed. Load has to open the query before the text boxes get their
 * limits, which come from its columns. Edit keeps the row's key, code and values from before any
 * typing, and shown_code_ remembers the row on display so that a failed move can return to it.
 */
#include "app/registers/register_controller.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "app/shop/database/database_setup.h"
#include "app/shop/number_box.h"
#include "app/shop/unread_figures.h"
#include "platform/dialogs/dialogs.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/trim.h"
#include "platform/ui/data_aware/data_grid.h"
#include "platform/ui/data_aware/data_navigator.h"
#include "platform/ui/data_aware/text_limit.h"
#include "platform/ui/data_aware/user_action.h"
#include "platform/ui/enter_order.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/text_fit.h"

namespace app {
namespace {

using plat::ui::ToCp874;
using plat::ui::ToQString;

// A null control or one of another kind gives an empty text, so a field without a control needs a
// read function of its own to write anything else.
QString ControlText(const QWidget* control) {
  if (const auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
  if (const auto* combo = qobject_cast<const QComboBox*>(control)) return combo->currentText();
  if (const auto* label = qobject_cast<const QLabel*>(control)) return label->text();
  return {};
}

void SetControlText(QWidget* control, const QString& text) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setText(text);
    // setText leaves the cursor at the end; moving it to the start shows the beginning of a text
    // wider than the box.
    edit->setCursorPosition(0);
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    if (combo->isEditable()) {
      combo->setCurrentText(text);
    } else {
      // findText gives -1 for a text that is not in the list, which leaves the combo box with no
      // choice rather than a wrong one.
      combo->setCurrentIndex(combo->findText(text));
    }
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(text);
  }
}

// A read-only line edit still lets its text be selected and copied, which a disabled one would
// not. A combo box is disabled even when it can be typed into.
void SetEditable(QWidget* control, bool editable) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setReadOnly(!editable);
  } else {
    control->setEnabled(editable);
  }
}

// The line edit of a text field; nullptr for any other.
QLineEdit* TextBox(const RegisterField& field) {
  // Number fields get no box here, so neither LimitTextBoxes nor the widening in ShowField applies
  // to them. A combo box that cannot be typed into has no line edit and gives nullptr as well.
  if (field.kind != ValueKind::kText) return nullptr;
  if (auto* combo = qobject_cast<QComboBox*>(field.control)) return combo->lineEdit();
  return qobject_cast<QLineEdit*>(field.control);
}

void SetEnabled(QWidget* control, bool enabled) {
  if (control != nullptr) control->setEnabled(enabled);
}

}  // namespace

const char* EditStateText(EditState state) {
  switch (state) {
    case EditState::kAdd:
      return "add";
    case EditState::kEdit:
      return "edit";
    case EditState::kNormal:
      break;
  }
  return "normal";
}

RegisterField TextField(std::string column, QWidget* control) {
  RegisterField field;
  field.column = std::move(column);
  field.control = control;
  return field;
}

RegisterField NumberField(std::string column, QWidget* control, std::string add_default) {
  RegisterField field = TextField(std::move(column), control);
  field.kind = ValueKind::kNumber;
  field.add_default = std::move(add_default);
  return field;
}

// With no control and no show function, the field is passed over by SetState, ShowRow and
// BeginAdd; only its read function matters.
RegisterField WrittenValue(std::string column, ValueKind kind, std::function<std::string()> read) {
  RegisterField field;
  field.column = std::move(column);
  field.kind = kind;
  field.read = std::move(read);
  return field;
}

// Each of these members is overwritten, with nullptr where the form has no such control, so a
// register's own choices must be set after this call. normal_only is left alone.
void FindStandardControls(const QWidget& window, RegisterDescription& description) {
  const auto button = [&window](const char* name) {
    return window.findChild<QAbstractButton*>(name);
  };
  RegisterButtons& buttons = description.buttons;
  buttons.add = button("AddButton");
  buttons.edit = button("EditButton");
  buttons.remove = button("DeleteButton");
  buttons.save = button("SaveButton");
  buttons.cancel = button("CancelButton");
  buttons.close = button("CloseButton");
  buttons.refresh = button("RefreshButton");
  description.grid = window.findChild<plat::ui::DataGrid*>("Grid");
  description.navigator = window.findChild<plat::ui::DataNavigator*>("Navigator");
}

RegisterController::RegisterController(QWidget& window, RegisterDescription description)
    : window_(window), description_(std::move(description)) {
  // From here on row_column is never empty unless the code column is, so later code can use it
  // without a test.
  if (description_.row_column.empty()) description_.row_column = description_.code_column;
  for (RegisterField& field : description_.fields) {
    QWidget* control = field.control;
    // The lambdas capture the control's pointer, not the field, and a read or show function given
    // by the register is kept.
    if (!field.read) field.read = [control] { return ToCp874(ControlText(control)); };
    if (!field.show && control != nullptr) {
      field.show = [control](const std::string& text) { SetControlText(control, ToQString(text)); };
    }
  }

  DeclareDatabase(database_, description_.alias);
  SetUpDatabase(database_);
  browse_.SetDatabaseName(description_.alias);
  browse_.SetSQL(description_.browse_sql);
  // A live result reads the rows in place, where a copied one would copy
  // every row before the first shows; nothing is edited through it (changes
  // go through statements of their own).
  browse_.SetRequestLive(true);
  work_.SetDatabaseName(description_.alias);
  browse_source_.SetDataSet(&browse_);
  browse_source_.OnDataChange = [this](plat::TDataSource*, plat::TField* field) {
    // A null field means that the row as a whole changed, not one value in it.
    if (field == nullptr && state_ == EditState::kNormal) ShowRow();
  };
  const plat::ui::FailureHandler move_failed = [this, close = CloseOnUnreadRows(browse_)](
                                                    const std::exception& error) {
    // The handler that may close the browse goes first, because StandOnOneRow decides by whether
    // the browse is still open.
    close(error);
    StandOnOneRow();
  };
  if (description_.grid != nullptr) {
    description_.grid->SetDataSource(&browse_source_);
    description_.grid->OnMoveFailed = move_failed;
  }
  if (plat::ui::DataNavigator* navigator = description_.navigator) {
    using plat::ui::NavigateButton;
    navigator->SetDataSource(&browse_source_);
    navigator->OnActionFailed = move_failed;
    navigator->SetVisibleButtons({NavigateButton::kFirst, NavigateButton::kPrior,
                                  NavigateButton::kNext, NavigateButton::kLast});
  }

  const RegisterButtons& buttons = description_.buttons;
  Connect(buttons.add, &RegisterController::Add);
  Connect(buttons.edit, &RegisterController::Edit);
  Connect(buttons.remove, &RegisterController::Delete);
  Connect(buttons.save, &RegisterController::Save);
  Connect(buttons.cancel, &RegisterController::Cancel);
  Connect(buttons.refresh, &RegisterController::Refresh);
  if (buttons.close != nullptr) {
    connect(buttons.close, &QAbstractButton::clicked, &window_, &QWidget::close);
  }
  if (!description_.enter_order.empty()) {
    new plat::ui::EnterOrder(window_, description_.enter_order);
  }
  // The code's control is watched for losing the focus, the window for being closed; eventFilter
  // tells them apart by the watched object.
  if (QWidget* code = CodeControl()) code->installEventFilter(this);
  window_.installEventFilter(this);
  SetState(EditState::kNormal);
}

RegisterController::~RegisterController() {
  // Cleared first, so that closing the browse cannot call ShowRow and the hooks while the window
  // is being torn down. The queries then close before the database they use.
  browse_source_.OnDataChange = nullptr;
  work_.Close();
  browse_.Close();
  database_.Close();
}

// The action runs inside RunUserAction, which handles what it throws; an exception must not pass
// through Qt's signal delivery.
void RegisterController::Connect(QAbstractButton* button, void (RegisterController::*action)()) {
  if (button == nullptr) return;
  connect(button, &QAbstractButton::clicked, this,
          [this, action] { plat::ui::RunUserAction([this, action] { (this->*action)(); }); });
}

// The order matters: the columns exist once the query is open, and ShowRow needs the limits to
// show an overlong text whole. A browse already open is not read again.
void RegisterController::Load() {
  if (!browse_.Active()) browse_.Open();
  LimitTextBoxes();
  SetState(EditState::kNormal);
  ShowRow();
}

void RegisterController::Refresh() {
  // One closed on rows that could not be read is read anew.
  if (browse_.Active()) {
    browse_.Refresh();
  } else {
    Load();
  }
}

void RegisterController::LimitTextBoxes() {
  for (const RegisterField& field : description_.fields) {
    QLineEdit* box = TextBox(field);
    // A box is measured once. ShowField may have raised its maxLength since, and a second reading
    // would take that for the box's own limit.
    if (box == nullptr || box_limits_.contains(box)) continue;
    // The tighter limit wins: a box made for 30 characters over a column of 20 takes 20.
    const int limit =
        std::min(box->maxLength(), plat::ui::TextLimitOf(browse_.FindField(field.column)));
    box_limits_[box] = limit;
    box->setMaxLength(limit);
  }
}

void RegisterController::ShowField(const RegisterField& field, const std::string& text) {
  // LimitTextBoxes never stores a null box, so a field without a text box is not found here and
  // goes straight to show.
  if (const auto limit = box_limits_.find(TextBox(field)); limit != box_limits_.end()) {
    QLineEdit& box = *limit->first;
    const QString shown = ToQString(text);
    // Must come before show, as setText cuts at maxLength. With a limit of 20, a stored text of 26
    // raises it to 26, and the next row's text of 8 brings it back to 20.
    box.setMaxLength(std::max(limit->second, static_cast<int>(shown.size())));
    plat::ui::WidenToText(*field.control, box, shown.size() > limit->second ? shown : QString());
  }
  field.show(text);
}

// Changes what can be used, not what is shown, so callers show the row or the defaults themselves.
// Setting the same state twice makes previous_state_ equal to it, which loses the state before.
void RegisterController::SetState(EditState state) {
  previous_state_ = state_;
  state_ = state;
  const bool normal = state == EditState::kNormal;
  for (const RegisterField& field : description_.fields) {
    if (field.control != nullptr) SetEditable(field.control, !normal);
  }
  const RegisterButtons& buttons = description_.buttons;
  SetEnabled(buttons.add, normal || description_.add_in_every_state);
  for (QWidget* control :
       {static_cast<QWidget*>(buttons.edit), static_cast<QWidget*>(buttons.remove),
        static_cast<QWidget*>(buttons.close), static_cast<QWidget*>(buttons.refresh),
        static_cast<QWidget*>(description_.navigator)}) {
    SetEnabled(control, normal);
  }
  for (QWidget* control : buttons.normal_only) SetEnabled(control, normal);
  SetEnabled(buttons.save, !normal);
  SetEnabled(buttons.cancel, !normal);
}

// Runs after a failed move, when the browse may be closed, empty or on another row than the fields
// show.
void RegisterController::StandOnOneRow() {
  // The failure was told: what is read again here fails, if at all, quietly.
  const auto quietly = [](const std::function<void()>& read) {
    try {
      read();
    } catch (const std::exception&) {
    }
  };
  if (browse_.Active() && browse_.IsEmpty()) {
    // A read that failed after the list let go of its rows (a refresh) left
    // it on none: back to the row shown, or to no list.
    const std::string shown = shown_code_;  // the reads show rows on the way
    quietly([this, &shown] { RefreshAndLocate(browse_, description_.code_column, shown); });
    if (browse_.IsEmpty()) browse_.Close();
  }
  // A closed browse is tested first because it has no current row to read the code from. ShowRow
  // then empties the fields; when the code is unchanged they are left as they are.
  const bool moved = !browse_.Active() ||
                     browse_.FieldByName(description_.code_column)->AsString() != shown_code_;
  // A row reached before a read after it failed is shown whole, with what
  // the register reads beside it, or none of that.
  if (moved) quietly([this] { ShowRow(); });
}

void RegisterController::ShowRow() {
  const bool has_row = browse_.Active() && !browse_.IsEmpty();
  // Set before the fields are filled, so it names the new row even if a hook fails afterwards.
  shown_code_ = has_row ? browse_.FieldByName(description_.code_column)->AsString() : std::string();
  for (const RegisterField& field : description_.fields) {
    if (!field.show) continue;
    // Nothing to show: a choice list keeps its choice for the next add.
    if (!has_row && field.keep_on_add) continue;
    // A field whose column the browse query does not return is shown empty instead of raising.
    plat::TField* stored = has_row ? browse_.FindField(field.column) : nullptr;
    ShowField(field, stored != nullptr ? stored->AsString() : std::string());
  }
  if (description_.after_show) description_.after_show();
}

QWidget* RegisterController::CodeControl() const {
  for (const RegisterField& field : description_.fields) {
    if (field.column == description_.code_column) return field.control;
  }
  return nullptr;
}

// Goes through the field's read function, so a register that computes its code is tested on the
// computed value, which may differ from the control's text.
std::string RegisterController::CodeText() const {
  for (const RegisterField& field : description_.fields) {
    if (field.column == description_.code_column) return field.read();
  }
  return {};
}

void RegisterController::Add() {
  BeginAdd([](const RegisterField& field) { return !field.keep_on_add; });
}

// Only the list decides here: a named column is reset even if its field has keep_on_add set.
// BeginAdd is done with the lambda before it returns, so the reference to the list stays valid.
void RegisterController::AddCopy(const std::vector<std::string>& cleared_columns) {
  BeginAdd([&cleared_columns](const RegisterField& field) {
    return std::find(cleared_columns.begin(), cleared_columns.end(), field.column) !=
           cleared_columns.end();
  });
}

// The state changes first, because Qt gives no focus to a disabled control and a row change must
// no longer refill the fields. The focus is set last, after the hooks, so it ends in the code
// whatever they did.
void RegisterController::BeginAdd(const std::function<bool(const RegisterField&)>& cleared) {
  SetState(EditState::kAdd);
  for (const RegisterField& field : description_.fields) {
    if (field.show && cleared(field)) ShowField(field, field.add_default);
  }
  if (description_.after_show) description_.after_show();
  if (description_.after_add) description_.after_add();
  if (QWidget* code = CodeControl()) code->setFocus();
}

void RegisterController::Edit() {
  if (!browse_.Active() || browse_.IsEmpty()) return;
  // Taken from the stored row, not from the controls: if the user changes code A1 to A2, the row
  // must still be found under A1.
  edited_row_ = browse_.FieldByName(description_.row_column)->AsString();
  edited_code_ = browse_.FieldByName(description_.code_column)->AsString();
  // What the window shows: a save over a row stored otherwise by then
  // would undo another's change.
  edited_values_.clear();
  for (const RegisterField& field : description_.fields) {
    if (!Written(field)) continue;
    plat::TField* shown = browse_.FindField(field.column);
    // A written column that the browse query lacks is remembered as an empty text, which keeps the
    // list in step with the written fields.
    edited_values_.push_back(shown != nullptr ? shown->AsString() : std::string());
  }
  SetState(EditState::kEdit);
  // The focus follows SetState, since a combo box is still disabled before it.
  QWidget* focus = description_.edit_focus != nullptr ? description_.edit_focus : CodeControl();
  if (focus != nullptr) focus->setFocus();
}

// The browse still stands on its row, so showing it again drops the typed text. PreviousState
// still tells after_cancel whether an add or an edit ended.
void RegisterController::Cancel() {
  SetState(EditState::kNormal);
  ShowRow();
  if (description_.after_cancel) description_.after_cancel();
}

bool RegisterController::eventFilter(QObject* watched, QEvent* event) {
  // The frame's close button is there in every state; the window's own
  // close button is not while adding or editing.
  if (event->type() == QEvent::Close && watched == &window_ && state_ != EditState::kNormal &&
      !plat::AskYesNo(kCloseUnsavedText)) {
    // Both are needed: ignore tells Qt that the window stays open, and returning true keeps the
    // event from the window's own handler.
    event->ignore();
    return true;
  }
  if (event->type() == QEvent::FocusOut && watched == CodeControl()) {
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    // Qt has already moved its focus widget when FocusOut arrives, so this is the control being
    // entered, or nullptr when there is none.
    const QWidget* next = QApplication::focusWidget();
    // A box or a menu taking the focus is no leaving; save tests the code
    // itself and cancel drops it.
    const bool leaving = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
                         next != description_.buttons.save && next != description_.buttons.cancel;
    // The result is not needed here, and the event still goes on to the control, which has to
    // finish losing the focus.
    if (leaving) RejectDuplicateCode();
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace app
