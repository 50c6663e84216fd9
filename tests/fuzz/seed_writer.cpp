// Writes the seed corpora of the fuzz targets from the engine's own
// writers: fuzz_seed_writer <corpus folder>. The SQL seeds are the kinds of
// statement the shop's windows run.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/compression/buffer_compression.h"
#include "engine/crypto/text_formats.h"
#include "engine/schema/constraint_def.h"
#include "engine/schema/field_def.h"
#include "engine/schema/index_def.h"
#include "engine/storage/cursor/local_cursor.h"
#include "engine/storage/local_blob_stream.h"
#include "tests/fuzz/blob_stream_input.h"
#include "tests/fuzz/decompress_fuzz.h"
#include "tests/fuzz/fuzz_database.h"

namespace rz::fuzz {
namespace {

namespace fs = std::filesystem;
using A = AdvancedFieldType;

// Comes to 152 bytes: lines of 41, 35, 38 and 38. The last two lines are identical, which gives a
// compressor a long match to find. Changing the length shifts the cut-offs in InsertItem and the
// block split in BlobSeeds.
const std::string kSampleText =
    "B0001;The Little Prince;35.00;2024-03-01\nB0002;Kite Runner;45.50;2024-03-02\n"
    "B0003;Thai Cookbook;120.00;2024-03-03\nB0003;Thai Cookbook;120.00;2024-03-03\n";

// The view carries its own length, so seeds may hold zero bytes. A seed of the same name is
// overwritten, which lets the writer run again over an existing corpus.
void WriteSeed(const fs::path& folder, const std::string& name, std::string_view bytes) {
  fs::create_directories(folder);
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file.
  std::ofstream(folder / name, std::ios::binary).write(bytes.data(), bytes.size());
}

// Copies from the start of the stream's memory, whatever its current position, so a stream just
// written to needs no rewinding first.
std::string Contents(TRZMemoryStream& stream) {
  return {reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size())};
}

// Returns the definition that now sits in fields, so a caller can go on to set its default value
// or BLOB options in the same statement.
TRZFieldDef& AddField(TRZFieldDefs& fields, const char* name, A type, int32_t size = 0) {
  TRZFieldDef& field = fields.AddFieldDef();
  field.SetName(name);
  field.SetDataType(type, size);
  return field;
}

// The rental shop's item table: a key of each kind, texts, numbers, dates
// and BLOBs of every compression.
void ItemTable(TRZFieldDefs& fields, TRZIndexDefs& indexes, TRZConstraintDefs& constraints) {
  // The order of these calls fixes the column indexes: ITEM_ID is 0, ACTIVE is 9 and the NOTE_
  // columns start at 10. InsertItem looks the plain columns up by these names, so a rename has to
  // be made there too.
  AddField(fields, "ITEM_ID", A::kAutoincInteger);
  AddField(fields, "CODE", A::kChar, 10);
  AddField(fields, "TITLE", A::kString, 60);
  AddField(fields, "TITLE_W", A::kWideString, 20);
  // InsertItem assigns no PRICE, so this default is the one price the seed data names.
  AddField(fields, "PRICE", A::kCurrency).DefaultValue().SetAsCurrency(25);
  AddField(fields, "STOCK", A::kSmallint);
  AddField(fields, "RATE", A::kFloat);
  AddField(fields, "ADDED", A::kDate);
  AddField(fields, "STAMP", A::kTimeStamp);
  AddField(fields, "ACTIVE", A::kLogical);
  // Both ends are included, so there is a column for no compression and one for every algorithm up
  // to PPM. The uncompressed one is a memo with mode 0; the others are BLOBs with mode 1.
  for (uint8_t algorithm = kCompressionNone; algorithm <= kCompressionPpm; ++algorithm) {
    const std::string name = "NOTE_" + std::string(CompressionAlgorithmNames[algorithm]);
    AddField(fields, name.c_str(), algorithm == kCompressionNone ? A::kMemo : A::kBlob).Blob() = {
        algorithm, static_cast<uint8_t>(algorithm == kCompressionNone ? 0 : 1), 64};
  }
  // The references returned by the Add calls are finished with before the next definition is
  // added. Keep it that way unless the containers are known to leave their elements in place as
  // they grow.
  TRZIndexDef& key = indexes.AddIndexDef();
  key.SetName("BY_ID");
  // The three lists run in parallel, one entry per column: name, direction, case rule.
  // BY_PRICE_DATE below therefore has two entries in each.
  key.SetColumns({"ITEM_ID"}, {"ASC"}, {"CASE"});
  key.SetUnique(true);
  key.SetPrimary(true);
  TRZIndexDef& by_code = indexes.AddIndexDef();
  by_code.SetName("BY_CODE");
  by_code.SetColumns({"CODE"}, {"ASC"}, {"NO_CASE"});
  by_code.SetUnique(true);
  TRZIndexDef& by_price = indexes.AddIndexDef();
  by_price.SetName("BY_PRICE_DATE");
  by_price.SetColumns({"PRICE", "ADDED"}, {"DESC", "ASC"}, {"CASE", "CASE"});
  TRZConstraintDefPrimary& primary = constraints.AddPrimary();
  primary.SetName("PK_ITEM");
  // The primary key's subject is the index BY_ID, so the name must match the index defined above.
  // The not-null and check constraints below name a column instead.
  primary.SetSubject("BY_ID", 0);
  primary.Columns().push_back({"ITEM_ID", 0});
  TRZConstraintDefNotNull& code = constraints.AddNotNull();
  code.SetName("NN_CODE");
  code.SetSubject("CODE", 0);
  TRZConstraintDefCheck& stock = constraints.AddCheck();
  stock.SetName("CK_STOCK");
  stock.SetSubject("STOCK", 0);
  // InsertItem stores n as STOCK, and n runs from 1 to 4, so the seeded rows satisfy this minimum.
  stock.MinValue().SetAsInteger(0);
}

// Fills the cursor's record buffer, then writes the BLOBs, then posts the row. ITEM_ID, PRICE and
// STAMP are not assigned here, so they hold whatever InitRecordBuffer and Post give them.
void InsertItem(TRZLocalCursor& cursor, int32_t n) {
  cursor.InitRecordBuffer(cursor.RecordBuffer(), true);
  // Finds the column by name, so the assignments below do not depend on the column order in
  // ItemTable.
  const auto set = [&](const char* name, auto&& assign) {
    TRZVariant value;
    assign(value);
    cursor.SetFieldValue(value, cursor.VisibleFieldDefs().IndexOfName(name), nullptr, false);
  };
  set("CODE", [&](TRZVariant& v) { v.SetAsString("B000" + std::to_string(n)); });
  set("TITLE", [&](TRZVariant& v) { v.SetAsString("Title " + std::to_string(n)); });
  set("TITLE_W", [&](TRZVariant& v) { v.SetAsWideString(u"Wide"); });
  set("STOCK", [&](TRZVariant& v) { v.SetAsInteger(n); });
  set("RATE", [&](TRZVariant& v) { v.SetAsDouble(n / 4.0); });
  set("ADDED", [&](TRZVariant& v) { v.SetAsDateDays(738000 + n); });
  set("ACTIVE", [&](TRZVariant& v) { v.SetAsBoolean(n % 2); });
  const TRZFieldDefs& fields = cursor.VisibleFieldDefs();
  for (int32_t i = 0; i < fields.GetCount(); ++i) {
    // Skipping where n + i divides by 3 leaves some BLOBs unwritten, so the file has rows with and
    // without them. Column 10, for example, is skipped for item 2 (12) and written for items 1, 3
    // and 4.
    if (!IsBlobBaseType(fields.GetFieldDef(i).BaseType()) || (n + i) % 3 == 0) continue;
    // Lengths grow with the item: 60, 100 and 140 bytes for items 1 to 3. Item 4 asks for 180, and
    // substr cuts that to the 152 the sample has.
    const std::string value = kSampleText.substr(0, 40 * n + 20);
    // The BLOB is opened, written and closed before Post, while the row is still being inserted.
    cursor.OpenBlob(true, false, kBlobWrite, i)->Write(value.data(), value.size());
    cursor.CloseBlob(i);
  }
  cursor.Post(true);
}

// Makes two database files through the engine, one without tables and one with a filled ITEMS
// table, and copies the bytes of each into the corpus. Both use the same temporary path in turn.
void DatabaseSeeds(const fs::path& folder) {
  const std::string file_name = fs::temp_directory_path() / "rz_fuzz_seed.abs";
  for (const bool with_tables : {false, true}) {
    // Clears what an earlier pass or run left, so the session below starts without a file.
    fs::remove(file_name);
    {
      // The enclosing block ends the session before the file is read, so anything the session
      // writes while closing is part of the seed. The cursor is declared later and is therefore
      // destroyed first, while its session still exists.
      auto session = ConnectFile(file_name, true);
      if (with_tables) {
        TRZFieldDefs fields;
        TRZIndexDefs indexes;
        TRZConstraintDefs constraints;
        ItemTable(fields, indexes, constraints);
        TRZLocalCursor cursor(*session);
        cursor.SetTableName("ITEMS");
        cursor.CreateTable(fields, indexes, constraints);
        cursor.OpenTable();
        for (int32_t n = 1; n <= 4; ++n) InsertItem(cursor, n);
        cursor.CloseTable();
      }
    }
    std::ifstream file(file_name, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    WriteSeed(folder, with_tables ? "items.abs" : "empty.abs", bytes);
  }
  fs::remove(file_name);
}

void SchemaSeeds(const fs::path& folder) {
  TRZFieldDefs fields;
  TRZIndexDefs indexes;
  TRZConstraintDefs constraints;
  ItemTable(fields, indexes, constraints);
  TRZMemoryStream stream;
  // Fields, indexes, constraints: the schema target's TableDefs::Load reads them in this order,
  // and another order would make the seed fail to load as intended.
  fields.SaveToStream(stream);
  indexes.SaveToStream(stream);
  constraints.SaveToStream(stream);
  WriteSeed(folder, "items", Contents(stream));
}

// Puts one value of many kinds into a single stream, back to back. The value target loads values
// until the stream runs out, so this one file leads it through the whole series.
void ValueSeeds(const fs::path& folder) {
  TRZMemoryStream stream;
  const auto save = [&](auto&& assign) {
    TRZVariant value;
    assign(value);
    value.SaveToStream(stream);
  };
  // Assigns nothing, so the stream begins with a variant in its default state.
  save([](TRZVariant&) {});
  save([](TRZVariant& v) { v.SetAsInteger(-7); });
  // 2 to the power 40 does not fit in 32 bits, so the value needs the large integer form.
  save([](TRZVariant& v) { v.SetAsLargeint(1LL << 40); });
  save([](TRZVariant& v) { v.SetAsString("B0001"); });
  save([](TRZVariant& v) { v.SetAsWideString(u"Title"); });
  save([](TRZVariant& v) { v.SetAsDouble(35.5); });
  save([](TRZVariant& v) { v.SetAsExtended(1.25L); });
  save([](TRZVariant& v) { v.SetAsCurrency(120); });
  save([](TRZVariant& v) { v.SetAsBoolean(1); });
  save([](TRZVariant& v) { v.SetAsDateDays(738000); });
  save([](TRZVariant& v) { v.SetAsTimeMilliseconds(3600000); });
  save([](TRZVariant& v) { v.SetAsDateTime(45000.5); });
  save([](TRZVariant& v) { v.SetDataBuffer("\x01\x02\x03", 3, true, BaseFieldType::kBlob); });
  WriteSeed(folder, "values", Contents(stream));
}

void BlobSeeds(const fs::path& folder) {
  for (uint8_t algorithm = kCompressionNone; algorithm <= kCompressionPpm; ++algorithm) {
    TRZMemoryStream stored;
    TRZBLOBDescriptor descriptor;
    descriptor.algorithm = algorithm;
    descriptor.mode = algorithm == kCompressionNone ? 0 : 1;
    // The 152-byte sample exceeds one block of 100, so the stored value spans more than one block.
    descriptor.block_size = 100;
    TRZCompressedBLOBStream value(stored, false, true, descriptor);
    value.Write(kSampleText.data(), static_cast<int32_t>(kSampleText.size()));
    // The descriptor is taken from the stream after the write, not from the local one, so it
    // reflects what the stream recorded. It goes in front of the stored bytes, as the blob
    // target's input expects.
    BlobStreamInput input{value.Descriptor(), false, 64};
    std::string bytes;
    input.Write(bytes);
    bytes += Contents(stored);
    WriteSeed(folder, CompressionAlgorithmNames[algorithm].data(), bytes);
  }
}

// Takes the corpus root, since each algorithm has a target folder of its own. The loop starts at
// zlib because uncompressed data has no decompressor to feed.
void DecompressorSeeds(const fs::path& corpus) {
  for (uint8_t algorithm = kCompressionZlib; algorithm <= kCompressionPpm; ++algorithm) {
    for (uint8_t mode : {1, 9}) {
      HeapBlock compressed;
      int32_t size = 0;
      CompressBuffer(algorithm, mode, kSampleText.data(), static_cast<int32_t>(kSampleText.size()),
                     compressed, size);
      // The size is rounded up to whole steps so that the announced size is not below the real
      // one. If the step were 100, the 152 bytes would give (152 + 99) / 100 = 2, meaning 200.
      const auto expected =
          static_cast<uint16_t>((kSampleText.size() + kExpectedSizeStep - 1) / kExpectedSizeStep);
      // The step count goes in front of the compressed data as two bytes in the machine's own byte
      // order.
      std::string bytes(reinterpret_cast<const char*>(&expected), sizeof expected);
      bytes.append(reinterpret_cast<const char*>(compressed.get()), size);
      std::string target(CompressionAlgorithmNames[algorithm]);
      // The folder is the algorithm's name in lower case.
      for (char& c : target) c = static_cast<char>(std::tolower(c));
      WriteSeed(corpus / target, "mode" + std::to_string(mode), bytes);
    }
  }
}

void TextSeeds(const fs::path& corpus) {
  const std::string binary = "\x00\x01\xFE\xFF" + kSampleText;
  const TStringFormat_HEX hex;
  const TStringFormat_MIME64 mime64;
  const TStringFormat_UU uu;
  const TStringFormat_XX xx;
  // The first pair spells out its type because the list's element type is deduced from it; the
  // braced pairs after it are converted to that type. The pointers refer to the locals above and
  // are used only inside this loop.
  for (const auto& [name, format] : {std::pair<const char*, const TStringFormat*>{"hex", &hex},
                                     {"mime64", &mime64},
                                     {"uu", &uu},
                                     {"xx", &xx}}) {
    WriteSeed(corpus / ("text_" + std::string(name)), "sample", format->BinaryToText(binary));
  }
  // Written by hand to mix 0x and $ prefixes, a space and digits of both cases.
  WriteSeed(corpus / "text_hex", "prefixed", "0x1F 2e $3D4c");
}

// The statements the windows run, a script and the data definitions.
void SqlSeeds(const fs::path& corpus) {
  // :CODE and :N are names that AddCounterParams defines for the SQL targets. A new marker in a
  // seed needs a parameter there to resolve to.
  const std::vector<std::pair<std::string, std::string>> scripts = {
      {"lookup", "SELECT * FROM ITEMS WHERE CODE = :CODE"},
      {"next_number", "SELECT MAX(DOC_NO) AS LAST_NO FROM RENT_HEAD WHERE DOC_NO LIKE 'R6703%'"},
      {"report",
       "SELECT H.DOC_NO, H.DOC_DATE, SUM(L.QTY * L.PRICE) AS TOTAL FROM RENT_HEAD H "
       "INNER JOIN RENT_LINE L ON L.DOC_NO = H.DOC_NO WHERE H.DOC_DATE BETWEEN "
       "CAST('2024-01-01' AS DATE) AND CAST('2024-01-31' AS DATE) GROUP BY H.DOC_NO, "
       "H.DOC_DATE HAVING COUNT(*) > 1 ORDER BY 3 DESC"},
      {"search",
       "SELECT DISTINCT TOP 10 I.CODE, UPPER(I.TITLE) FROM ITEMS I LEFT OUTER JOIN STOCK S "
       "ON S.CODE = I.CODE WHERE I.TITLE LIKE '%Prince%' OR I.PRICE IN (35, 45.5) AND NOT "
       "EXISTS (SELECT 1 FROM RENT_LINE R WHERE R.CODE = I.CODE) ORDER BY I.CODE"},
      {"document",
       "START TRANSACTION; INSERT INTO RENT_HEAD (DOC_NO, MEMBER) VALUES ('R67030001', 12); "
       "INSERT INTO RENT_LINE (DOC_NO, CODE, QTY) VALUES ('R67030001', :CODE, :N); UPDATE "
       "ITEMS SET STOCK = STOCK - :N WHERE CODE = :CODE; DELETE FROM HOLD WHERE CODE = :CODE "
       "AND MEMBER IS NULL; COMMIT"},
      {"expressions",
       "SELECT CASE WHEN QTY > 0 THEN 'Y' ELSE 'N' END, SUBSTRING(NAME FROM 2 FOR 3), "
       "TRIM(BOTH ' ' FROM NAME), -PRICE * 1.07 / (QTY + 1), NAME || '-' || CODE, "
       "EXTRACT(YEAR FROM DOC_DATE), COALESCE(NOTE, ''), LASTAUTOINC(ITEMS, ITEM_ID) "
       "FROM MEMORY T -- comment\n/* block */ UNION ALL SELECT * FROM X EXCEPT SELECT * FROM Y"},
      {"ddl",
       "CREATE TABLE RENT_LINE (DOC_NO CHAR(10) NOT NULL, CODE VARCHAR(10), QTY INTEGER "
       "DEFAULT 1, PHOTO BLOB BLOBCOMPRESSIONALGORITHM ZLIB BLOBCOMPRESSIONMODE 6, PRIMARY "
       "KEY PK (DOC_NO, CODE)); CREATE INDEX BY_CODE ON RENT_LINE (CODE DESC); ALTER TABLE "
       "RENT_LINE ADD (NOTE MEMO); DROP INDEX RENT_LINE.BY_CODE; DROP TABLE RENT_LINE"},
  };
  // The same text serves both targets: one parses whole statements, the other lexes the script and
  // tries expressions from the start of each command.
  for (const auto& [name, text] : scripts) {
    WriteSeed(corpus / "sql_script", name, text);
    WriteSeed(corpus / "sql_expression", name, text);
  }
  // A bare condition rather than a statement, for the part of the expression target that parses
  // its whole input as a table filter.
  WriteSeed(corpus / "sql_expression", "filter",
            "(CODE = 'B0001' OR TITLE LIKE 'Kite*') AND PRICE >= 10.5 AND ADDED <> NULL");
}

}  // namespace
}  // namespace rz::fuzz

// Writes every corpus under the folder given. A wrong argument count prints the usage and returns
// 2 before anything is written. The folder names passed or built below have to match those the
// targets are run with.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seed_writer <corpus folder>\n");
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path corpus = argv[1];
  rz::fuzz::DatabaseSeeds(corpus / "database_file");
  rz::fuzz::SchemaSeeds(corpus / "schema_stream");
  rz::fuzz::ValueSeeds(corpus / "value_stream");
  rz::fuzz::BlobSeeds(corpus / "blob_stream");
  // This call and the next two get the corpus root because they fill several target folders.
  rz::fuzz::DecompressorSeeds(corpus);
  rz::fuzz::TextSeeds(corpus);
  rz::fuzz::SqlSeeds(corpus);
  return 0;
}
