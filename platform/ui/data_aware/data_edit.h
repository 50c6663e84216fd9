#pragma once

#include <QLineEdit>

#include "platform/ui/data_aware/field_data_link.h"

namespace plat::ui {

// An entry field of one field of the current record. It shows the field's
// display text, and its edit text while it has the focus; a text field
// takes at most the field's Size characters (code page 874 has one byte a
// character). Typing puts the dataset into Edit when the data source allows
// (AutoEdit); otherwise, and when the field, the dataset or the control is
// read-only, the typed text is refused. The text reaches the field, as code
// page 874, when the focus leaves and before the dataset posts.
class DataEdit : public QLineEdit, public FieldBinding {
  Q_OBJECT

 public:
  explicit DataEdit(QWidget* parent = nullptr);

  bool ReadOnly() const { return link_.ReadOnly(); }
  void SetReadOnly(bool read_only);

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void ShowField();
  void TextEdited(const QString& text);

  bool modified_ = false;
};

}  // namespace plat::ui
