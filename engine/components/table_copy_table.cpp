/*
 * Copies a table's structure and records to another table, in the same database, in memory or in a
 * separate database file. CopyTable opens the source, then its body resolves the destination,
 * creates the table and hands the records to CopyRecords, and its finish step puts the source back
 * as it was. Refusals are thrown, or with ignore_errors logged and answered with false.
 */
#include <memory>

#include "engine/base/containers.h"
#include "engine/base/rz_exception.h"
#include "engine/components/rz_table.h"
#include "engine/components/table_copy.h"
#include "platform/rtl/format.h"
#include "platform/text/collation.h"

namespace rz {

namespace {

bool SameName(const std::string& left, const std::string& right) {
  return plat::UpperCase(left) == plat::UpperCase(right);
}

// A failure of the copy: logged when errors are ignored, raised otherwise.
bool Refuse(bool ignore_errors, std::string& log, int32_t code, const std::string& text) {
  // The text goes through "%s", since a table name in it may contain percent signs that must not
  // be read as format.
  if (!ignore_errors) throw ERZException::CreateFmt(code, "%s", text);
  log += text;
  return false;
}

}  // namespace

TRZOperationSteps TRZTable::OperationSteps(const TDataSetNotifyEvent& before,
                                           const TRZProgressEvent& progress,
                                           const TDataSetNotifyEvent& after,
                                           const std::string& message) {
  // The wrappers hold this table by pointer, so the steps must not outlive it; an unset event
  // gives an empty function.
  auto bound = [this](const TDataSetNotifyEvent& event) -> std::function<void()> {
    if (!event) return nullptr;
    return [this, event] { event(this); };
  };
  const bool silent = Database() != nullptr && Database()->SilentMode();
  return MakeOperationSteps(bound(before), progress, bound(after), message, silent);
}

void TRZTable::MakeSibling(TRZTable& table, const std::string& table_name,
                           const std::string& database_name) const {
  table.SetSessionName(SessionName());
  if (temporary_) table.SetTemporary(true);
  table.SetDatabaseName(database_name);
  table.SetTableName(table_name);
}

bool TRZTable::CopyTable(const std::string& destination_name, std::string& log, int32_t highest,
                         int32_t lowest, bool copy_indexes, bool replace, bool ignore_errors,
                         const std::string& password, const std::string& destination_file,
                         bool* continue_copy) {
  bool proceed = true;
  // The copy works on the caller's flag directly, or on a local one when no pointer was given.
  bool& go_on = continue_copy != nullptr ? *continue_copy : proceed;
  const bool was_active = Active();
  plat::TBookmark position;
  if (was_active) {
    // Taken before the table closes and used only in finish, where BookmarkValid checks it against
    // the reopened table.
    position = GetBookmark();
    Close();
  }
  Open();
  const TRZOperationSteps steps =
      OperationSteps(BeforeCopy, OnCopyProgress, AfterCopy, "Copy Table...");
  // Declared outside the body so that it outlives the destination table, which is connected
  // through it.
  std::unique_ptr<TRZDatabase> other_file;
  auto body = [&]() -> bool {
    std::string destination_database = DatabaseName();
    if (destination_file == "MEMORY") {
      destination_database = "MEMORY";
    } else if (!destination_file.empty()) {
      other_file = std::make_unique<TRZDatabase>();
      if (!SessionName().empty()) other_file->SetSessionName(SessionName());
      other_file->SetDatabaseName(MakeUniqueName("TempDb"));
      other_file->SetDatabaseFileName(destination_file);
      other_file->SetPassword(password);
      try {
        other_file->Open();
      } catch (const std::exception& e) {
        other_file.reset();
        if (!ignore_errors) throw;
        // Nothing can be copied without the destination.
        log += std::string(e.what()) + "\r\n";
        return false;
      }
      destination_database = other_file->DatabaseName();
    }
    // True for an empty name, for this database's own file without regard to case, and for
    // "MEMORY" when the source is in memory. Copying "Orders" of shop.abs to "orders" in
    // "SHOP.ABS" is therefore refused with 30447. The same flag turns batching off below.
    const bool own_database = destination_file.empty() ||
                              SameName(destination_file, Database()->DatabaseFileName()) ||
                              (destination_file == "MEMORY" && InMemory());
    if (own_database && SameName(destination_name, table_name_)) {
      return Refuse(
          ignore_errors, log, 30447,
          plat::Format("Cannot copy table '%s.%s' into it self", destination_file, table_name_));
    }
    steps.before();
    TRZTable destination;
    MakeSibling(destination, destination_name, destination_database);
    // The definitions must be in place before CreateTable, which builds the table from them.
    destination.AdvFieldDefs().Assign(RestructureFieldDefs());
    if (copy_indexes) destination.AdvIndexDefs().Assign(RestructureIndexDefs(), false);
    if (destination.Exists()) {
      // The message names the table that is in the way.
      if (!replace) {
        return Refuse(
            ignore_errors, log, 30448,
            plat::Format("Table '%s.%s' already exists", destination_file, destination_name));
      }
      // From here the old table is gone, and nothing below brings it back if creating or filling
      // the new one fails.
      destination.DeleteTable();
    }
    try {
      destination.CreateTable();
    } catch (const std::exception& e) {
      return Refuse(ignore_errors, log, 30450,
                    plat::Format("Create table '%s.%s' error: '%s'", destination_file,
                                 destination_name, std::string(e.what())));
    }
    destination.Open();
    // Batches apply only to a separate file. If 2,500 records are taken without a refusal, commits
    // follow the 1,000th and 2,000th, and Finish commits the last 500. Declared after the
    // destination, this object is destroyed first and rolls back an unfinished batch while the
    // table still exists.
    TRZBatchedCommits commits(other_file != nullptr && !own_database ? other_file.get() : nullptr);
    CopyRecords(*this, destination, highest, lowest, steps.progress, false, ignore_errors, go_on,
                log, &commits);
    commits.Finish();
    destination.Close();
    return true;
  };
  auto finish = [&] {
    steps.after();
    // A source that was active stays open even if its bookmark no longer holds; one that was
    // closed is closed again.
    if (was_active && !position.empty() && BookmarkValid(position)) {
      GotoBookmark(position);
    } else if (!was_active) {
      Close();
    }
    other_file.reset();
  };
  return RunThenFinish<bool>(body, finish);
}

}  // namespace rz
