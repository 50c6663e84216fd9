/*
 * Stores BLOB values of several sizes and checks that SQL statements write, copy and return them
 * byte for byte. SetUp fills a table through blob streams rather than SQL; a test then runs its
 * statements and compares what it reads back with the rows Expected computes again from the same
 * content function. Rows travel as maps keyed by ID, so their order is not compared. The tests run
 * on MEMORY, on a single-user file and on a multi-user file, and for the files the database has to
 * be open before a table or query uses its alias.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/components/database.h"
#include "engine/components/rz_table.h"
#include "engine/sql/query.h"

namespace rz {
namespace {

// Both file variants use this alias; each test closes its database in TearDown before the next one
// opens its own.
constexpr const char* kAlias = "SqlBlobShop";
// Plain, text, graphic and compressed BLOB columns.
const std::vector<std::string> kBlobColumns = {"B", "M", "G", "Z"};
// Around the 4032-byte block edge; 0 bytes is a NULL value.
const std::vector<size_t> kSizes = {0, 1, 4031, 4032, 10000};

// Bytes that differ per column and size; binary (zero bytes included)
// except for the MEMO column, which holds text.
std::string Content(const std::string& column, size_t size) {
  // The same column and size give the same bytes on every call, so expected values need not be
  // kept.
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    // The size is part of the seed, so values of neighbouring sizes differ from the first byte:
    // column B starts with (66 + 4031) % 256 = 1 at 4031 bytes and with 2 at 4032. The step of 7
    // makes neighbouring bytes differ, so shifted data shows as well.
    const auto seed = static_cast<size_t>(column[0]) + i * 7 + size;
    bytes[i] = column == "M" ? static_cast<char>('a' + seed % 26) : static_cast<char>(seed % 256);
  }
  return bytes;
}

// Reads the whole value of the current row through a stream. A value of no bytes comes back as an
// empty string, so NULL and empty look the same to the tests.
std::string ReadBlob(TRZDataSet& dataset, const std::string& column) {
  std::unique_ptr<plat::TStream> stream =
      dataset.CreateBlobStream(dataset.FieldByName(column), plat::TBlobStreamMode::bmRead);
  std::string bytes(static_cast<size_t>(stream->GetSize()), '\0');
  if (!bytes.empty()) stream->Read(bytes.data(), static_cast<int32_t>(bytes.size()));
  return bytes;
}

// Column name -> value of every row, by ID.
using BlobRows = std::map<int32_t, std::map<std::string, std::string>>;

// Works for a table and a query alike, as long as the dataset is open and has an ID column. It
// goes to the first row itself, so the position before the call does not matter.
BlobRows ReadRows(TRZDataSet& dataset, const std::vector<std::string>& columns) {
  BlobRows rows;
  for (dataset.First(); !dataset.Eof(); dataset.Next()) {
    // The ID is the key, so two rows with the same ID would end up as one entry. The tests give
    // every row they add an ID of its own.
    auto& row = rows[dataset.FieldByName("ID")->AsInteger()];
    for (const std::string& column : columns) row[column] = ReadBlob(dataset, column);
  }
  return rows;
}

// Where the rows differ, as "id column: size got/size expected", so that a
// failure does not print the values.
std::vector<std::string> Mismatches(const BlobRows& got, const BlobRows& expected) {
  std::vector<std::string> found;
  // Rows that were not expected show up only in this count, as the loop below goes through the
  // expected ones.
  if (got.size() != expected.size()) found.push_back("row count " + std::to_string(got.size()));
  for (const auto& [id, values] : expected) {
    for (const auto& [column, bytes] : values) {
      const auto row = got.find(id);
      // A missing row is reported with the length of this marker: without row 3, column G reads "3
      // G: 9/4032". Equal sizes in a report mean that the bytes themselves differ.
      const std::string actual = row == got.end() ? "<missing>" : row->second.at(column);
      if (actual != bytes) {
        found.push_back(std::to_string(id) + " " + column + ": " + std::to_string(actual.size()) +
                        "/" + std::to_string(bytes.size()));
      }
    }
  }
  return found;
}

// Where the table lives; the two file variants differ only in the multi-user setting.
enum class Place { kMemory, kFile, kSharedFile };

// DOCS(ID, B BLOB, M MEMO, G GRAPHIC, Z compressed BLOB) on MEMORY or on a
// fresh database file, single-user or multi-user (the parameter), one row
// per size of kSizes.
class BlobSqlTest : public ::testing::TestWithParam<Place> {
 protected:
  void SetUp() override {
    if (GetParam() != Place::kMemory) {
      folder_ = (std::filesystem::temp_directory_path() / "rz_blob_sql_XXXXXX").string();
      // mkdtemp writes the final name over the X characters in place, so it needs the string's own
      // buffer. Each test thus gets a new folder.
      ASSERT_NE(::mkdtemp(folder_.data()), nullptr);
      database_.SetDatabaseName(kAlias);
      database_.SetDatabaseFileName(folder_ + "/blob.abs");
      // The mode is set before the file is created and opened.
      database_.SetMultiUser(GetParam() == Place::kSharedFile);
      database_.CreateDatabase();
      database_.Open();
      // From here on Point and Query use the file; until then alias_ names MEMORY.
      alias_ = kAlias;
    }
    Exec("CREATE TABLE " + table_ +
         " (ID INTEGER, B BLOB, M MEMO, G GRAPHIC,"
         " Z BLOB BLOBCOMPRESSIONALGORITHM ZLIB BLOBCOMPRESSIONMODE 5)");
    TRZTable table;
    Point(table, table_);
    table.Open();
    // The ID is the index into kSizes, which the tests count on: row 2 holds 4031 bytes per
    // column, row 3 holds 4032 and row 4 holds 10000.
    for (size_t i = 0; i < kSizes.size(); ++i) {
      table.Append();
      table.FieldByName("ID")->SetAsInteger(static_cast<int32_t>(i));
      for (const std::string& column : kBlobColumns) {
        // The stream lives for one turn of the loop, so it is released before Post writes the row.
        std::unique_ptr<plat::TStream> stream =
            table.CreateBlobStream(table.FieldByName(column), plat::TBlobStreamMode::bmWrite);
        const std::string bytes = Content(column, kSizes[i]);
        stream->Write(bytes.data(), static_cast<int32_t>(bytes.size()));
      }
      table.Post();
    }
  }
  // Tables are dropped while the database is still open; after that it is closed and its folder
  // removed. The copy is looked for in MEMORY whatever the place, and Exists is needed because
  // only one test creates it.
  void TearDown() override {
    for (const auto& [database, name] :
         std::vector<std::pair<std::string, std::string>>{{alias_, table_}, {"MEMORY", into_}}) {
      TRZTable table;
      table.SetDatabaseName(database);
      table.SetTableName(name);
      if (table.Exists()) table.DeleteTable();
    }
    if (GetParam() != Place::kMemory) {
      database_.Close();
      // With an error code remove_all does not throw, so a folder that cannot be removed does not
      // fail the test.
      std::error_code ignored;
      std::filesystem::remove_all(folder_, ignored);
    }
  }

  void Point(TRZTable& table, const std::string& name) const {
    table.SetDatabaseName(alias_);
    table.SetTableName(name);
  }
  // Returns the query with its text set but not yet run, so that the caller can bind parameters
  // and then choose Open or ExecSQL.
  std::unique_ptr<TRZQuery> Query(const std::string& sql) const {
    auto query = std::make_unique<TRZQuery>();
    query->SetDatabaseName(alias_);
    query->SetSQL(sql);
    return query;
  }
  void Exec(const std::string& sql) { Query(sql)->ExecSQL(); }
  BlobRows Select(const std::string& sql) {
    std::unique_ptr<TRZQuery> query = Query(sql);
    query->Open();
    return ReadRows(*query, kBlobColumns);
  }
  // Reads the table directly and not by a SELECT, so a wrong value here points to the statement
  // that stored it.
  BlobRows TableRows() {
    TRZTable table;
    Point(table, table_);
    table.Open();
    return ReadRows(table, kBlobColumns);
  }
  // The rows as given to SetUp, with `changes` applied.
  static BlobRows Expected(const BlobRows& changes = {}) {
    BlobRows rows;
    for (size_t i = 0; i < kSizes.size(); ++i) {
      for (const std::string& column : kBlobColumns) {
        rows[static_cast<int32_t>(i)][column] = Content(column, kSizes[i]);
      }
    }
    // A change replaces only the columns it names: one for row 2, column B leaves M, G and Z of
    // that row as they were. An ID not yet present adds a row.
    for (const auto& [id, values] : changes) {
      for (const auto& [column, bytes] : values) rows[id][column] = bytes;
    }
    return rows;
  }

  TRZDatabase database_;
  std::string folder_;
  std::string alias_ = "MEMORY";
  // Each fixture takes the next number, so no two tests of a run share a table name. The member
  // must stay above into_, which is built from it; members are initialized in the order they are
  // declared.
  std::string table_ = "DOCS" + std::to_string(++number_);
  std::string into_ = table_ + "_INTO";
  static inline int number_ = 0;
};

TEST_P(BlobSqlTest, SelectCopiesBlobValuesIntoTheResult) {
  const std::string t = table_;
  // The same values pass through a plain read, a filter, a descending sort and a self-join, each
  // expected to return every row once.
  for (const std::string& sql : {
           "SELECT * FROM " + t,
           "SELECT ID, B, M, G, Z FROM " + t + " WHERE ID >= 0",
           "SELECT ID, B, M, G, Z FROM " + t + " ORDER BY ID DESC",
           "SELECT A.ID, A.B, A.M, A.G, A.Z FROM " + t + " A JOIN " + t + " C ON A.ID = C.ID",
       }) {
    // An exception from one statement is recorded as a failure with its text, and the remaining
    // statements still run.
    try {
      EXPECT_EQ(Mismatches(Select(sql), Expected()), std::vector<std::string>{}) << sql;
    } catch (const std::exception& e) {
      ADD_FAILURE() << sql << ": " << e.what();
    }
  }
  // The copy goes to MEMORY even when the source table is in a file, so the values also cross from
  // one database to the other.
  Exec("SELECT * INTO MEMORY " + into_ + " FROM " + t + " WHERE ID >= 0");
  TRZTable into;
  into.SetDatabaseName("MEMORY");
  into.SetTableName(into_);
  into.Open();
  EXPECT_EQ(Mismatches(ReadRows(into, kBlobColumns), Expected()), std::vector<std::string>{});
}

TEST_P(BlobSqlTest, BlobParametersStoreTheirBytes) {
  // No size 0 here: the NULL case is covered by the UPDATE further down.
  const std::vector<size_t> sizes = {1, 4031, 4032, 10000};
  for (size_t i = 0; i < sizes.size(); ++i) {
    // IDs from 100 keep clear of rows 0 to 4 of SetUp.
    const auto id = static_cast<int32_t>(100 + i);
    std::unique_ptr<TRZQuery> insert =
        Query("INSERT INTO " + table_ + " (ID, B, M, G, Z) VALUES (:i, :b, :m, :g, :z)");
    insert->ParamByName("i").SetAsInteger(id);
    for (const std::string& column : kBlobColumns) {
      // The column names are upper case and the parameters in the text lower case, so this relies
      // on ParamByName ignoring case.
      insert->ParamByName(column).SetAsBlob(Content(column, sizes[i]));
    }
    insert->ExecSQL();
  }
  // An UPDATE overwrites one row and clears another with a NULL BLOB.
  const std::string replaced = Content("Z", 4033);
  // Row 2 held 4031 bytes in B and now gets 4033, so the new value crosses the block edge that the
  // old one stayed below.
  std::unique_ptr<TRZQuery> update = Query("UPDATE " + table_ + " SET B = :p WHERE ID = 2");
  update->ParamByName("p").SetAsBlob(replaced);
  update->ExecSQL();
  std::unique_ptr<TRZQuery> clear = Query("UPDATE " + table_ + " SET G = :p WHERE ID = 3");
  // The parameter gets a type but no value, which makes it NULL; the 4032 bytes of G in row 3 must
  // be gone afterwards.
  clear->ParamByName("p").SetDataType(plat::TFieldType::ftBlob);
  clear->ExecSQL();

  BlobRows changes = {{2, {{"B", replaced}}}, {3, {{"G", ""}}}};
  for (size_t i = 0; i < sizes.size(); ++i) {
    for (const std::string& column : kBlobColumns) {
      changes[static_cast<int32_t>(100 + i)][column] = Content(column, sizes[i]);
    }
  }
  // The rows are checked twice, read from the table and then through a SELECT, to tell a storing
  // error from a reading one.
  EXPECT_EQ(Mismatches(TableRows(), Expected(changes)), std::vector<std::string>{});
  EXPECT_EQ(Mismatches(Select("SELECT * FROM " + table_ + " WHERE ID >= 0"), Expected(changes)),
            std::vector<std::string>{});
}

// Text bound to a BLOB column is stored whole, zero bytes and what follows
// them included, as bytes bound as a BLOB are.
TEST_P(BlobSqlTest, TextParametersWithZeroBytesStoreEveryByte) {
  // The MEMO column is left out, as it holds text; in the new rows it stays NULL and is expected
  // to read as empty.
  const std::vector<std::string> binary_columns = {"B", "G", "Z"};
  const std::vector<size_t> sizes = {3, 4032, 10000};
  BlobRows changes;
  for (size_t i = 0; i < sizes.size(); ++i) {
    const auto id = static_cast<int32_t>(100 + i);
    std::unique_ptr<TRZQuery> insert =
        Query("INSERT INTO " + table_ + " (ID, B, G, Z) VALUES (:i, :b, :g, :z)");
    insert->ParamByName("i").SetAsInteger(id);
    for (const std::string& column : binary_columns) {
      // The zero byte comes first, so code that took it for the end of the text would store
      // nothing at all. Content supplies one byte less to keep the total at the size listed.
      const std::string bytes = std::string(1, '\0') + Content(column, sizes[i] - 1);
      insert->ParamByName(column).SetAsString(bytes);
      changes[id][column] = bytes;
    }
    changes[id]["M"] = "";
    insert->ExecSQL();
  }
  // Joined from three parts because a literal with a zero inside would end there when made into a
  // string. The result has three bytes.
  const std::string updated = "x" + std::string(1, '\0') + "y";
  std::unique_ptr<TRZQuery> update = Query("UPDATE " + table_ + " SET B = :p WHERE ID = 2");
  update->ParamByName("p").SetAsString(updated);
  update->ExecSQL();
  changes[2]["B"] = updated;
  EXPECT_EQ(Mismatches(TableRows(), Expected(changes)), std::vector<std::string>{});
}

// Text written into a BLOB column keeps its characters and nothing more.
TEST_P(BlobSqlTest, TextLiteralsStoreTheirCharactersOnly) {
  Exec("INSERT INTO " + table_ + " (ID, B, M, G, Z) VALUES (7, 'abc', 'abc', 'abc', 'abc')");
  // The new MEMO text is one character longer than the old, so a length kept from the INSERT would
  // show.
  Exec("UPDATE " + table_ + " SET M = 'wxyz', Z = '' WHERE ID = 7");
  EXPECT_EQ(Mismatches(TableRows(),
                       Expected({{7, {{"B", "abc"}, {"M", "wxyz"}, {"G", "abc"}, {"Z", ""}}}})),
            std::vector<std::string>{});
}

// Rows copied by INSERT ... SELECT and by UNION ALL carry their values.
TEST_P(BlobSqlTest, CopiedRowsKeepTheirBytes) {
  // Rows 2, 3 and 4 are copied as 12, 13 and 14. The new rows would match the condition too, so
  // the statement must not read what it has just inserted; the row count of 8 checks this.
  Exec("INSERT INTO " + table_ + " SELECT ID + 10, B, M, G, Z FROM " + table_ + " WHERE ID >= 2");
  BlobRows changes;
  for (size_t i = 2; i < kSizes.size(); ++i) {
    for (const std::string& column : kBlobColumns) {
      changes[static_cast<int32_t>(10 + i)][column] = Content(column, kSizes[i]);
    }
  }
  EXPECT_EQ(Mismatches(TableRows(), Expected(changes)), std::vector<std::string>{});
  // The two halves split at ID 10, originals on one side and copies on the other, so together they
  // give each row exactly once.
  EXPECT_EQ(
      Mismatches(Select("SELECT * FROM " + table_ + " WHERE ID < 10 UNION ALL SELECT * FROM " +
                        table_ + " WHERE ID >= 10"),
                 Expected(changes)),
      std::vector<std::string>{});
}

// The result becomes part of the test name, where googletest allows only letters, digits and
// underscores.
std::string PlaceName(const ::testing::TestParamInfo<Place>& info) {
  switch (info.param) {
    case Place::kMemory:
      return "Memory";
    case Place::kFile:
      return "File";
    case Place::kSharedFile:
      return "SharedFile";
  }
  // Every enumerator returns above; this line only gives the function a value on all paths.
  return "";
}

INSTANTIATE_TEST_SUITE_P(Places, BlobSqlTest,
                         ::testing::Values(Place::kMemory, Place::kFile, Place::kSharedFile),
                         PlaceName);

}  // namespace
}  // namespace rz
