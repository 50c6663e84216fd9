// The start values, the data folder read from app_path.txt, a window's
// database set-up and the picture choice.

#include "app/shop/data_folder.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/shop/app_values.h"
#include "app/shop/database/database_setup.h"
#include "app/shop/testing/shop_database_test_support.h"
#include "platform/rtl/exception.h"

namespace app {
namespace {

// Gives the cases a fresh shop folder to write app_path.txt into. The settings under test are
// program-wide variables, so a case that depends on one sets it first.
class DataFolderTest : public ::testing::Test {
 protected:
  std::string WriteAppPath(const std::string& text) {
    const std::string name = (shop_.Folder() / "app_path.txt").string();
    // Binary mode keeps "\r\n" as written on every platform. The temporary stream closes at the
    // end of this statement, so the text is on file before the name is returned.
    std::ofstream(name, std::ios::binary) << text;
    return name;
  }

  FreshShopDatabase shop_{"folder"};
};

TEST_F(DataFolderTest, AppPathIsReadWithoutLineBreakAndEndsWithSeparator) {
  // Trailing blanks and line breaks go, an inner space stays, and a separator is added only where
  // it is lacking: "/srv/shop \t\r\n\n" gives "/srv/shop/". Empty text stays empty, since a lone
  // "/" would name the root.
  const struct {
    const char* text;
    const char* data_path;
  } kCases[] = {
      {"D:\\shop\\", "D:/shop/"},
      {"D:\\shop\\\r\n", "D:/shop/"},
      {"/srv/shop \t\r\n\n", "/srv/shop/"},
      {"/srv/my shop/", "/srv/my shop/"},
      {"", ""},  // the current folder
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadDataPath(WriteAppPath(c.text)), c.data_path);
  }
}

TEST_F(DataFolderTest, StartValuesAndDatabaseSetUp) {
  SetStartValues(WriteAppPath(shop_.Folder().string() + "\r\n"));
  EXPECT_EQ(data_path, shop_.Folder().string() + "/");
  EXPECT_EQ(db_file, shop_.FileName());
  EXPECT_EQ(max_conn, 5);
  EXPECT_TRUE(multi_user);
  EXPECT_EQ(user_level, 0);

  // A missing file changes none of the values.
  EXPECT_THROW(SetStartValues((shop_.Folder() / "none.txt").string()), plat::Exception);
  EXPECT_EQ(db_file, shop_.FileName());

  // A connected component is disconnected and pointed at db_file.
  rz::TRZDatabase window_db;
  shop_.Connect(window_db, "window");
  // The opposite of multi_user, so the later check shows that SetUpDatabase replaced the
  // component's own setting.
  window_db.SetMultiUser(false);
  window_db.Open();
  SetUpDatabase(window_db);
  EXPECT_FALSE(window_db.Connected());
  EXPECT_EQ(window_db.DatabaseFileName(), db_file);
  EXPECT_EQ(window_db.MaxConnections(), 5);
  EXPECT_TRUE(window_db.MultiUser());
  window_db.Open();
  EXPECT_TRUE(window_db.Connected());
  window_db.Close();
}

TEST_F(DataFolderTest, PictureFallsBackToThePlaceholder) {
  // ChoosePicture builds on the global data_path, which must end with a separator because the
  // folder name is appended directly.
  data_path = LocalPath(shop_.Folder().string() + "\\");
  std::filesystem::create_directories(shop_.Folder() / "picture");
  std::ofstream(shop_.Folder() / "picture" / "A1.jpg") << "jpeg";

  const PictureChoice found = ChoosePicture(PictureFolder::kItems, "A1");
  EXPECT_TRUE(found.found);
  EXPECT_EQ(found.path, data_path + "picture/A1.jpg");
  EXPECT_EQ(found.label, "A1.jpg");

  // The test creates no member picture, so the path must switch to temp.jpg within the same folder
  // kind.
  const PictureChoice missing = ChoosePicture(PictureFolder::kMembers, "M1");
  EXPECT_FALSE(missing.found);
  EXPECT_EQ(missing.path, data_path + "pict_member/temp.jpg");
  EXPECT_EQ(missing.label, "\xe4\xc1\xe8\xbe\xba\xc3\xd9\xbb ...");  // "ไม่พบรูป ..."
}

}  // namespace
}  // namespace app
