#pragma once

#include <QString>
#include <Qt>
#include <string>
#include <utility>

namespace plat::ui {

// One column of a data grid as a window lists it. Texts of the engine
// (field names, formats) are code page 874; the caption is the window's own.
struct DataGridColumn {
  explicit DataGridColumn(std::string field = {}, QString title = {}, int pixels = 0,
                          std::string format = {})
      : field_name(std::move(field)),
        caption(std::move(title)),
        width(pixels),
        display_format(std::move(format)) {}

  std::string field_name;
  // Empty: the field's DisplayLabel.
  QString caption;
  // In pixels; 0: wide enough for the field's DisplayWidth and the caption.
  int width = 0;
  // Empty: the field's own display text (see FieldDisplayText).
  std::string display_format;
  bool read_only = false;
  bool visible = true;
  Qt::Alignment title_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

}  // namespace plat::ui
