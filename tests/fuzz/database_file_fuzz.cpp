// A database file as found on disk: opened, and every table of its list
// read whole, in stored order and along each of its indexes, every field of
// every record including BLOBs.

#include <stdlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/rz_exception.h"
#include "engine/storage/cursor/local_cursor.h"
#include "engine/storage/local_blob_stream.h"
#include "engine/storage/record_manager.h"
#include "tests/fuzz/fuzz_database.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

// One folder per process, kept for its life: the file is rewritten for
// every input.
const std::string& FileName() {
  static const std::string name = [] {
    std::string folder = plat::TempPath() + "rz_fuzz_XXXXXX";
    rz::fuzz::Require(::mkdtemp(folder.data()) != nullptr, "a temporary folder can be made");
    return folder + "/fuzz.abs";
  }();
  return name;
}

void ReadFields(rz::TRZLocalCursor& cursor) {
  const rz::TRZFieldDefs& fields = cursor.VisibleFieldDefs();
  std::vector<uint8_t> buffer(4096);
  for (int32_t i = 0; i < fields.GetCount(); ++i) {
    if (!rz::IsBlobBaseType(fields.GetFieldDef(i).BaseType())) {
      rz::TRZVariant value;
      cursor.GetFieldValue(value, i, false);
      continue;
    }
    rz::TRZLocalBLOBStream* blob = cursor.OpenBlob(false, false, rz::kBlobRead, i);
    if (blob == nullptr) continue;
    while (blob->Read(buffer.data(), static_cast<int32_t>(buffer.size())) > 0) {
    }
    cursor.CloseBlob(i);
  }
}

// Every record from the first; a walk that delivers more records than the
// file has bytes never ends.
void ReadRecords(rz::TRZLocalCursor& cursor, size_t file_size) {
  cursor.First();
  for (size_t records = 0; cursor.GetRecord(rz::kRequestNext) == rz::kRecordDelivered;) {
    rz::fuzz::Require(++records <= file_size, "a walk over the records ends");
    ReadFields(cursor);
  }
}

void ReadTable(rz::TRZLocalSession& session, const std::string& name, size_t file_size) {
  rz::TRZLocalCursor cursor(session);
  cursor.SetTableName(name);
  cursor.OpenTable();
  cursor.GetRecordCount();
  ReadRecords(cursor, file_size);
  std::vector<std::string> indexes;
  const rz::TRZIndexDefs& defs = cursor.GetIndexDefs();
  for (int32_t i = 0; i < defs.GetCount(); ++i) indexes.push_back(defs.GetIndexDef(i).Name());
  for (const std::string& index : indexes) {
    cursor.SetIndexName(index);
    ReadRecords(cursor, file_size);
  }
  cursor.CloseTable();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& file_name = FileName();
  plat::FileDelete(file_name + "-journal");
  {
    std::ofstream file(file_name, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  try {
    auto session = rz::fuzz::ConnectFile(file_name, false);
    std::vector<std::string> names;
    session->GetTableNames(names);
    for (const std::string& name : names) {
      try {
        ReadTable(*session, name, size);
      } catch (const rz::ERZException&) {
      }
    }
  } catch (const rz::ERZException&) {
  }
  return 0;
}
