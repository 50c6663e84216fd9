#pragma once

// The database both torture programs work on, and one connection's random
// work on it.
//
// Three tables: ACCOUNTS (ID, BALANCE), DOCS (ID autoincrement, TXN, KEYV
// indexed, AMOUNT, SEED, BYTE_COUNT, DATA a BLOB whose bytes follow from SEED
// and SIZE) and TXLOG (TXN primary key, FEE). Every explicit transaction
// moves money between accounts and documents and pays a fee of 1 into its
// own TXLOG row, so
//   sum(BALANCE) + sum(AMOUNT) + sum(FEE) = accounts x opening balance
// holds after every commit, and a transaction seen only in part breaks it.
// Single statements run auto-committed beside them: key updates of DOCS
// and documents of amount 0. The crash torture's connections also run,
// inside the transactions, reads that sort, group or pick distinct rows
// (temporary indexes) and a DROP TABLE that must be refused, roll some
// transactions back on purpose after their TXLOG row (whose key then
// carries kAbandonedMark and must never be found), flush every commit, and
// make, change, restructure and drop a scratch table of the connection
// (scratch_table.h).
// Documents go in through the table component.

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "engine/components/database.h"
#include "engine/components/rz_table.h"
#include "engine/storage/disk/disk_page_manager.h"
#include "engine/sql/query.h"
#include "tests/torture/scratch_table.h"
#include "tests/torture/side_log.h"

namespace rz::torture {

inline constexpr int32_t kAccountCount = 16;
inline constexpr int64_t kOpeningBalance = 100000;
inline constexpr int64_t kLedgerTotal = kAccountCount * kOpeningBalance;
// In the TXLOG key of a transaction rolled back on purpose.
inline constexpr char kAbandonedMark = 'x';
// The names of the scratch tables begin so.
inline constexpr char kScratchPrefix[] = "SCRATCH_";

// The letter followed by the number, e.g. "w3".
std::string Tagged(char letter, int64_t number);

// The bytes of a document's BLOB.
std::string DocumentBytes(int32_t seed, int32_t size);

// The engine's code of a failure: the result code of a record write, else
// the native code; 0 for other exceptions.
int32_t ConflictCode(const std::exception& e);

// Whether the code is one of a conflict with another connection (a lock
// refused, a record changed or deleted by another).
bool IsLockConflict(int32_t code);

// Sets the component up for the ledger file in multi-user mode; a file
// that needs repair is opened as it is.
void ConnectLedger(TRZDatabase& database, const std::string& file_name, const std::string& alias);

// The first column of the first row as an integer; fallback for no row or
// NULL.
int64_t QueryScalar(const std::string& alias, const std::string& sql,
                    const std::map<std::string, int64_t>& params = {}, int64_t fallback = 0);

// Drops every scratch table left in the file (by killed connections);
// nobody else may use the file meanwhile.
void DropScratchTables(const std::string& file_name);

// A fresh database file in multi-user mode with the three tables, their
// indexes and the opening balances.
void CreateLedger(const std::string& file_name);

// Outcome of one random operation.
struct LedgerStep {
  // The transaction's TXLOG key when an explicit transaction committed;
  // empty otherwise.
  std::string committed_txn;
  bool committed = false;
  // The engine's code when the step failed on a lock (-12, -13, 20233 and
  // the table lock codes), 0 otherwise.
  int32_t lock_error = 0;
  // Whether the committed transaction had pages in its spill file.
  bool spilled = false;
};

// One connection (a database component of its own) doing random work.
// Failures other than lock conflicts raise to the caller.
class LedgerConnection {
 public:  // Connection number of its process, connected in multi-user mode; owner
  // names the process uniquely in the file's history, so that the TXLOG
  // keys "<owner>c<number>-<n>" are unique. A scratch log adds the crash
  // torture's work (above), the scratch table's states noted in it.
  LedgerConnection(const std::string& file_name, int32_t number, const std::string& owner,
                   uint32_t seed, SideLog* scratch_log = nullptr);
  ~LedgerConnection();

  // A random operation; a transaction that fails is rolled back.
  LedgerStep RunRandomStep();
  // Big transactions: a document transaction posts that many documents (1
  // unless set), and the file keeps that many pages cached (0: as the
  // engine sizes its cache), so that transactions spill their pages.
  void SetTransactionSize(int32_t documents, int32_t cache_pages);
  TRZDatabase& Database() { return database_; }

 private:
  void Exec(const std::string& sql, const std::map<std::string, int64_t>& ints,
            const std::map<std::string, std::string>& texts = {});
  int32_t RandomAccount() { return static_cast<int32_t>(random_() % kAccountCount) + 1; }
  int64_t RandomDocumentId();
  TRZDiskPageManager& DiskStore() const;

  // Explicit transactions; false when there was nothing to do.
  bool Transfer();
  bool AddDocument(const std::string& txn);
  bool RemoveDocument();
  // Inside a transaction: a sorting read, and a drop that must be refused.
  void SortingRead();
  void RefusedDrop();
  // Auto-committed single statements.
  void ChangeKey();
  void AddFreeDocument();
  // Inserts through the table component: the BLOB goes in as a field value.
  void PostDocument(const std::string& txn, int64_t amount, int32_t size);

  TRZDatabase database_;
  TRZTable documents_;
  std::string alias_;
  std::string txn_prefix_;
  int64_t txn_counter_ = 0;
  std::minstd_rand random_;
  int32_t documents_per_transaction_ = 1;
  bool crash_work_;
  std::unique_ptr<ScratchTable> scratch_;
};

}  // namespace rz::torture
