#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "engine/base/containers.h"
#include "engine/base/rz_exception.h"
#include "engine/components/database.h"
#include "engine/components/rz_table.h"
#include "engine/components/unfinished_restructures.h"
#include "engine/storage/disk/commit_journal.h"
#include "platform/data/database_error.h"
#include "platform/os/file.h"
#include "platform/rtl/format.h"
#include "platform/text/collation.h"

namespace rz {

namespace {

// The file's contents reach the disk before anything depends on them.
bool FlushFile(const std::string& file_name) {
  const int handle = plat::FileOpen(file_name, plat::FileAccess::kReadWrite);
  if (handle < 0) return false;
  const bool flushed = plat::FileFlush(handle);
  plat::FileClose(handle);
  return flushed;
}

// A closed copy's journal that is empty holds nothing to roll back.
void RemoveEmptyJournal(const std::string& file_name) {
  const std::string journal = CommitJournalName(file_name);
  if (plat::FileSizeOf(journal) == 0) plat::FileDelete(journal);
}

// The log lines of the pages a repair stepped over.
std::string UnreadPagesText(const std::vector<TRZUnreadPage>& pages) {
  std::string text;
  for (const TRZUnreadPage& page : pages) {
    text += page.page_list
                ? plat::Format(
                      "Table '%s': its list of record pages could not be read (%s); its records "
                      "were found by the pages that name the table.\r\n",
                      page.table_name, page.reason)
                : plat::Format(
                      "Table '%s': page %d could not be read (%s); the %d records on it are "
                      "lost.\r\n",
                      page.table_name, page.page_no, page.reason, page.records);
  }
  return text;
}

// Whether two names lead to one file, also one that does not exist yet.
bool NamesOneFile(const std::string& a, const std::string& b) {
  if (plat::SameFile(a, b)) return true;
  std::error_code unknown;
  const std::filesystem::path one = std::filesystem::weakly_canonical(a, unknown);
  return !unknown && one == std::filesystem::weakly_canonical(b, unknown) && !unknown;
}

// Opens the copy's file under a name of its own, in the session given.
void OpenCopy(TRZDatabase& copy, const std::string& session_name, const char* alias,
              const std::string& file_name, const std::string& password) {
  if (!session_name.empty()) copy.SetSessionName(session_name);
  copy.SetDatabaseName(MakeUniqueName(alias));
  copy.SetDatabaseFileName(file_name);
  copy.SetPassword(password);
  copy.SetSilentMode(true);
  copy.Open();
}

// A table whose copy failed part-way is in the copy all the same, with its
// structure and the records that reached it; false when even its
// structure could not be read.
bool KeepTableInCopy(TRZTable& source, const std::string& session_name,
                     const std::string& new_file_name, const std::string& password) {
  try {
    TRZDatabase copy;
    OpenCopy(copy, session_name, "KeptTable", new_file_name, password);
    TRZTable kept;
    if (!session_name.empty()) kept.SetSessionName(session_name);
    kept.SetDatabaseName(copy.DatabaseName());
    kept.SetTableName(source.TableName());
    if (kept.Exists()) return true;
    if (!source.Active()) source.Open();
    kept.AdvFieldDefs().Assign(source.RestructureFieldDefs());
    kept.AdvIndexDefs().Assign(source.RestructureIndexDefs(), false);
    kept.CreateTable();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::vector<std::string> UpperCasedSorted(std::vector<std::string> names) {
  for (std::string& name : names) name = plat::UpperCase(name);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

bool TRZDatabase::CopyEveryTable(const std::string& new_file_name, const TRZOperationSteps& steps,
                                 std::string& log, bool repair_mode, TRZWholeCopy& outcome) {
  std::vector<std::string> names;
  session_object_->GetTableNames(names);
  // A repair's open leaves an unfinished restructure's successor in the
  // file it must not change; the table it was meant for is copied as it is.
  std::erase_if(names, IsRestructureSuccessor);
  outcome.unnamed_lost_tables = session_object_->UnreadTableNames();
  const int32_t count = static_cast<int32_t>(names.size());
  for (int32_t i = 0; i < count; ++i) {
    const std::string& name = names[static_cast<size_t>(i)];
    TRZTable table;
    bool proceed = true;
    int64_t records = -1;
    try {
      if (!session_name_.empty()) table.SetSessionName(session_name_);
      table.SetDatabaseName(database_name_);
      table.SetTableName(name);
      table.Open();
      records = table.RecordCount();
      table.Close();
      table.OnCopyProgress = steps.progress;
      // No wait window of its own for each table.
      table.BeforeCopy = [](plat::TDataSet*) {};
      table.AfterCopy = [](plat::TDataSet*) {};
      const size_t log_size = log.size();
      const bool copied =
          table.CopyTable(name, log, (i + 1) * 100 / count - 1, i * 100 / count, true, false,
                          repair_mode, password_, new_file_name, &proceed);
      log += UnreadPagesText(session_object_->TakeUnreadPages());
      if (!proceed) return false;
      (copied ? outcome.copied_tables : outcome.lost_tables)
          .push_back({name, records, log.size() == log_size});
    } catch (const std::exception& e) {
      const std::string line = plat::Format("Problem occurred while copying table '%s': '%s'",
                                            name, std::string(e.what()));
      log += UnreadPagesText(session_object_->TakeUnreadPages()) + line + "\r\n";
      if (!repair_mode) throw ERZException::CreateFmt(20199, "%s", line);
      if (KeepTableInCopy(table, session_name_, new_file_name, password_)) {
        log += plat::Format(
            "Table '%s' could not be copied whole: it is in the repaired database with its "
            "structure and the records copied before the failure.\r\n",
            name);
        outcome.copied_tables.push_back({name, records, false});
      } else {
        outcome.lost_tables.push_back({name, records, false});
      }
    }
  }
  return true;
}

bool TRZDatabase::CopyMatches(const std::string& file_name, const TRZWholeCopy& outcome,
                              std::string& log) {
  try {
    TRZDatabase copy;
    OpenCopy(copy, session_name_, "CheckDatabase", file_name, password_);
    std::vector<std::string> names;
    copy.SessionObject()->GetTableNames(names);
    std::vector<std::string> expected;
    for (const TRZCopiedTable& copied : outcome.copied_tables) expected.push_back(copied.name);
    if (UpperCasedSorted(names) != UpperCasedSorted(expected)) return false;
    std::string shortfalls;
    for (const TRZCopiedTable& copied : outcome.copied_tables) {
      if (copied.records < 0) continue;
      TRZTable table;
      if (!session_name_.empty()) table.SetSessionName(session_name_);
      table.SetDatabaseName(copy.DatabaseName());
      table.SetTableName(copied.name);
      table.Open();
      const int64_t count = table.RecordCount();
      if (copied.exact && count != copied.records) return false;
      if (count < copied.records) {
        shortfalls += plat::Format("\r\nTable '%s': %d of its %d records could not be copied.\r\n",
                                   copied.name, copied.records - count, copied.records);
      }
    }
    log += shortfalls;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

TRZDatabase::TRZWholeCopy TRZDatabase::RunWholeDatabaseCopy(const std::string& new_file_name,
                                                            std::string& log, bool repair_mode,
                                                            const TRZWholeCopyDone& done) {
  CheckNameAndAttach();
  RequireDisconnected();
  RefuseSharedFile();
  // Making the copy first deletes any file of its name: the database's own
  // would be gone, and its journal, which the database's next commit
  // empties, is the database's too.
  const char* own = NamesOneFile(new_file_name, database_file_name_) ? "own file"
                    : NamesOneFile(new_file_name, CommitJournalName(database_file_name_))
                        ? "journal"
                        : nullptr;
  if (own != nullptr) {
    throw ERZException::CreateFmt(30456, "Operation %s failed: %s",
                                  repair_mode ? "RepairDatabase" : "CompactDatabase",
                                  plat::Format("'%s' is the database's %s", new_file_name, own));
  }
  auto bound = [this](const TNotifyEvent& event) -> std::function<void()> {
    if (!event) return nullptr;
    return [this, event] { event(this); };
  };
  const TRZOperationSteps steps =
      repair_mode ? MakeOperationSteps(bound(BeforeRepair), OnRepairProgress, bound(AfterRepair),
                                       "Repairing Database...", silent_mode_)
                  : MakeOperationSteps(bound(BeforeCompact), OnCompactProgress, bound(AfterCompact),
                                       "Compacting Database...", silent_mode_);
  steps.before();
  log.clear();
  auto target = std::make_unique<TRZDatabase>();
  if (!session_name_.empty()) target->SetSessionName(session_name_);
  target->SetDatabaseFileName(new_file_name);
  target->SetDatabaseName(MakeUniqueName("TempDatabase"));
  target->SetPassword(password_);
  target->crypto_code_ = crypto_code_;
  target->page_size_ = page_size_;
  target->pages_per_extent_ = pages_per_extent_;
  target->SetMaxConnections(max_connections_);
  const bool exclusive = exclusive_;
  const bool silent = silent_mode_;
  const bool read_only = read_only_;
  TRZWholeCopy outcome;
  bool created = false;
  auto body = [&]() -> bool {
    try {
      created = true;
      target->CreateDatabase();
      target->Open();
      // The copy counts only once complete and checked: it is flushed once,
      // at its end, not at each of its commits.
      target->SessionObject()->SetFlushCommits(false);
    } catch (const std::exception& e) {
      log += plat::Format("Create database error: '%s'", std::string(e.what()));
      if (!repair_mode) {
        throw ERZException::CreateFmt(30449, "Create database error: '%s'", std::string(e.what()));
      }
      return false;
    }
    exclusive_ = true;
    silent_mode_ = true;
    // A repair takes a file cut short: what its lost pages held is lost.
    salvage_ = repair_mode;
    Open();
    silent_mode_ = silent;
    salvage_ = false;
    // An exclusive open that fell back to reading shares the file with
    // another process.
    if (read_only_) {
      Close();
      plat::DatabaseError("Cannot perform this operation on an open database", this);
    }
    // The file stays open, and so exclusively held, until the copy is done
    // with: another process that opened it before the swap would commit
    // to a file about to become the backup.
    session_object_->SetSkipPageCheck(true);
    bool finished = false;
    try {
      finished = CopyEveryTable(new_file_name, steps, log, repair_mode, outcome);
    } catch (...) {
      session_object_->SetSkipPageCheck(false);
      throw;
    }
    session_object_->SetSkipPageCheck(false);
    if (!finished) return false;
    bool proceed = true;
    if (steps.progress) steps.progress(this, 100, proceed);
    target->SessionObject()->TruncateFile();
    target->Close();
    for (const TRZCopiedTable& lost : outcome.lost_tables) {
      log += plat::Format(
          "\r\nTable '%s' could not be copied and is missing from the repaired database.\r\n",
          lost.name);
      if (lost.records >= 0) log += plat::Format("Its %d records are lost.\r\n", lost.records);
    }
    if (outcome.unnamed_lost_tables > 0) {
      log += plat::Format(
          "\r\nThe list of tables could not be read whole: the %d tables it names past the "
          "part that could be read are missing from the repaired database.\r\n",
          outcome.unnamed_lost_tables);
    }
    // A copy without a single table would replace the file that still
    // holds whatever could not be read.
    if (repair_mode && outcome.copied_tables.empty() && !outcome.Whole()) {
      log += "\r\nNothing could be salvaged: the database is left as it was.\r\n";
      return false;
    }
    if (!FlushFile(new_file_name) || !CopyMatches(new_file_name, outcome, log)) {
      log += plat::Format("\r\nThe copy '%s' does not hold the database's tables and records.\r\n",
                          new_file_name);
      return false;
    }
    if (!repair_mode && !log.empty()) return false;
    if (done) done();
    return true;
  };
  auto finish = [&] {
    target.reset();
    RemoveEmptyJournal(new_file_name);
    exclusive_ = exclusive;
    silent_mode_ = silent;
    salvage_ = false;
    read_only_ = read_only;
    steps.after();
    Close();
  };
  // A copy that was not made is not left behind; one made is the caller's,
  // also when its swap failed.
  try {
    outcome.made = RunThenFinish<bool>(body, finish);
  } catch (...) {
    if (created) plat::FileDelete(new_file_name);
    throw;
  }
  if (!outcome.made && created) plat::FileDelete(new_file_name);
  return outcome;
}

}  // namespace rz
