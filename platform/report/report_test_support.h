#pragma once

// For the tests of this folder: the application object the fonts need, a
// dataset of rows kept in memory, and readers of the page model.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/testing_array_dataset.h"
#include "platform/data/variant_convert.h"
#include "platform/report/page_model.h"
#include "platform/text/code_page_874.h"

namespace plat::report::testing {

// Keeps a picture of a page or window as <name> in the folder that
// RZ_REPORT_SHOTS names, for a person to look at; nothing when it is unset.
inline void SaveShot(const QImage& image, const QString& name) {
  const QString folder = qEnvironmentVariable("RZ_REPORT_SHOTS");
  if (!folder.isEmpty()) image.save(QDir(folder).filePath(name));
}

inline void EnsureApplication() {
  static int argc = 1;
  static char name[] = "plat_report_test";
  static char* argv[] = {name, nullptr};
  static QApplication* application =
      QApplication::instance() ? nullptr : new QApplication(argc, argv);
  (void)application;
}

struct Column {
  std::string name;
  TFieldType type;
  int32_t size = 0;
};

// An open dataset with `columns` and `rows` (values in column order).
inline std::unique_ptr<plat::testing::ArrayDataSet> MakeDataSet(
    const std::vector<Column>& columns, const std::vector<std::vector<Variant>>& rows) {
  auto data = std::make_unique<plat::testing::ArrayDataSet>();
  for (const Column& column : columns) data->FieldDefs().Add(column.name, column.type, column.size);
  data->Open();
  for (const auto& row : rows) data->AppendRecord(row);
  data->First();
  return data;
}

// Thai written in the source (UTF-8) as engine text (code page 874).
inline std::string Cp874(const QString& text) { return Utf16ToCp874(text.toStdU16String()); }

// The items of a page that the layout's element `name` placed.
inline std::vector<const PlacedItem*> ItemsNamed(const Page& page, const QString& name) {
  std::vector<const PlacedItem*> found;
  for (const PlacedItem& item : page.items) {
    if (item.name == name) found.push_back(&item);
  }
  return found;
}

// The texts of element `name` over all pages, in print order.
inline std::vector<QString> TextsNamed(const PageModel& model, const QString& name) {
  std::vector<QString> texts;
  for (const Page& page : model.pages) {
    for (const PlacedItem* item : ItemsNamed(page, name)) texts.push_back(item->text);
  }
  return texts;
}

}  // namespace plat::report::testing
