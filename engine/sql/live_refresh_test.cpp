// A live result refreshed after the row it stood on was deleted, through
// another statement of this process or by another process: it still lists
// the rows that remain, in stored order and along an index alike.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/components/database.h"
#include "engine/sql/query.h"
#include "platform/data/variant_convert.h"
#include "platform/os/child_process.h"

namespace rz {
namespace {

// These settings are made before the database is created or opened. Multi-user mode matters
// because a second process opens the same file while the reader still has it open.
void Connect(TRZDatabase& database, const std::string& alias, const std::string& file) {
  database.SetDatabaseName(alias);
  database.SetDatabaseFileName(file);
  database.SetMultiUser(true);
  database.SetMaxConnections(5);
}

// The statement finds its database by alias, so a database with that alias must be open when this
// is called.
void Exec(const std::string& alias, const std::string& sql) {
  TRZQuery statement;
  statement.SetDatabaseName(alias);
  statement.SetSQL(sql);
  statement.ExecSQL();
}

// Starts from First, so the result does not depend on where the query stood, and leaves the query
// at its end; a caller that needs a current row must locate it again.
std::vector<std::string> Listed(TRZQuery& query) {
  std::vector<std::string> rows;
  for (query.First(); !query.Eof(); query.Next())
    rows.push_back(query.FieldByName("C")->AsString());
  return rows;
}

TEST(LiveRefreshTest, ARowDeletedUnderTheResultLeavesTheOthersListed) {
  std::string folder = (std::filesystem::temp_directory_path() / "rz_live_XXXXXX").string();
  // mkdtemp replaces the X characters in place, so folder holds the real name only after this
  // call.
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  const std::string file = folder + "/dat_rent.abs";
  {
    // The creating database lives in its own block, so it is gone before the reader opens the
    // file.
    TRZDatabase made;
    Connect(made, "LiveMade", file);
    made.CreateDatabase();
    made.Open();
    Exec("LiveMade",
         "CREATE TABLE L (A AUTOINC, B VARCHAR(11), C VARCHAR(15), PRIMARY KEY (A), INDEX (B), "
         "INDEX (C))");
  }
  TRZDatabase database;
  Connect(database, "LiveReader", file);
  database.Open();
  int slip = 0;
  // X1, X2 and X3 are inserted in that order, so stored order, order by C and order by the autoinc
  // A agree and one expected list serves all three statements.
  for (const char* sql : {"select * from L where B = :p", "select * from L where B = :p order by C",
                          "select * from L where B = :p order by A"}) {
    for (const bool by_other_process : {false, true}) {
      // X1 is the first row of the result and X3 the last, so one case has a following row to move
      // to and the other has none.
      for (const char* gone : {"X1", "X3"}) {
        SCOPED_TRACE(std::string(sql) + (by_other_process ? ", other process" : ", this process") +
                     ", " + gone + " deleted");
        // Each case its own slip of three rows, with another slip's row
        // between them in the file.
        const std::string bill = "S" + std::to_string(++slip);
        // For slip S1 the file receives X1, X2, then X0 under S1b, then X3. The row after X2 in
        // the file is therefore not the next row of the result.
        for (const char* row : {"X1", "X2", "X0", "X3"}) {
          const std::string of = row == std::string("X0") ? bill + "b" : bill;
          Exec("LiveReader", "INSERT INTO L (B, C) VALUES ('" + of + "', '" + row + "')");
        }
        TRZQuery query;
        query.SetDatabaseName("LiveReader");
        query.SetRequestLive(true);
        query.SetSQL(sql);
        query.ParamByName("p").SetAsString(bill);
        query.Open();
        ASSERT_EQ(Listed(query), (std::vector<std::string>{"X1", "X2", "X3"}));
        // Listing left the query at its end; this puts it on the very row about to be deleted.
        ASSERT_TRUE(query.Locate("C", {plat::VarFromString(gone)}, 0));
        const std::string remove = "DELETE FROM L WHERE B = '" + bill + "' AND C = '" + gone + "'";
        if (by_other_process) {
          // The child opens the file through its own database object and alias. Waiting for exit
          // status 0 ensures that the delete has finished before the refresh.
          plat::ChildProcess other([&](plat::ChildProcess&) {
            TRZDatabase writer;
            Connect(writer, "LiveOther", file);
            writer.Open();
            Exec("LiveOther", remove);
            return 0;
          });
          ASSERT_EQ(other.Wait(), 0);
        } else {
          Exec("LiveReader", remove);
        }
        // Which remaining row becomes current is left open: the checks ask only that there is one
        // and that it is not the deleted one.
        query.Refresh();
        EXPECT_FALSE(query.IsEmpty());
        EXPECT_NE(query.FieldByName("C")->AsString(), gone);
        std::vector<std::string> left = {"X1", "X2", "X3"};
        std::erase(left, std::string(gone));
        EXPECT_EQ(Listed(query), left);
        query.Close();
      }
    }
  }
  database.Close();
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace rz
