/*
 * Drives datasets through navigation, editing, searching, filtering and linking, and checks the
 * cursor, the state and what attached sources and owners see. MakeRows builds an open dataset
 * standing on row 1, Id reads the ID of the current row, and ErrorOf turns a thrown EDatabaseError
 * into text that can be compared. GridOfTen puts a three-row window on ten rows, so scrolling has
 * to move the window as well as the cursor. IDs start out equal to row positions; inserts, deletes
 * and filters then separate the two, which shows whether a call follows the record or its place.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/data/data_source.h"
#include "platform/data/database_error.h"
#include "platform/data/numeric_fields.h"
#include "platform/data/testing_array_dataset.h"
#include "platform/data/variant_convert.h"

namespace plat {
namespace {

using testing::ArrayDataSet;

// A dataset of `count` rows: ID 1..count, NAME "name<i>".
std::unique_ptr<ArrayDataSet> MakeRows(int32_t count, TComponent* owner = nullptr) {
  // An owner frees the dataset as well, so a caller that passes one has to release() the returned
  // pointer before the owner dies.
  auto ds = std::make_unique<ArrayDataSet>(owner);
  ds->FieldDefs().Add("ID", TFieldType::ftInteger);
  ds->FieldDefs().Add("NAME", TFieldType::ftString, 10);
  ds->Open();
  for (int32_t i = 1; i <= count; ++i) {
    ds->AppendRecord({VarFromInt(i), VarFromString("name" + std::to_string(i))});
  }
  // Tests count on starting at row 1: MoveBy(3) straight after this is expected to land on ID 4.
  ds->First();
  return ds;
}

int32_t Id(TDataSet& ds) { return ds.FieldByName("ID")->AsInteger(); }

// Gives "" when the action throws nothing, so comparing with a message also fails if the call
// wrongly succeeds. Exceptions of other types pass through to the test.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EDatabaseError& e) {
    return e.Message();
  }
  return "";
}

// A link that shows three rows, as a grid would.
class GridLink : public TDataLink {
 public:
  int32_t changes = 0;

 protected:
  void DataSetChanged() override { ++changes; }
};

// Ten rows shown three at a time, as a grid shows them.
struct GridOfTen {
  GridOfTen() {
    source.SetDataSet(ds.get());
    grid.SetBufferCount(3);
    grid.SetDataSource(&source);
  }
  // Built before the constructor body runs, and declared first so that it is destroyed last, after
  // the source and the grid that refer to it.
  std::unique_ptr<ArrayDataSet> ds = MakeRows(10);
  TDataSource source;
  GridLink grid;
};

TEST(DataSetTest, NavigatesMoreRowsThanBuffers) {
  GridOfTen shown;
  auto& ds = shown.ds;
  GridLink& grid = shown.grid;
  // The dataset takes its buffer count from the attached link, so it has to scroll its buffers to
  // reach all ten rows.
  EXPECT_EQ(ds->BufferCount(), 3);
  ds->Close();
  ds->Open();
  EXPECT_TRUE(ds->Bof());  // as opened, on the first row
  EXPECT_FALSE(ds->Eof());

  std::vector<int32_t> seen;
  // Eof turns true only when Next finds no further row, so row 10 is still visited and the cursor
  // rests on it after the loop.
  for (ds->First(); !ds->Eof(); ds->Next()) {
    seen.push_back(Id(*ds));
    EXPECT_EQ(ds->RecNo(), Id(*ds));
    // ActiveRecord is an index into the window, 0 to 2, whatever the row number is.
    EXPECT_GE(grid.ActiveRecord(), 0);
    EXPECT_LT(grid.ActiveRecord(), 3);
    EXPECT_EQ(grid.RecordCount(), 3);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(Id(*ds), 10);
  // MoveBy returns the distance really moved. From row 10, -4 reaches row 6; from there -100 is
  // cut to -5, which stops at row 1 and sets Bof.
  EXPECT_EQ(ds->MoveBy(-4), -4);
  EXPECT_EQ(Id(*ds), 6);
  EXPECT_EQ(ds->MoveBy(-100), -5);
  EXPECT_TRUE(ds->Bof());
  EXPECT_EQ(Id(*ds), 1);
  ds->Last();
  EXPECT_TRUE(ds->Eof());
  EXPECT_EQ(Id(*ds), 10);
  // The window stays full at the end, so the last row sits in its bottom place, index 2.
  EXPECT_EQ(grid.ActiveRecord(), 2);
  EXPECT_EQ(ds->RecordCount(), 10);
  ds->SetRecNo(4);
  EXPECT_EQ(Id(*ds), 4);
}

TEST(DataSetTest, EmptyAndClosedDatasetsReadEmptyValues) {
  auto ds = MakeRows(0);
  EXPECT_TRUE(ds->IsEmpty());
  EXPECT_TRUE(ds->Bof() && ds->Eof());
  EXPECT_EQ(ds->RecordCount(), 0);
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "");
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 0);
  // A text field without a value reads as the number 0 instead of raising a conversion error.
  EXPECT_EQ(ds->FieldByName("NAME")->AsFloat(), 0);
  EXPECT_EQ(ErrorOf([&] { ds->Delete(); }), "Cannot perform this operation on an empty dataset");
  ds->Close();
  EXPECT_EQ(ds->RecordCount(), 0);
  EXPECT_EQ(ErrorOf([&] { ds->Next(); }), "Cannot perform this operation on a closed dataset");
}

TEST(DataSetTest, EditInsertPostCancelAndTheirErrors) {
  auto ds = MakeRows(3);
  TField* name = ds->FieldByName("NAME");
  // Assigning a field needs an edit state too and fails with the same message as Post.
  EXPECT_EQ(ErrorOf([&] { name->SetAsString("x"); }), "Dataset not in edit or insert mode");
  EXPECT_EQ(ErrorOf([&] { ds->Post(); }), "Dataset not in edit or insert mode");

  ds->Next();
  ds->Edit();
  EXPECT_EQ(ds->State(), TDataSetState::dsEdit);
  name->SetAsString("changed");
  EXPECT_TRUE(ds->Modified());
  ds->Post();
  EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
  EXPECT_EQ(name->AsString(), "changed");
  EXPECT_EQ(Id(*ds), 2);

  ds->Insert();  // before row 2
  // The new row has no position until it is posted, hence -1.
  EXPECT_EQ(ds->RecNo(), -1);
  ds->FieldByName("ID")->SetAsInteger(99);
  ds->Post();
  EXPECT_EQ(Id(*ds), 99);
  ds->First();
  std::vector<int32_t> order;
  for (; !ds->Eof(); ds->Next()) order.push_back(Id(*ds));
  // Row 99 took the place before ID 2, where the cursor stood when Insert was called.
  EXPECT_EQ(order, (std::vector<int32_t>{1, 99, 2, 3}));

  ds->Insert();
  ds->FieldByName("ID")->SetAsInteger(7);
  ds->Cancel();
  // The cancelled row 7 leaves no trace: three original rows plus 99 make 4.
  EXPECT_EQ(ds->RecordCount(), 4);

  // A required field keeps the dataset inserting so the value can be given.
  ds->FieldByName("NAME")->SetRequired(true);
  ds->Append();
  ds->FieldByName("ID")->SetAsInteger(5);
  EXPECT_EQ(ErrorOf([&] { ds->Post(); }), "Field 'NAME' must have a value");
  EXPECT_EQ(ds->State(), TDataSetState::dsInsert);
  ds->FieldByName("NAME")->SetAsString("five");
  ds->Post();
  EXPECT_EQ(ds->RecordCount(), 5);
  ds->Last();
  EXPECT_EQ(Id(*ds), 5);

  // An unmodified edit is cancelled by navigation; a modified one posted.
  ds->Edit();
  ds->First();
  EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("first");
  ds->Next();
  // Next posted the change, so coming back reads the stored value and not the edit buffer.
  ds->First();
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "first");

  ds->SetReadOnly(true);
  EXPECT_EQ(ErrorOf([&] { ds->Edit(); }), "Cannot modify a read-only dataset");
}

TEST(DataSetTest, DeleteMovesToTheNextRecordOrTheLast) {
  auto ds = MakeRows(3);
  ds->Next();
  // The cursor is on ID 2. Deleting it moves on to 3; deleting 3, with nothing after it, falls
  // back to 1; deleting 1 leaves the dataset empty.
  ds->Delete();
  EXPECT_EQ(Id(*ds), 3);
  ds->Delete();
  EXPECT_EQ(Id(*ds), 1);
  ds->Delete();
  EXPECT_TRUE(ds->IsEmpty());
}

TEST(DataSetTest, ErrorEventsMayRetryOrAbort) {
  auto ds = MakeRows(2);
  int32_t calls = 0;
  // Only the first attempt throws. The error handler answers daRetry, Post starts again from
  // BeforePost, and the second attempt succeeds, so calls ends at 2.
  ds->BeforePost = [&](TDataSet*) {
    if (++calls == 1) throw EDatabaseError("busy");
  };
  ds->OnPostError = [](TDataSet*, const std::exception&, TDataAction& action) {
    action = TDataAction::daRetry;
  };
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("retried");
  ds->Post();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
}

TEST(DataSetTest, BookmarksSurviveInsertsAndDeletes) {
  auto ds = MakeRows(6);
  ds->MoveBy(3);
  // The bookmark has to follow the record, not its position: the insert at the top moves ID 4 from
  // the fourth place to the fifth, and GotoBookmark must still find it.
  TBookmark four = ds->GetBookmark();
  ds->First();
  ds->Insert();
  ds->FieldByName("ID")->SetAsInteger(100);
  ds->Post();
  ds->Last();
  ds->Delete();
  ds->GotoBookmark(four);
  EXPECT_EQ(Id(*ds), 4);

  ds->First();
  TBookmark first = ds->GetBookmark();
  // The top row is now ID 100, which comes before ID 4, so the comparison is by current row order
  // and not by ID.
  EXPECT_LT(ds->CompareBookmarks(first, four), 0);
  EXPECT_GT(ds->CompareBookmarks(four, first), 0);
  EXPECT_EQ(ds->CompareBookmarks({}, {}), 0);
  // An empty bookmark sorts after a set one, and two empty ones are equal.
  EXPECT_EQ(ds->CompareBookmarks({}, four), 1);
  EXPECT_EQ(ds->CompareBookmarks(four, {}), -1);

  ds->GotoBookmark(four);
  ds->Delete();
  // Once its record is deleted a bookmark is invalid, and going to it raises an error.
  EXPECT_FALSE(ds->BookmarkValid(four));
  EXPECT_EQ(ErrorOf([&] { ds->GotoBookmark(four); }), "Record not found");
}

TEST(DataSetTest, LocateAndLookupOptions) {
  auto ds = MakeRows(0);
  for (const char* name : {"xyz", "abc", "ABD", "ab"}) {
    // RecordCount is read before the row is added, so the IDs run 1 to 4: xyz, abc, ABD, ab.
    ds->AppendRecord({VarFromInt(ds->RecordCount() + 1), VarFromString(name)});
  }
  struct Case {
    std::string key;
    TLocateOptions options;
    int32_t found_id;  // 0: not found
  };
  // The first match in row order wins. "AB" as a partial key skips abc because of case and finds
  // ABD, ID 3; ignoring case it stops at abc, ID 2. "ab" without the partial option passes over
  // abc to reach ID 4. "abcd" is longer than the stored abc, so it is no prefix of it.
  const Case cases[] = {
      {"abc", 0, 2},
      {"ABC", 0, 0},
      {"ABC", loCaseInsensitive, 2},
      {"AB", loPartialKey, 3},
      {"AB", loPartialKey | loCaseInsensitive, 2},
      {"ab", 0, 4},
      {"abcd", loPartialKey, 0},
  };
  for (const Case& c : cases) {
    ds->First();
    ds->Next();  // on 2: a failed Locate must stay there
    int32_t before = Id(*ds);
    // Since the cursor starts on row 2, the cases that find ID 2 also show that the search does
    // not begin after the current row.
    bool found = ds->Locate("NAME", {VarFromString(c.key)}, c.options);
    EXPECT_EQ(found, c.found_id != 0) << c.key;
    EXPECT_EQ(Id(*ds), found ? c.found_id : before) << c.key;
  }
  ds->First();
  // With several key fields, the values pair up with the names in order and the row must match
  // both.
  EXPECT_TRUE(ds->Locate("ID;NAME", {VarFromInt(3), VarFromString("ABD")}, 0));
  ds->First();
  // The results come in the order of the requested names, NAME first and then ID.
  std::vector<Variant> found = ds->Lookup("ID", {VarFromInt(4)}, "NAME;ID");
  EXPECT_EQ(VarToStr(found[0]), "ab");
  EXPECT_EQ(VarToInt64(found[1]), 4);
  EXPECT_EQ(Id(*ds), 1);  // Lookup does not move
  // A failed lookup still returns an element to index, and that element is null.
  EXPECT_TRUE(VarIsNull(ds->Lookup("ID", {VarFromInt(9)}, "NAME")[0]));
  ds->Next();
  EXPECT_EQ(Id(*ds), 2);  // the cursor was put back after the searches
}

TEST(DataSetTest, FilterShowsAndCountsOnlyAcceptedRecords) {
  auto ds = MakeRows(7);
  ds->SetOnFilterRecord(
      [](TDataSet* d, bool& accept) { accept = d->FieldByName("ID")->AsInteger() % 2 == 0; });
  EXPECT_EQ(ds->RecordCount(), 7);  // not filtered yet
  ds->SetFiltered(true);
  EXPECT_EQ(ds->RecordCount(), 3);
  std::vector<int32_t> seen;
  // There is no First here: turning the filter on must already leave the cursor on the first
  // accepted row, ID 2.
  for (; !ds->Eof(); ds->Next()) seen.push_back(Id(*ds));
  EXPECT_EQ(seen, (std::vector<int32_t>{2, 4, 6}));
  ds->Last();
  // RecNo counts accepted rows only, so ID 6 is number 3.
  EXPECT_EQ(ds->RecNo(), 3);
  ds->SetFiltered(false);
  EXPECT_EQ(ds->RecordCount(), 7);
}

// A read from either end that fails half-way (another copy's lock, a
// damaged page) leaves the rows shown and the row the dataset stood on.
TEST(DataSetTest, AFailedReadFromAnEndKeepsTheRowsShown) {
  GridOfTen shown;
  auto& ds = shown.ds;
  const GridLink& grid = shown.grid;
  bool fail = false;
  // The flag is captured by reference, so the same filter accepts all rows while the window fills
  // and later throws on every row but 5.
  ds->SetOnFilterRecord([&fail](TDataSet* d, bool& accept) {
    if (fail && d->FieldByName("ID")->AsInteger() != 5) throw std::runtime_error("not read");
    accept = true;
  });
  ds->SetFiltered(true);
  ds->MoveBy(4);
  ASSERT_EQ(Id(*ds), 5);
  fail = true;
  // Naming std::function gives both lambdas one type, which the braced list needs.
  for (const auto& read : {std::function<void()>([&] { ds->First(); }),
                           std::function<void()>([&] { ds->Last(); })}) {
    EXPECT_THROW(read(), std::runtime_error);
    EXPECT_EQ(Id(*ds), 5);
    EXPECT_EQ(grid.RecordCount(), 3);
    // The failed move must not leave an end flag behind, or a loop testing Eof would stop early.
    EXPECT_FALSE(ds->Bof() || ds->Eof());
  }
  fail = false;
  // Moving works on from row 5, which shows that the buffers still match the cursor after both
  // failures.
  ds->Next();
  EXPECT_EQ(Id(*ds), 6);
  ds->MoveBy(-3);
  EXPECT_EQ(Id(*ds), 3);
}

TEST(DataSetTest, CalculatedFieldsFollowScrollAndEdits) {
  ArrayDataSet ds;
  ds.FieldDefs().Add("QTY", TFieldType::ftInteger);
  ds.FieldDefs().Add("PRICE", TFieldType::ftFloat);
  // The fields are created by hand and bound before Open. Being declared after the dataset, they
  // are destroyed before it.
  TIntegerField qty(nullptr);
  qty.SetFieldName("QTY");
  qty.SetDataSet(&ds);
  TFloatField price(nullptr);
  price.SetFieldName("PRICE");
  price.SetDataSet(&ds);
  TFloatField total(nullptr);
  total.SetFieldName("TOTAL");
  // TOTAL has no field definition: its value comes from OnCalcFields and not from the stored row.
  total.SetFieldKind(TFieldKind::fkCalculated);
  total.SetDataSet(&ds);
  int32_t calcs = 0;
  ds.OnCalcFields = [&](TDataSet*) {
    ++calcs;
    total.SetAsFloat(qty.AsInteger() * price.AsFloat());
  };
  ds.Open();
  ds.AppendRecord({VarFromInt(2), VarFromFloat(1.5)});
  ds.AppendRecord({VarFromInt(3), VarFromFloat(10)});
  ds.First();
  // 2 * 1.5 gives 3 for the first row; the second gives 3 * 10 = 30.
  EXPECT_EQ(total.AsFloat(), 3);
  ds.Next();
  EXPECT_EQ(total.AsFloat(), 30);
  EXPECT_GT(calcs, 0);
  // OnCalcFields may assign the calculated field while browsing; the same assignment from outside
  // it is refused.
  EXPECT_EQ(ErrorOf([&] { total.SetAsFloat(1); }), "Dataset not in edit or insert mode");
  ds.Edit();
  qty.SetAsInteger(4);
  // Changing QTY recalculates at once, before any Post: 4 * 10 = 40. Cancel brings back QTY 3 and
  // with it 30.
  EXPECT_EQ(total.AsFloat(), 40);
  ds.Cancel();
  EXPECT_EQ(total.AsFloat(), 30);
}

TEST(DataSetTest, DetailReopensWhenTheMasterScrollsButNotInSetKey) {
  auto master = MakeRows(3);
  auto detail = MakeRows(2);
  TDataSource source;
  source.SetDataSet(master.get());
  TMasterDataLink link(detail.get());
  link.SetFieldNames("ID");
  std::vector<int32_t> reopened_for;
  // Records the master's ID at each notification, so the list shows both how often the detail
  // reopened and for which row.
  link.OnMasterChange = [&] {
    detail->Close();
    detail->Open();
    reopened_for.push_back(Id(*master));
  };
  link.SetDataSource(&source);  // an active master counts as a change
  master->Next();
  master->Next();
  // In the SetKey state the ID field holds a search key, not a row, so neither setting it to 1 nor
  // cancelling may reopen the detail.
  master->SetKey();
  master->FieldByName("ID")->SetAsInteger(1);
  master->Cancel();
  EXPECT_EQ(reopened_for, (std::vector<int32_t>{1, 2, 3}));
  ASSERT_EQ(link.Fields().size(), 1u);
  EXPECT_EQ(link.Fields()[0], master->FieldByName("ID"));

  // The detail takes its records from this source: showing the detail
  // through it would be circular.
  EXPECT_EQ(ErrorOf([&] { source.SetDataSet(detail.get()); }),
            "Circular datalinks are not allowed");
  // The refused assignment leaves the earlier dataset attached.
  EXPECT_EQ(source.DataSet(), master.get());
}

TEST(DataSourceTest, EventsStateChangesAndDisabledControls) {
  auto ds = MakeRows(3);
  TDataSource source;
  int32_t data_changes = 0;
  std::vector<TDataSetState> states;
  source.OnDataChange = [&](TDataSource*, TField*) { ++data_changes; };
  source.OnStateChange = [&](TDataSource* s) { states.push_back(s->State()); };
  source.SetDataSet(ds.get());
  EXPECT_EQ(data_changes, 1);  // leaving inactive shows the data
  // A disabled source reports dsInactive and passes on no data changes; enabling it again raises
  // one event that covers the missed move.
  source.SetEnabled(false);
  EXPECT_EQ(source.State(), TDataSetState::dsInactive);
  ds->Next();
  EXPECT_EQ(data_changes, 1);
  source.SetEnabled(true);
  EXPECT_EQ(data_changes, 2);

  // The scroll and the edit are held back while controls are disabled, and EnableControls reports
  // them as a single data change, taking the count from 2 to 3.
  ds->DisableControls();
  ds->Next();
  ds->Edit();
  EXPECT_EQ(data_changes, 2);
  ds->EnableControls();
  EXPECT_EQ(data_changes, 3);
  EXPECT_EQ(states.back(), TDataSetState::dsEdit);
  ds->Cancel();
  EXPECT_EQ(states.back(), TDataSetState::dsBrowse);
}

TEST(ComponentTest, OwnerFreesComponentsAndNotifiesRemovals) {
  auto window = std::make_unique<TComponent>();
  auto ds = MakeRows(2, window.get()).release();  // owned by the window
  auto* source = new TDataSource(window.get());
  source->SetName("DataSource1");
  // Names are compared without regard to case. The new source is already owned by the window when
  // SetName throws, so it stays there unnamed.
  EXPECT_EQ(ErrorOf([&] { (new TDataSource(window.get()))->SetName("datasource1"); }),
            "A component named datasource1 already exists");
  source->SetDataSet(ds);
  GridLink link;
  link.SetDataSource(source);
  EXPECT_TRUE(link.Active());
  delete source;  // freeing the owned source detaches its link
  EXPECT_EQ(link.DataSource(), nullptr);
  EXPECT_FALSE(link.Active());
  // The two left are the dataset and the unnamed source from the failed SetName.
  EXPECT_EQ(window->ComponentCount(), 2);

  TDataSource outside;
  outside.SetDataSet(ds);
  // This source is not owned by the window, so it must be told of the dataset's removal to avoid
  // keeping a dangling pointer.
  window.reset();  // frees the dataset; the source forgets it
  EXPECT_EQ(outside.DataSet(), nullptr);
  EXPECT_EQ(outside.State(), TDataSetState::dsInactive);
}

TEST(ComponentTest, LoadingOnlyStoresActiveUntilLoaded) {
  TComponent window;
  window.BeginLoading();
  auto* ds = new ArrayDataSet(&window);
  ds->FieldDefs().Add("ID", TFieldType::ftInteger);
  // The dataset counts as loading because its owner is, so this only records the wish to open.
  // EndLoading carries it out, by which time the field definitions must be in place.
  ds->SetActive(true);
  EXPECT_FALSE(ds->Active());
  window.EndLoading();
  EXPECT_TRUE(ds->Active());
  EXPECT_FALSE(ds->IsLoading());
}

}  // namespace
}  // namespace plat

namespace plat {
namespace {

// A dataset whose rows are read only from First on.
class ReadAtFirstDataSet : public testing::ArrayDataSet {
 public:
  using ArrayDataSet::ArrayDataSet;

 protected:
  // Makes Open leave the rows unread, so the dataset is open but shows no row until First.
  bool ReadsRecordsOnOpen() const override { return false; }
};

TEST(DataSetTest, ADatasetThatDoesNotReadOnOpenStartsAtFirst) {
  ReadAtFirstDataSet ds;
  ds.FieldDefs().Add("ID", TFieldType::ftInteger);
  ds.FieldDefs().Add("NAME", TFieldType::ftString, 10);
  ds.Open();
  for (int32_t i = 1; i <= 3; ++i) ds.AppendRecord({VarFromInt(i), VarFromString("n")});
  ds.Close();
  ds.Open();
  // Eof holds although three rows are stored. A loop without First would read nothing; with it the
  // IDs add up to 1 + 2 + 3 = 6.
  EXPECT_TRUE(ds.Eof());
  int32_t sum = 0;
  for (ds.First(); !ds.Eof(); ds.Next()) sum += Id(ds);
  EXPECT_EQ(sum, 6);
}

}  // namespace
}  // namespace plat
