#pragma once

#include <QLabel>

#include "platform/ui/data_aware/field_data_link.h"

namespace plat::ui {

// A label that shows one field of the current record as its display text
// (empty without a field), as plain text.
class DataText : public QLabel, public FieldBinding {
  Q_OBJECT

 public:
  explicit DataText(QWidget* parent = nullptr);

 private:
  void ShowField();
};

}  // namespace plat::ui
