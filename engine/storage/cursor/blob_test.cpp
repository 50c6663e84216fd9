/*
 * Tests how BLOB values are stored, replaced and released through a table cursor, on the MEMORY
 * and TEMP databases. The parameterized tests run the same steps on both: a record buffer is
 * initialised, the BLOB is written through a stream opened on the cursor, the stream is closed,
 * and the record is posted and read back. The two standalone tests look beneath the cursor at the
 * table data, checking the size of the TEMP blob stream and the number of MEMORY blocks.
 */
#include <gtest/gtest.h>

#include "engine/storage/cursor/cursor_test_support.h"
#include "engine/storage/local_blob_stream.h"
#include "engine/storage/memory/memory_table_data.h"
#include "engine/storage/memory/temporary_table_data.h"

namespace rz::testing {
namespace {

// A INTEGER, DATA BLOB compressed with the given algorithm.
void AddBlobFields(TRZFieldDefs& fields, uint8_t algorithm) {
  // The order of the definitions fixes the field numbers used as literals below: A is 0 and DATA
  // is 1.
  TRZFieldDef& a = fields.AddFieldDef();
  a.SetName("A");
  a.SetDataType(AdvancedFieldType::kInteger, 0);
  TRZFieldDef& data = fields.AddFieldDef();
  data.SetName("DATA");
  data.SetDataType(AdvancedFieldType::kBlob, 0);
  data.Blob().compression_algorithm = algorithm;
  data.Blob().block_size = 100;  // several blocks per value
}

class BlobTest : public ::testing::TestWithParam<std::string> {
 protected:
  // An empty value opens and closes the stream without a write, which is how a test stores NULL.
  void WriteValue(const std::string& value) {
    TRZLocalBLOBStream* stream = cursor_.OpenBlob(true, false, kBlobWrite, 1);
    ASSERT_NE(stream, nullptr);
    if (!value.empty()) stream->Write(value.data(), static_cast<int32_t>(value.size()));
    cursor_.CloseBlob(1);
  }
  // The current record's value; nullopt for NULL.
  std::optional<std::string> ReadValue() {
    // The NULL bit is tested before a stream is opened, so an empty value comes back as nullopt
    // and not as an empty string.
    if (TestBufferBit(1, cursor_.RecordBuffer())) return std::nullopt;
    TRZLocalBLOBStream* stream = cursor_.OpenBlob(false, false, kBlobRead, 1);
    std::string text(static_cast<size_t>(stream->GetSize()), '\0');
    EXPECT_EQ(stream->Read(text.data(), static_cast<int32_t>(text.size())),
              static_cast<int32_t>(text.size()));
    cursor_.CloseBlob(1);
    return text;
  }
  // Writes the values one after another into the same unposted record, with a separate open and
  // close for each, so a longer list tests overwriting before the post.
  void InsertWith(int32_t a, const std::vector<std::string>& values) {
    cursor_.InitRecordBuffer(cursor_.RecordBuffer(), true);
    TRZVariant key;
    key.SetAsInteger(a);
    cursor_.SetFieldValue(key, 0, nullptr, false);
    for (const std::string& value : values) WriteValue(value);
    cursor_.Post(true);
    ASSERT_EQ(cursor_.ResultCode(), 0);
  }

  // Members are initialised in declaration order, so the fields must stay above the table, whose
  // constructor creates it from them.
  TRZFieldDefs fields_;
  // MEMORY values compressed, TEMP ones plain: both block chains.
  bool fields_added_ = (AddBlobFields(fields_, GetParam() == "MEMORY" ? 1 : 0), true);
  TableFixture table_{GetParam(), {}, &fields_};
  TRZLocalCursor& cursor_ = table_.Cursor();
};

INSTANTIATE_TEST_SUITE_P(Databases, BlobTest, ::testing::Values("MEMORY", "TEMP"));

TEST_P(BlobTest, ValuesReadBackAndEmptyOnesAreNull) {
  const std::string long_value(1000, 'x');
  InsertWith(1, {"first", long_value});  // the second write wins
  InsertWith(2, {""});
  // First only positions the cursor; the GetRecord that follows delivers the first row.
  cursor_.First();
  ASSERT_EQ(cursor_.GetRecord(kRequestNext), kRecordDelivered);
  EXPECT_EQ(ReadValue(), long_value);
  ASSERT_EQ(cursor_.GetRecord(kRequestNext), kRecordDelivered);
  EXPECT_EQ(ReadValue(), std::nullopt);
}

TEST_P(BlobTest, OneWriterPerFieldAndReadersBeside) {
  InsertWith(1, {"value"});
  ASSERT_NE(cursor_.OpenBlob(false, true, kBlobReadWrite, 1), nullptr);
  EXPECT_EQ(NativeErrorOf([&] { cursor_.OpenBlob(false, true, kBlobWrite, 1); }), 10115);
  TRZLocalBLOBStream* reader = cursor_.OpenBlob(false, true, kBlobRead, 1);
  ASSERT_NE(reader, nullptr);
  char byte = 0;
  EXPECT_EQ(NativeErrorOf([&] { reader->Write(&byte, 1); }), 10115);
  // With two fields the valid numbers are 0 and 1, so 2 lies just past the end and raises a
  // different code from the writer conflict.
  EXPECT_EQ(NativeErrorOf([&] { cursor_.OpenBlob(false, true, kBlobRead, 2); }), 10110);
  // Two streams are still open on the field here, as nothing above closed them.
  cursor_.FreeBlobs(false);
}

TEST(TemporaryBlobTest, EveryWriteAppendsAnEntryAndEmptyingStartsAfresh) {
  TRZFieldDefs fields;
  AddBlobFields(fields, 0);
  TableFixture table("TEMP", {}, &fields);
  TRZLocalCursor& cursor = table.Cursor();
  auto& temporary = dynamic_cast<TRZTemporaryTableData&>(*cursor.TableData());
  cursor.InitRecordBuffer(cursor.RecordBuffer(), true);
  for (const char* value : {"one", "two"}) {
    cursor.OpenBlob(true, false, kBlobWrite, 1)->Write(value, 3);
    cursor.CloseBlob(1);
  }
  cursor.Post(true);
  // Values are uncompressed here, so an entry is its head plus the 3 bytes of text. The
  // overwritten "one" keeps its entry beside "two", which gives two entries for one record.
  const int64_t entry = TRZTemporaryTableData::kBlobEntryHeadSize + 3;
  EXPECT_EQ(temporary.BlobStream()->GetSize(), 2 * entry);

  cursor.EmptyTable();
  cursor.OpenTable();
  EXPECT_EQ(temporary.BlobStream()->GetSize(), 0);
  cursor.InitRecordBuffer(cursor.RecordBuffer(), true);
  cursor.OpenBlob(true, false, kBlobWrite, 1)->Write("new", 3);
  cursor.Post(true);  // writes the open stream back first
  ASSERT_EQ(cursor.ResultCode(), 0);
  cursor.First();
  ASSERT_EQ(cursor.GetRecord(kRequestNext), kRecordDelivered);
  TRZLocalBLOBStream* stream = cursor.OpenBlob(false, false, kBlobRead, 1);
  char text[3];
  ASSERT_EQ(stream->Read(text, 3), 3);
  EXPECT_EQ(std::string(text, 3), "new");
}

TEST(MemoryBlobTest, RecordsOwnTheirBlocks) {
  TRZFieldDefs fields;
  AddBlobFields(fields, 1);
  TableFixture table("MEMORY", {}, &fields);
  TRZLocalCursor& cursor = table.Cursor();
  auto& memory = dynamic_cast<TRZMemoryTableData&>(*cursor.TableData());
  cursor.InitRecordBuffer(cursor.RecordBuffer(), true);
  cursor.OpenBlob(true, false, kBlobWrite, 1)->Write("abc", 3);
  cursor.Post(true);
  EXPECT_EQ(memory.BlobBlockCount(), 1);

  // Edits the table's only record, then posts or cancels. The blob is closed before either, so a
  // cancel has to discard a value already written to the record.
  auto rewrite = [&](const std::string& value, bool post) {
    cursor.First();
    ASSERT_EQ(cursor.GetRecord(kRequestNext), kRecordDelivered);
    cursor.Edit();
    TRZLocalBLOBStream* stream = cursor.OpenBlob(false, true, kBlobWrite, 1);
    if (!value.empty()) stream->Write(value.data(), static_cast<int32_t>(value.size()));
    cursor.CloseBlob(1);
    if (post) {
      cursor.Post(false);
      ASSERT_EQ(cursor.ResultCode(), 0);
    } else {
      cursor.Cancel(false);
    }
  };
  rewrite("replaced", true);
  // Both values fit in one 100-byte block, so a count of 2 would mean the replaced block was kept.
  EXPECT_EQ(memory.BlobBlockCount(), 1);
  rewrite("cancelled", false);
  EXPECT_EQ(memory.BlobBlockCount(), 1);
  rewrite("", true);  // empty: NULL, and the old block is gone
  EXPECT_EQ(memory.BlobBlockCount(), 0);
  EXPECT_TRUE(TestBufferBit(1, cursor.RecordBuffer()));

  rewrite("again", true);
  // Deletes the record that rewrite left current, so its block must go with it.
  cursor.Delete();
  ASSERT_EQ(cursor.ResultCode(), 0);
  EXPECT_EQ(memory.BlobBlockCount(), 0);
}

}  // namespace
}  // namespace rz::testing
