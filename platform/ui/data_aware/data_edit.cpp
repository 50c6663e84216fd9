/*
 * Binds a line edit to one field in both directions. Link callbacks and focus changes bring the
 * record's text in through ShowField; typing goes through TextEdited, which opens the edit and
 * sets modified_. While that flag is set the typed text waits for OnUpdateData to write it, and a
 * ShowField in between discards it.
 */
#include "platform/ui/data_aware/data_edit.h"

#include "platform/data/field.h"
#include "platform/ui/data_aware/field_text.h"
#include "platform/ui/data_aware/text_limit.h"
#include "platform/ui/data_aware/user_action.h"

namespace plat::ui {

DataEdit::DataEdit(QWidget* parent) : QLineEdit(parent) {
  link_.OnDataChange = [this] { ShowField(); };
  link_.OnEditingChange = [this] { ShowField(); };
  link_.OnUpdateData = [this] {
    // Text that was not typed may be the formatted display text, which must not be stored.
    if (!modified_) return;
    Field()->SetText(ToCp874(text()));
    // Not reached when SetText throws, so the text still counts as unwritten.
    modified_ = false;
  };
  // Qt sends textEdited for user input but not for setText, so ShowField does not count as typing.
  connect(this, &QLineEdit::textEdited, this, &DataEdit::TextEdited);
  ShowField();
}

void DataEdit::SetReadOnly(bool read_only) {
  link_.SetReadOnly(read_only);
  ShowField();
}

void DataEdit::ShowField() {
  TField* field = Field();
  modified_ = false;
  setReadOnly(!link_.CanModify());
  setMaxLength(TextLimitOf(field));
  if (field == nullptr) {
    clear();
    return;
  }
  setText(ToQString(hasFocus() ? field->Text() : field->DisplayText()));
}

void DataEdit::TextEdited(const QString& text) {
  if (!link_.Editing()) {
    // Starting the edit shows the record again, over what was typed.
    const int cursor = cursorPosition();
    RunUserAction([this] { link_.Edit(); });
    if (!link_.Editing()) return ShowField();
    setText(text);
    setCursorPosition(cursor);
  }
  modified_ = true;
}

void DataEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  if (!modified_) ShowField();
}

void DataEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (modified_) {
    RunUserAction([this] { link_.UpdateRecord(); });
  } else {
    ShowField();
  }
}

}  // namespace plat::ui
