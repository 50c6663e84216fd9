/*
 * Tests the behaviour that tables and databases share, with fakes in place of real storage.
 * Database creates Table objects on demand, and each Table installs fake field, index and
 * constraint managers beside a memory page store. The tests call the base class methods, then read
 * the counters and sets the fakes filled, or the error number raised. A separate test covers the
 * name comparison that table lookup depends on.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "engine/base/test_helpers.h"
#include "engine/storage/database_data.h"
#include "engine/storage/memory_page_manager.h"
#include "engine/storage/memory_record_manager.h"
#include "engine/storage/table_data.h"
#include "engine/storage/table_name.h"

namespace rz {
namespace {

// A cursor of session 0 that counts position saves and restores instead of performing them.
// ForEachTableRecord visits nothing, so an index filling itself through it would find no records.
struct Cursor : TRZCursor {
  explicit Cursor(std::string table) { SetTableName(std::move(table)); }
  int32_t SessionId() const override { return 0; }
  void SavePosition() override { ++saves; }
  void RestorePosition() override { ++restores; }
  void ForEachTableRecord(TRZTableData&, const std::function<void(TRZCursor&)>&) override {}
  int saves = 0;
  int restores = 0;
};

struct FakeFieldManager : TRZBaseFieldManager {
  void ResetAutoincValues() override { ++resets; }
  int resets = 0;
};

struct FakeIndexManager : TRZBaseIndexManager {
  // Dereferences the table's page store, so the table must have been given one before this is
  // constructed.
  explicit FakeIndexManager(TRZTableData& table) : TRZBaseIndexManager(table, *table.PageStore()) {}
  int32_t AddIndex(TRZCursor&, const TRZIndexDef& def) override {
    // Keeps the definition with the object ID it came with, which lets a test pick the IDs it
    // later looks for.
    IndexDefs().AddIndexDef().Assign(def);
    return def.ObjectId();
  }
  void DropIndex(int32_t, int32_t id) override {
    IndexDefs().Delete(IndexDefs().IndexOfObjectId(id));
  }
  void EmptyAllIndexes(int32_t) override {}
  int32_t FindOrCreateIndexByFields(TRZCursor&, const TRZIndexColumnLists&) override {
    // Answers with found_id whatever columns are asked for, so a test can name an index that has
    // no definition.
    return found_id;
  }
  int32_t found_id = 0;
};

struct FakeConstraintManager : TRZBaseConstraintManager {
  using TRZBaseConstraintManager::TRZBaseConstraintManager;
  void ResolveAllConstraints() override {}
  void AddUniqueConstraintForIndex(const TRZIndexDef& def) override {
    implied.insert(def.ObjectId());
  }
  void DropConstraintsOfIndex(int32_t id) override { implied.erase(id); }
  // Object IDs of the indexes that currently have an implied constraint.
  std::set<int32_t> implied;
};

// A table kept in an in-memory page store whose record manager is the
// MEMORY one; enough of a storage to exercise the shared behaviour.
class Table : public TRZTableData {
 public:
  Table(TRZDatabaseData& database, std::string name)
      : TRZTableData(database, std::move(name), true) {
    // The page store goes in first because FakeIndexManager dereferences it in its constructor.
    SetPageStore(std::make_unique<TRZMemoryPageManager>());
    SetFieldManager(std::make_unique<FakeFieldManager>());
    SetIndexManager(std::make_unique<FakeIndexManager>(*this));
    SetConstraintManager(std::make_unique<FakeConstraintManager>(*this));
  }
  void CreateRecordManager() override {
    // Takes the record size from the field definitions, so it works only once those are set.
    SetRecordManager(std::make_unique<TRZMemoryRecordManager>(GetMemoryRecordSize(), 1000));
  }
  void CreateTable(TRZCursor& cursor, const TRZFieldDefs& fields, const TRZIndexDefs& indexes,
                   const TRZConstraintDefs& constraints) override {
    // Fields come before the record manager, which is sized from them; the layout is handed to the
    // cursor last.
    SetFieldDefs(fields);
    SetIndexDefs(indexes);
    SetConstraintDefs(constraints);
    CreateRecordManager();
    GetRecordLayout(cursor);
  }
  int64_t GetRecordIdLimit(int32_t) override { return RecordManager()->RecordCount(); }
  // Uses the page number alone as the record ID.
  int64_t RecordAddressToRecordId(const TRZRecordAddress& a) override { return a.page_no; }
  TRZRecordAddress RecordIdToRecordAddress(int64_t id) override {
    return SlotToRecordAddress(static_cast<int32_t>(id));
  }
  // The record writes report failure and change nothing; the tests below work on definitions,
  // pages and cursors instead.
  bool InsertRecord(TRZCursor&) override { return false; }
  bool DeleteRecord(TRZCursor&) override { return false; }
  bool UpdateRecord(TRZCursor&) override { return false; }
  void SetPhysicalRecNo(TRZCursor&, int64_t) override {}
  int64_t GetPhysicalRecNo(TRZCursor&) override { return 0; }
  int64_t GetPhysicalRecordCount(TRZCursor&) override { return 0; }
  void ReloadAfterRollback(int32_t) override { ++reloads; }

  // The downcast holds because the constructor installs exactly this type.
  FakeFieldManager& Fields() { return static_cast<FakeFieldManager&>(FieldManager()); }
  FakeConstraintManager& Constraints() {
    return static_cast<FakeConstraintManager&>(ConstraintManager());
  }
  int reloads = 0;
};

class Database : public TRZDatabaseData {
 public:
  Database() : TRZDatabaseData("MEMORY") {}
  TRZTableData& CreateTableData(TRZCursor& cursor) override {
    return AddTableData(std::make_unique<Table>(*this, cursor.TableName()));
  }
  // Increments before returning, so a new database hands out 1, 2, 3 and so on.
  int32_t GetNextObjectId() override { return ++next_id_; }

 private:
  int32_t next_id_ = 0;
};

// The bytes 0xE9 and 0xC9 differ only in the bit 0x20, just as "a" and "A" do, so a fold that
// flipped this bit for any byte would wrongly match them.
TEST(TableName, AsciiLettersFoldAndNothingElse) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"Orders", "ORDERS", true},
      {"v_rent", "V_RENT", true},
      {"orders", "orders1", false},
      {"\xE0\xB8\x81x", "\xE0\xB8\x81X", true},  // Thai letters compared as they are
      {"\xA1", "\xA2", false},
      {"\xE9", "\xC9", false},  // no folding outside a-z
  };
  for (const Case& c : cases) EXPECT_EQ(SameTableName(c.a, c.b), c.same) << c.a << " " << c.b;
}

TEST(DatabaseData, OneTableObjectPerNameWhateverTheCase) {
  Database db;
  // Three cursors but two distinct names, hence the table count of 2 below.
  Cursor lower("Orders"), upper("ORDERS"), other("Items");
  TRZTableData& first = db.GetTableData(lower);
  EXPECT_EQ(&db.GetTableData(upper), &first);
  EXPECT_NE(&db.GetTableData(other), &first);
  EXPECT_EQ(db.TableCount(), 2);
  EXPECT_TRUE(db.TableExists("orders"));
  EXPECT_FALSE(db.TableExists("order"));
}

void AddTwoFields(TRZFieldDefs& fields) {
  for (const char* name : {"ID", "NAME"}) {
    TRZFieldDef& field = fields.AddFieldDef();
    field.SetName(name);
    field.SetDataType(AdvancedFieldType::kInteger, 0);
    // Both fields get the same ID on purpose, so a test can tell that creating the table numbers
    // them afresh.
    field.SetObjectId(77);
  }
}

TEST(TableData, CreatingGivesFreshIdsAndTheRecordLayout) {
  Database db;
  Cursor cursor("t");
  auto& table = static_cast<Table&>(db.GetTableData(cursor));
  // Without field definitions there is no record size to give, and asking for it raises 10131.
  EXPECT_EQ(NativeErrorOf([&] { table.GetMemoryRecordSize(); }), 10131);
  TRZFieldDefs fields_in;
  AddTwoFields(fields_in);
  table.CreateTable(cursor, fields_in, TRZIndexDefs(), TRZConstraintDefs());
  const TRZFieldDefs& fields = table.FieldManager().FieldDefs();
  // The 77 set on both fields has been replaced by 1 and 2 from GetNextObjectId.
  EXPECT_EQ(fields.GetFieldDef(0).ObjectId(), 1);  // the first ID is 1
  EXPECT_EQ(fields.GetFieldDef(1).ObjectId(), 2);
  EXPECT_EQ(table.Fields().resets, 1);
  // Cursor, field definitions and record manager must agree on the layout, since they all address
  // the same memory record.
  EXPECT_EQ(cursor.FirstFieldOffset(), fields.GetFieldDef(0).MemoryOffset());
  EXPECT_EQ(cursor.MemoryRecordSize(), fields.GetMemoryRecordSize());
  EXPECT_EQ(table.RecordManager()->RecordSize(), fields.GetMemoryRecordSize());
}

TEST(TableData, OpenTableRefusesRenameAndDelete) {
  Database db;
  Cursor mine("t"), theirs("T");
  TRZTableData& table = db.GetTableData(mine);
  // Only theirs is attached, under the other spelling of the name; that one open cursor is enough
  // to refuse both calls made with mine.
  table.AddCursor(theirs);
  EXPECT_EQ(NativeErrorOf([&] { table.RenameTable("u", mine); }), 10150);
  EXPECT_EQ(NativeErrorOf([&] { table.DeleteTable(&mine, false); }), 20017);
  EXPECT_EQ(table.TableName(), "t");
  // With true as the second argument the delete passes although theirs is still attached. The
  // table object survives it, as the calls below go on using it.
  table.DeleteTable(&mine, true);
  table.RemoveCursor(theirs);
  // Allowed now that no cursor is attached.
  table.RenameTable("u", mine);
  EXPECT_EQ(table.TableName(), "u");
}

TEST(TableData, RenameFieldFollowsIntoIndexColumns) {
  Database db;
  Cursor cursor("t");
  auto& table = static_cast<Table&>(db.GetTableData(cursor));
  TRZIndexDefs indexes;
  TRZIndexDef& index = indexes.AddIndexDef();
  index.SetName("BY_NAME");
  // Written in lower case while the fields are upper case, so the rename has to match columns
  // regardless of case.
  index.SetColumns({"name", "id"}, {"ASC", "ASC"}, {"CASE", "CASE"});
  TRZFieldDefs fields;
  AddTwoFields(fields);
  table.CreateTable(cursor, fields, indexes, TRZConstraintDefs());
  EXPECT_EQ(NativeErrorOf([&] { table.RenameField("MISSING", "X"); }), 30343);
  // "id" clashes with the existing field ID, again regardless of case.
  EXPECT_EQ(NativeErrorOf([&] { table.RenameField("NAME", "id"); }), 30344);
  table.RenameField("Name", "TITLE");
  EXPECT_NE(table.FieldManager().FieldDefs().FindFieldDef("TITLE"), nullptr);
  const TRZIndexDef& renamed = table.IndexManager().IndexDefs().GetIndexDef(0);
  EXPECT_EQ(renamed.GetColumn(0).field_name, "TITLE");
  // A column on another field keeps its own spelling and is not rewritten to "ID".
  EXPECT_EQ(renamed.GetColumn(1).field_name, "id");
}

TEST(TableData, IndexesOfStoredTablesCarryTheirConstraints) {
  Database db;
  Cursor cursor("t");
  auto& table = static_cast<Table&>(db.GetTableData(cursor));
  TRZIndexDef unique;
  unique.SetName("U");
  unique.SetUnique(true);
  unique.SetObjectId(5);
  table.AddIndex(unique, cursor);
  EXPECT_EQ(table.Constraints().implied, std::set<int32_t>{5});
  // The position is restored once per index change.
  EXPECT_EQ(cursor.restores, 1);
  // From here the cursor stands for a query result, so the second unique index adds no constraint
  // and the set stays {5}.
  cursor.SetTemporaryTable(true);
  unique.SetName("U2");
  unique.SetObjectId(6);
  table.AddIndex(unique, cursor);
  EXPECT_EQ(table.Constraints().implied, std::set<int32_t>{5});  // result tables get none
  cursor.SetTemporaryTable(false);
  // Removes U, which has an implied constraint, and U2, which has none.
  table.DropAllIndexes(&cursor);
  EXPECT_EQ(table.IndexManager().IndexDefs().GetCount(), 0);
  EXPECT_TRUE(table.Constraints().implied.empty());
}

TEST(TableData, FindOrCreateIndexByFieldsReportsMissingDefinition) {
  Database db;
  Cursor cursor("t");
  auto& table = static_cast<Table&>(db.GetTableData(cursor));
  // No index was added, so 42 matches no definition and the lookup raises 10324.
  static_cast<FakeIndexManager&>(table.IndexManager()).found_id = 42;
  EXPECT_EQ(NativeErrorOf([&] { table.FindOrCreateIndexByFields(cursor, {}); }), 10324);
  // The cursor gets its position back even though the call raised.
  EXPECT_EQ(cursor.restores, 1);
}

TEST(DatabaseData, CommitAndRollbackReachTheTablesOwnStores) {
  Database db;
  Cursor a("a"), b("b");
  auto& first = static_cast<Table&>(db.GetTableData(a));
  auto& second = static_cast<Table&>(db.GetTableData(b));
  for (TRZTableData* table :
       {static_cast<TRZTableData*>(&first), static_cast<TRZTableData*>(&second)}) {
    // Putting a newly added page leaves it dirty for session 0, which gives commit and rollback
    // something to act on.
    table->PageStore()->PutPage(table->PageStore()->AddPage(0, 0));
  }
  second.CommitSession(0, true);  // inside a transaction: nothing yet
  EXPECT_TRUE(second.PageStore()->HasDirtyPages(0));
  // With false for the transaction flag the commit goes through, and one call on the database
  // reaches both tables' stores.
  db.CommitSessionPages(0, false);
  EXPECT_FALSE(first.PageStore()->HasDirtyPages(0));
  EXPECT_FALSE(second.PageStore()->HasDirtyPages(0));

  first.PageStore()->PutPage(first.PageStore()->AddPage(0, 0));
  // Only the first table has a dirty page, yet both are told to reload.
  db.RollbackSession(0);
  EXPECT_FALSE(first.PageStore()->HasDirtyPages(0));
  EXPECT_EQ(first.reloads, 1);
  EXPECT_EQ(second.reloads, 1);
  first.PageStore()->Close();  // no 20097 after the session ended
  second.PageStore()->Close();
}

TEST(DatabaseDataList, FreesOnlyUnusedDatabases) {
  TRZDatabaseDataList list;
  TRZDatabaseData& db = list.Add(std::make_unique<Database>());
  EXPECT_EQ(list.Find("MEMORY"), &db);
  TRZBaseSession session;
  db.Connect(session);
  // The first session to connect gets 0, replacing the -1 of an unconnected one.
  EXPECT_EQ(session.SessionId(), 0);
  // Refused while a session is connected, and db stays valid.
  EXPECT_FALSE(list.FreeIfUnused(db));
  db.Disconnect(session);
  // This destroys the database, so db must not be used afterwards; the last check asks the list by
  // name instead.
  EXPECT_TRUE(list.FreeIfUnused(db));
  EXPECT_EQ(list.Find("MEMORY"), nullptr);
}

}  // namespace
}  // namespace rz
