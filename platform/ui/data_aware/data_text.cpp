/*
 * Keeps a label's text equal to the display text of its bound field, set again at each data
 * change.
 */
#include "platform/ui/data_aware/data_text.h"

#include "platform/ui/data_aware/field_text.h"

namespace plat::ui {

DataText::DataText(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  link_.OnDataChange = [this] { ShowField(); };
}

void DataText::ShowField() {
  TField* field = Field();
  setText(field != nullptr ? FieldDisplayText(*field) : QString());
}

}  // namespace plat::ui
