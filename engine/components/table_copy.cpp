#include "engine/components/table_copy.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "engine/base/rz_exception.h"
#include "engine/components/engine_error.h"
#include "engine/components/rz_table.h"
#include "engine/values/data_types.h"
#include "platform/data/binary_fields.h"
#include "platform/rtl/format.h"
#include "platform/text/collation.h"

namespace rz {

namespace {

// Graphic fields may carry a header before the picture: int16 1, int16 256
// and an int32 length of the rest.
constexpr size_t kGraphicHeaderSize = 8;

bool StartsWithGraphicHeader(const std::string& content) {
  if (content.size() < kGraphicHeaderSize) return false;
  uint16_t kind = 0;
  uint16_t format = 0;
  int32_t length = 0;
  std::memcpy(&kind, content.data(), 2);
  std::memcpy(&format, content.data() + 2, 2);
  std::memcpy(&length, content.data() + 4, 4);
  return kind == 1 && format == 256 && length >= 0 &&
         static_cast<size_t>(length) == content.size() - kGraphicHeaderSize;
}

// The size a stream states comes from the file, which a damaged one makes
// huge: the value is read in pieces, so what it takes grows only with the
// bytes that really come.
std::string ReadBlob(plat::TField& field) {
  constexpr size_t kPiece = 64 * 1024;
  std::unique_ptr<plat::TStream> stream =
      field.DataSet()->CreateBlobStream(&field, plat::TBlobStreamMode::bmRead);
  stream->SetPosition(0);
  std::string content;
  for (size_t got = kPiece; got == kPiece;) {
    const size_t had = content.size();
    content.resize(had + kPiece);
    got = static_cast<size_t>(
        std::max(stream->Read(content.data() + had, static_cast<int32_t>(kPiece)), 0));
    content.resize(had + got);
  }
  return content;
}

void CopyFieldValue(plat::TField& from, plat::TField& to) {
  if (dynamic_cast<plat::TBlobField*>(&from) != nullptr) {
    std::string content = ReadBlob(from);
    // Only a picture carries the header; other values keep every byte.
    if (from.DataType() == plat::TFieldType::ftGraphic && StartsWithGraphicHeader(content)) {
      content.erase(0, kGraphicHeaderSize);
    }
    if (dynamic_cast<plat::TBlobField*>(&to) == nullptr) {
      to.SetAsString(content);
      return;
    }
    std::unique_ptr<plat::TStream> stream =
        to.DataSet()->CreateBlobStream(&to, plat::TBlobStreamMode::bmWrite);
    if (!content.empty()) stream->Write(content.data(), static_cast<int32_t>(content.size()));
    return;
  }
  if (from.IsNull()) {
    to.Clear();
  } else if (from.DataType() == plat::TFieldType::ftLargeint) {
    to.SetAsLargeInt(from.AsLargeInt());
  } else if (from.DataType() == plat::TFieldType::ftVarBytes) {
    to.SetAsString(from.AsString());
  } else {
    to.SetAsVariant(from.AsVariant());
  }
}

// The destination field of each source field (null where none), found by
// identifier through the restructure definitions when asked and possible,
// else by name.
std::vector<plat::TField*> MatchFields(plat::TDataSet& source, plat::TDataSet& destination,
                                       bool match_by_id) {
  auto* source_table = dynamic_cast<TRZTable*>(&source);
  const bool by_id =
      match_by_id && source_table != nullptr && dynamic_cast<TRZTable*>(&destination) != nullptr;
  std::vector<plat::TField*> matched;
  for (int32_t i = 0; i < source.Fields().Count(); ++i) {
    plat::TField* field = source.Fields()[i];
    plat::TField* found = nullptr;
    if (by_id && i < source_table->AdvFieldDefs().GetCount()) {
      const int32_t id = source_table->AdvFieldDefs().GetItem(i).object_id;
      const TRZAdvFieldDefs& wanted = source_table->RestructureFieldDefs();
      for (int32_t j = 0; j < wanted.GetCount() && found == nullptr; ++j) {
        if (wanted.GetItem(j).object_id == id)
          found = destination.FindField(wanted.GetItem(j).name);
      }
    }
    if (found == nullptr) found = destination.FindField(field->FieldName());
    matched.push_back(found);
  }
  return matched;
}

// Autoincrement fields are read-only for the program, yet a copy carries
// their stored values over so that rows keep their numbers; the storage
// raises the counter past every value supplied. The fields are writable only
// while the copy runs.
class AutoincValuesWritable {
 public:
  explicit AutoincValuesWritable(const std::vector<plat::TField*>& fields) {
    for (plat::TField* field : fields) {
      if (field != nullptr && field->ReadOnly() &&
          field->DataType() == plat::TFieldType::ftAutoInc) {
        field->SetReadOnly(false);
        unlocked_.push_back(field);
      }
    }
  }
  ~AutoincValuesWritable() {
    for (plat::TField* field : unlocked_) field->SetReadOnly(true);
  }
  AutoincValuesWritable(const AutoincValuesWritable&) = delete;
  AutoincValuesWritable& operator=(const AutoincValuesWritable&) = delete;

 private:
  std::vector<plat::TField*> unlocked_;
};

// The table field behind a field of an open engine table, when it is an
// autoincrement one.
const TRZFieldDef* AutoincFieldOf(TRZTable& table, const plat::TField& field) {
  const TRZFieldDefs& visible = table.Cursor()->VisibleFieldDefs();
  const int32_t visible_no = field.FieldNo() - 1;
  if (visible_no < 0 || visible_no >= visible.GetCount()) return nullptr;
  const TRZFieldDef& def = visible.GetFieldDef(visible_no);
  return IsAutoincAdvancedType(def.AdvancedType()) ? &def : nullptr;
}

// A number an autoincrement column once handed out is never handed out
// again, also when its row is gone: the copy of a table takes the counter
// along with the values.
void CarryAutoincCounters(plat::TDataSet& source, const std::vector<plat::TField*>& targets) {
  auto* from = dynamic_cast<TRZTable*>(&source);
  if (from == nullptr || from->Cursor() == nullptr) return;
  for (size_t i = 0; i < targets.size(); ++i) {
    auto* to = targets[i] != nullptr ? dynamic_cast<TRZTable*>(targets[i]->DataSet()) : nullptr;
    if (to == nullptr || to->Cursor() == nullptr) continue;
    const TRZFieldDef* counted = AutoincFieldOf(*from, *source.Fields()[static_cast<int32_t>(i)]);
    const TRZFieldDef* counting = AutoincFieldOf(*to, *targets[i]);
    if (counted == nullptr || counting == nullptr) continue;
    to->Cursor()->RaiseAutoincCounter(counting->FieldNo(),
                                      from->Cursor()->AutoincCounter(counted->FieldNo()));
    RaiseEngineResult(to->Cursor()->ResultCode(), to->Cursor()->ConstraintMessage());
  }
}

}  // namespace

TRZBatchedCommits::TRZBatchedCommits(TRZDatabase* database, int32_t batch_size,
                                     bool flush_batches)
    : database_(database), batch_size_(batch_size), flush_batches_(flush_batches) {
  if (database_ != nullptr) database_->StartTransaction();
}

TRZBatchedCommits::~TRZBatchedCommits() {
  if (database_ == nullptr || !database_->InTransaction()) return;
  try {
    database_->Rollback();
  } catch (...) {
    // The copy's own failure is the one to report.
  }
}

void TRZBatchedCommits::RecordPosted() {
  if (database_ == nullptr || (++pending_ < batch_size_ && !one_by_one_)) return;
  database_->Commit(flush_batches_);
  pending_ = 0;
  database_->StartTransaction();
}

void TRZBatchedCommits::DropBatch() {
  if (database_ == nullptr) return;
  database_->Rollback();
  pending_ = 0;
  one_by_one_ = true;
  database_->StartTransaction();
}

void TRZBatchedCommits::Finish() {
  if (database_ != nullptr) database_->Commit(true);
}

bool CopyRecords(plat::TDataSet& source, plat::TDataSet& destination, int32_t highest,
                 int32_t lowest, const TRZProgressEvent& progress, bool match_by_id,
                 bool ignore_errors, bool& continue_copy, std::string& log,
                 TRZBatchedCommits* commits) {
  source.CheckBrowseMode();
  int64_t counter = 1;
  const int64_t record_count = source.RecordCount();
  const int64_t step = highest == lowest ? 1 : record_count / (highest - lowest) + 1;
  bool result = true;
  source.Refresh();
  const plat::TBookmark position = source.GetBookmark();
  auto go_back = [&] {
    if (!position.empty() && source.BookmarkValid(position)) source.GotoBookmark(position);
  };
  auto copy = [&]() -> bool {
    const std::vector<plat::TField*> targets = MatchFields(source, destination, match_by_id);
    const AutoincValuesWritable writable(targets);
    // Where the batch not yet committed began, and what the copy had said
    // by then: a batch a refusal took is copied again from there.
    struct BatchStart {
      plat::TBookmark record;
      int64_t counter;
      size_t log_size;
      bool result;
    } batch;
    int64_t last_of_dropped_batch = 0;
    // What lies past a page that cannot be read is out of reach.
    auto readable = [&](const std::function<void()>& move) {
      try {
        move();
        return true;
      } catch (const std::exception& e) {
        if (!ignore_errors) throw;
        log += plat::Format(
            "Error copying table. Record #%d and the records after it could not be read due to "
            "error: %s\r\n",
            counter, std::string(e.what()));
        result = false;
        return false;
      }
    };
    for (bool more = readable([&] { source.First(); }); more && !source.Eof();) {
      if (commits != nullptr && commits->Pending() == 0) {
        batch = {source.GetBookmark(), counter, log.size(), result};
      }
      destination.Insert();
      for (size_t i = 0; i < targets.size(); ++i) {
        if (targets[i] == nullptr) continue;
        plat::TField& from = *source.Fields()[static_cast<int32_t>(i)];
        try {
          CopyFieldValue(from, *targets[i]);
        } catch (const std::exception& e) {
          log += plat::Format(
              "Error copying table. Record #%d, field '%s' was copied with Null value due to "
              "error: %s\r\n",
              counter, from.FieldName(), std::string(e.what()));
          try {
            targets[i]->Clear();
          } catch (...) {
            // The field stays as it is.
          }
          result = false;
          if (!ignore_errors) {
            destination.Cancel();
            throw;
          }
        }
      }
      bool posted = false;
      try {
        destination.Post();
        posted = true;
      } catch (const std::exception& e) {
        log += plat::Format("Error copying table. Record #%d was not imported due to error: %s\r\n",
                            counter, std::string(e.what()));
        log += "\r\n";
        result = false;
        // A refused record must not come back with the next one's insert.
        destination.Cancel();
        if (commits != nullptr && commits->Pending() > 0 && ignore_errors) {
          commits->DropBatch();
          last_of_dropped_batch = counter;
          source.GotoBookmark(batch.record);
          counter = batch.counter;
          log.resize(batch.log_size);
          result = batch.result;
          continue;
        }
        if (!ignore_errors) throw;
      }
      if (posted && commits != nullptr) commits->RecordPosted();
      if (commits != nullptr && counter == last_of_dropped_batch) commits->ResumeBatches();
      ++counter;
      if (!readable([&] { source.Next(); })) break;
      if (progress && (counter - 2) % step == 0) {
        const double share = record_count > 0
                                 ? static_cast<double>(counter - 1) * (highest - lowest) /
                                       static_cast<double>(record_count)
                                 : 0.0;
        const int32_t percent = lowest + static_cast<int32_t>(std::nearbyint(share));
        progress(&source, percent, continue_copy);
        if (!continue_copy) {
          log += "Terminated by User.\r\n";
          return false;
        }
      }
    }
    CarryAutoincCounters(source, targets);
    return result;
  };
  return RunThenFinish<bool>(copy, go_back);
}

}  // namespace rz
