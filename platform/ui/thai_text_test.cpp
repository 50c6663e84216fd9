/*
 * Follows Thai text from the keyboard through a database field and back into an edit, and checks
 * the conversion between QString and code page 874. The demo window's edits stand at both ends and
 * a table holds the bytes in between, so the stored form can be compared with a fixed byte string.
 */
#include <gtest/gtest.h>

#include <QLineEdit>

#include "engine/sql/query.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/testing_demo_window.h"

namespace plat::ui {
namespace {

// "ผู้ใช้ กี่ปี" with its marks above and below, in code page 874.
const std::string kThaiCp874 = "\xbc\xd9\xe9\xe3\xaa\xe9 \xa1\xd5\xe8\xbb\xd5";
const QString kThai = QString::fromUtf8("ผู้ใช้ กี่ปี");

void Exec(const std::string& sql) {
  rz::TRZQuery query;
  query.SetDatabaseName("MEMORY");
  query.SetSQL(sql);
  query.ExecSQL();
}

TEST(ThaiTextTest, TypedThaiReachesAFieldAsCodePage874AndComesBackUnchanged) {
  driver::Application();
  testing::DemoWindow window;
  window.show();
  QLineEdit& name = *window.form.Edit2;
  // Six UTF-16 units cover the first word with its marks, so the split falls before the space and
  // not between a letter and its mark.
  driver::Type(name, kThai.left(6));        // as the Thai keyboard layout types it
  driver::CommitInput(name, kThai.mid(6));  // as an input method commits it
  ASSERT_EQ(name.text(), kThai);

  Exec("CREATE TABLE ui_thai_text (CUST_NO VARCHAR(5), CUST_NAME VARCHAR(50))");
  rz::TRZQuery table;
  table.SetDatabaseName("MEMORY");
  table.SetSQL("select * from ui_thai_text");
  table.SetRequestLive(true);
  table.Open();
  table.Append();
  table.FieldByName("CUST_NO")->SetAsString("00001");
  table.FieldByName("CUST_NAME")->SetAsString(ToCp874(name.text()));
  table.Post();
  table.Close();

  rz::TRZQuery read;
  read.SetDatabaseName("MEMORY");
  // With one byte per character, offset 7 is the start of the second word, so the row is found by
  // the raw Thai bytes that end the name.
  read.SetSQL("select CUST_NAME from ui_thai_text where CUST_NAME like '%" + kThaiCp874.substr(7) +
              "'");
  read.Open();
  ASSERT_EQ(read.RecordCount(), 1);
  EXPECT_EQ(read.FieldByName("CUST_NAME")->AsString(), kThaiCp874);
  window.form.Edit1->setText(ToQString(read.FieldByName("CUST_NAME")->AsString()));
  EXPECT_EQ(window.form.Edit1->text(), kThai);
  read.Close();
  Exec("DROP TABLE ui_thai_text");
}

TEST(ThaiTextTest, CharactersWithoutACodePage874ByteBecomeQuestionMarks) {
  // The euro sign has the byte 0x80 here; the Chinese character has none and becomes a single
  // question mark.
  EXPECT_EQ(ToCp874(QString::fromUtf8("ก€中")), "\xa1\x80?");
  EXPECT_EQ(ToQString("\xa1\x80"), QString::fromUtf8("ก€"));
}

}  // namespace
}  // namespace plat::ui
