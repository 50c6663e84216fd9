/*
 * Tests BLOB streams from creation to posting on a small in-memory table, including what happens
 * when the record has vanished or writing is not allowed. The fixture's Write and Read each open a
 * stream and free it before returning, so a written value is back in the record when Post runs.
 * Tests that check the state between opening and freeing hold the stream in an inner block
 * instead.
 */
#include "engine/components/rz_blob_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/base/test_helpers.h"
#include "engine/components/rz_table.h"
#include "platform/data/variant_convert.h"

namespace rz {
namespace {

using plat::TBlobStreamMode;

// DOCS(ID integer primary key, BODY blob) on MEMORY with one record whose
// body is "old content".
class BlobStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Define(table_);
    table_.CreateTable();
    table_.Open();
    table_.Append();
    table_.FieldByName("ID")->SetAsInteger(1);
    Write(TBlobStreamMode::bmWrite, "old content");
    table_.Post();
  }
  void TearDown() override {
    table_.Close();
    table_.DeleteTable();
  }

  void Define(TRZTable& table) {
    table.SetDatabaseName("MEMORY");
    table.SetTableName(name_);
    table.FieldDefs().Add("ID", plat::TFieldType::ftInteger);
    table.FieldDefs().Add("BODY", plat::TFieldType::ftBlob);
    table.IndexDefs().Add("PK", "ID", plat::ixPrimary);
  }
  void Write(TBlobStreamMode mode, const std::string& text) {
    // The stream is freed on return, and that is what closes the BLOB into the record and sends
    // the event.
    std::unique_ptr<plat::TStream> stream = table_.CreateBlobStream(Body(), mode);
    stream->Write(text.data(), static_cast<int32_t>(text.size()));
  }
  std::string Read() {
    std::unique_ptr<plat::TStream> stream =
        table_.CreateBlobStream(Body(), TBlobStreamMode::bmRead);
    std::string text(64, '\0');
    // The string shrinks to the byte count read, so a vanished or empty value gives "" and a value
    // longer than 64 bytes would be cut.
    text.resize(static_cast<size_t>(stream->Read(text.data(), 64)));
    return text;
  }
  plat::TField* Body() { return table_.FieldByName("BODY"); }

  // The counter gives each fixture its own table name, so tests in one process don't share a
  // table.
  std::string name_ = "DOCS" + std::to_string(++number_);
  TRZTable table_;
  static inline int number_ = 0;
};

TEST_F(BlobStreamTest, ReadsWhatWasWrittenAndWriteStartsEmpty) {
  EXPECT_EQ(Read(), "old content");
  EXPECT_FALSE(table_.Modified());

  table_.Edit();
  {
    std::unique_ptr<plat::TStream> stream =
        table_.CreateBlobStream(Body(), TBlobStreamMode::bmWrite);
    EXPECT_EQ(stream->GetSize(), 0);
    EXPECT_EQ(stream->Write("0123456789", 10), 10);
    // Bytes are written, but the dataset hears of it only from the stream's destructor.
    EXPECT_FALSE(table_.Modified());
  }
  EXPECT_TRUE(table_.Modified());
  table_.Post();
  EXPECT_EQ(Read(), "0123456789");

  // Read-write keeps the content; emptying it is a change too.
  table_.Edit();
  {
    std::unique_ptr<plat::TStream> stream =
        table_.CreateBlobStream(Body(), TBlobStreamMode::bmReadWrite);
    EXPECT_EQ(stream->GetSize(), 10);
    stream->SetSize(0);
  }
  EXPECT_TRUE(table_.Modified());
  table_.Post();
  EXPECT_EQ(Read(), "");
}

TEST_F(BlobStreamTest, WritingNeedsAnEditAndAWritableDataset) {
  EXPECT_EQ(NativeErrorOf([&] { Write(TBlobStreamMode::bmWrite, "x"); }), 10111);
  table_.Close();
  table_.SetReadOnly(true);
  table_.Open();
  // The dataset is also not in edit mode, yet 10107 comes first: CreateBlobStream checks read-only
  // before OpenBlob checks the state.
  EXPECT_EQ(NativeErrorOf([&] { Write(TBlobStreamMode::bmReadWrite, "x"); }), 10107);
  EXPECT_EQ(Read(), "old content");
}

TEST_F(BlobStreamTest, ARecordDeletedElsewhereReadsNothing) {
  TRZTable other;
  // Both objects use the same name_, so the delete below removes the record table_ still shows.
  Define(other);
  other.Open();
  other.Delete();
  int refreshes = 0;
  table_.BeforeRefresh = [&](plat::TDataSet*) { ++refreshes; };
  std::unique_ptr<plat::TStream> stream = table_.CreateBlobStream(Body(), TBlobStreamMode::bmRead);
  char buffer[8];
  EXPECT_EQ(stream->Read(buffer, 8), 0);
  EXPECT_EQ(stream->Seek(4, plat::SeekOrigin::kBeginning), 0);
  // The missing record triggers one refresh during creation; the two calls on the stream add none.
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(table_.RecordCount(), 0);
}

TEST_F(BlobStreamTest, WholeValuesGoThroughTheStreamForBlobs) {
  TRZVariant value;
  table_.GetFieldValue(value, 1, false);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(value.Data()), value.Size()), "old content");
  table_.GetFieldValue(value, 0, true);
  EXPECT_EQ(value.GetAsInteger(), 1);

  table_.Edit();
  TRZVariant id;
  id.SetAsInteger(7);
  table_.SetFieldValue(id, 0, false);
  TRZVariant body;
  body.SetDataBuffer("new body", 8, true, BaseFieldType::kBlob);
  table_.SetFieldValue(body, 1, true);
  table_.Post();
  EXPECT_EQ(table_.FieldByName("ID")->AsInteger(), 7);
  EXPECT_EQ(Read(), "new body");

  // An empty BLOB reads as NULL.
  table_.Edit();
  // The returned stream is a temporary that dies at the end of this statement, so the emptied
  // value is closed into the record before Post.
  table_.CreateBlobStream(Body(), TBlobStreamMode::bmWrite);
  table_.Post();
  table_.GetFieldValue(value, 1, false);
  EXPECT_TRUE(value.IsNull());
  EXPECT_EQ(value.DataType(), BaseFieldType::kBlob);
}

}  // namespace
}  // namespace rz
