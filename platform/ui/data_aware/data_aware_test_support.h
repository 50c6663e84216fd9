#pragma once

// For the tests of the data-aware controls: the application object they
// need and a result of 100 000 rows in the engine's MEMORY database.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <string>

#include "engine/components/rz_table.h"
#include "engine/sql/query.h"
#include "platform/data/variant_convert.h"

namespace plat::ui::testing {

// The one application object of the test program (the tests run with the
// offscreen platform). It lives to the end of the process: Qt's own objects
// made by the tests' input events must not outlive it.
inline QApplication& TestApplication() {
  static int argc = 1;
  static char name[] = "plat_ui_data_aware_test";
  static char* argv[] = {name, nullptr};
  static QApplication* application = new QApplication(argc, argv);
  return *application;
}

// A picture of `widget`, saved as `name`.png into the folder that
// PLAT_UI_PICTURES names, when it names one, for a person to look at.
inline QImage Picture(QWidget& widget, const QString& name) {
  const QImage picture = widget.grab().toImage();
  const QString folder = qEnvironmentVariable("PLAT_UI_PICTURES");
  if (!folder.isEmpty()) picture.save(QDir(folder).filePath(name + ".png"));
  return picture;
}

// Types `text` into `widget` as a keyboard layout of its script does: one
// key press with the character's text each (no key code of Qt's own).
inline void TypeText(QWidget& widget, const QString& text) {
  for (const QChar character : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
    QApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(character));
    QApplication::sendEvent(&widget, &release);
  }
}

// Commits `text` into `widget` as an input method does.
inline void CommitText(QWidget& widget, const QString& text) {
  QInputMethodEvent event;
  event.setCommitString(text);
  QApplication::sendEvent(&widget, &event);
}

// Runs a statement that returns no rows on the MEMORY database.
inline void ExecMemory(const std::string& sql) {
  rz::TRZQuery query;
  query.SetDatabaseName("MEMORY");
  query.SetSQL(sql);
  query.ExecSQL();
}

// A MEMORY table `name` (dropped with the object) of `rows` rows: N is the
// row number from 1, CODE "P" and N, NAME a Thai title with N, PRICE N / 4.
class NumberedTable {
 public:
  NumberedTable(std::string name, int rows) : name_(std::move(name)) {
    ExecMemory("CREATE TABLE " + name_ + " (N INTEGER, CODE VARCHAR(13), NAME VARCHAR(40), " +
               "PRICE FLOAT)");
    rz::TRZTable table;
    table.SetDatabaseName("MEMORY");
    table.SetTableName(name_);
    table.Open();
    for (int n = 1; n <= rows; ++n) {
      table.AppendRecord({VarFromInt(n), VarFromString("P" + std::to_string(n)),
                          VarFromString(Title(n)), VarFromFloat(n / 4.0)});
    }
  }
  ~NumberedTable() { ExecMemory("DROP TABLE " + name_); }

  // "หนังสือ" (book) and the number, in code page 874.
  static std::string Title(int n) { return "\xCB\xB9\xD1\xA7\xCA\xD7\xCD " + std::to_string(n); }
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
};

}  // namespace plat::ui::testing
