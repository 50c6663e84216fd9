/*
 * Creates the ledger file and runs random work on it through a LedgerConnection, keeping one sum
 * unchanged: all BALANCE plus all AMOUNT plus all FEE. Transfer, AddDocument and RemoveDocument
 * each take 1 more from the accounts than they move, and RunRandomStep balances that with a TXLOG
 * row of FEE 1 in the same transaction. Key changes, documents of amount 0 and scratch table steps
 * run outside such a transaction and leave the sum alone. Lock conflicts are expected and come
 * back in the step result, while other exceptions reach the caller after a rollback.
 */
#include "tests/torture/shop_ledger.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "engine/base/rz_exception.h"
#include "engine/components/engine_error.h"
#include "engine/components/rz_table.h"
#include "engine/storage/disk_table/disk_database.h"

namespace rz::torture {

// Codes of a conflict with another connection: the record changed or
// deleted by another (-4 to -7; 10026 when the documents table stood on a
// record another process deleted), record locked (-12), table locked
// (-13), the commit's write locks (20233), and reads, opens and statements
// refused a table lock.
bool IsLockConflict(int32_t code) {
  // RunRandomStep swallows the codes listed here and ScratchTable::Run goes on from its old state
  // after them. A code may be added only if it means that the statement was not carried out.
  switch (code) {
    case -4:
    case -5:
    case -6:
    case -7:
    case 10026:
    case -12:
    case -13:
    case 20208:
    case 20209:
    case 20212:
    case 20214:
    case 20215:
    case 20216:
    case 20217:
    case 20228:
    case 20233:
      return true;
    default:
      return false;
  }
}

namespace {

void SetParams(TRZQuery& query, const std::map<std::string, int64_t>& ints,
               const std::map<std::string, std::string>& texts) {
  // Integers are bound with 32 bits, so ids and amounts passed in must fit that range.
  for (const auto& [name, value] : ints) {
    query.ParamByName(name).SetAsInteger(static_cast<int32_t>(value));
  }
  for (const auto& [name, value] : texts) query.ParamByName(name).SetAsString(value);
}

void CreateTable(const std::string& alias, const std::string& name,
                 const std::function<void(TRZTable&)>& define) {
  TRZTable table;
  table.SetDatabaseName(alias);
  table.SetTableName(name);
  define(table);
  table.CreateTable();
}

}  // namespace

// Gives 0 for an exception that is not the engine's, which IsLockConflict does not take as a
// conflict, so such errors are thrown on.
int32_t ConflictCode(const std::exception& e) {
  if (auto* engine = dynamic_cast<const ERZEngineError*>(&e)) return engine->ErrorCode();
  if (auto* native = dynamic_cast<const ERZException*>(&e)) return native->NativeError();
  return 0;
}

void ConnectLedger(TRZDatabase& database, const std::string& file_name, const std::string& alias) {
  database.SetDatabaseName(alias);
  database.SetDatabaseFileName(file_name);
  database.SetMultiUser(true);
  database.SetMaxConnections(40);
  // A file left half-committed must never reach a question; the checker
  // reports it instead.
  database.OnNeedRepair = [](plat::TComponent*, bool& repair) { repair = false; };
}

// Returns the first column of the first row. The fallback covers both no row at all and a NULL,
// which is what MAX gives over an empty table.
int64_t QueryScalar(const std::string& alias, const std::string& sql,
                    const std::map<std::string, int64_t>& params, int64_t fallback) {
  TRZQuery query;
  query.SetDatabaseName(alias);
  query.SetSQL(sql);
  SetParams(query, params, {});
  query.Open();
  int64_t value = fallback;
  if (!query.Eof() && !query.Fields()[0]->IsNull()) value = query.Fields()[0]->AsLargeInt();
  query.Close();
  return value;
}

std::string Tagged(char letter, int64_t number) {
  return std::string(1, letter).append(std::to_string(number));
}

// The bytes follow from seed and size alone, and a DOCS row stores both, so its BLOB can be made
// again and compared. Setting the lowest bit gives seeds 6 and 7 the same stream. A change here
// would make documents already stored look damaged.
std::string DocumentBytes(int32_t seed, int32_t size) {
  std::string bytes(static_cast<size_t>(size), '\0');
  std::minstd_rand random(static_cast<uint32_t>(seed) | 1u);
  for (char& c : bytes) c = static_cast<char>(random() >> 7);
  return bytes;
}

void DropScratchTables(const std::string& file_name) {
  TRZDatabase database;
  ConnectLedger(database, file_name, "LedgerScratch");
  database.Open();
  // The names are collected before the first table is deleted, so the deletions do not disturb the
  // listing.
  std::vector<std::string> names;
  database.GetTableNames(names);
  for (const std::string& name : names) {
    if (name.starts_with(kScratchPrefix)) {
      TRZTable table;
      table.SetDatabaseName("LedgerScratch");
      table.SetTableName(name);
      table.DeleteTable();
    }
  }
  database.Close();
}

void CreateLedger(const std::string& file_name) {
  TRZDatabase database;
  ConnectLedger(database, file_name, "LedgerSetup");
  database.CreateDatabase();
  database.Open();
  using plat::TFieldType;
  CreateTable("LedgerSetup", "ACCOUNTS", [](TRZTable& t) {
    t.FieldDefs().Add("ID", TFieldType::ftInteger);
    t.FieldDefs().Add("BALANCE", TFieldType::ftInteger);
    t.IndexDefs().Add("PK_ACCOUNTS", "ID", plat::ixPrimary);
  });
  CreateTable("LedgerSetup", "DOCS", [](TRZTable& t) {
    t.FieldDefs().Add("ID", TFieldType::ftAutoInc);
    t.FieldDefs().Add("TXN", TFieldType::ftString, 24);
    t.FieldDefs().Add("KEYV", TFieldType::ftInteger);
    t.FieldDefs().Add("AMOUNT", TFieldType::ftInteger);
    t.FieldDefs().Add("SEED", TFieldType::ftInteger);
    t.FieldDefs().Add("BYTE_COUNT", TFieldType::ftInteger);
    t.FieldDefs().Add("DATA", TFieldType::ftBlob);
    t.IndexDefs().Add("PK_DOCS", "ID", plat::ixPrimary);
    t.IndexDefs().Add("IX_DOCS_KEYV", "KEYV", 0);
  });
  CreateTable("LedgerSetup", "TXLOG", [](TRZTable& t) {
    // A transaction's name, such as Ac3-17, must fit in 24 characters here and in DOCS. As the
    // primary key it can be logged just once.
    t.FieldDefs().Add("TXN", TFieldType::ftString, 24);
    t.FieldDefs().Add("FEE", TFieldType::ftInteger);
    t.IndexDefs().Add("PK_TXLOG", "TXN", plat::ixPrimary);
  });
  TRZQuery insert;
  insert.SetDatabaseName("LedgerSetup");
  insert.SetSQL("INSERT INTO ACCOUNTS (ID, BALANCE) VALUES (:id, :balance)");
  // These rows set the sum that must be kept, kAccountCount * kOpeningBalance, as DOCS and TXLOG
  // are still empty.
  for (int32_t id = 1; id <= kAccountCount; ++id) {
    insert.ParamByName("id").SetAsInteger(id);
    insert.ParamByName("balance").SetAsInteger(static_cast<int32_t>(kOpeningBalance));
    insert.ExecSQL();
  }
  database.Close();
}

// Owner A and number 3 give the alias L3 and the transaction prefix Ac3, which also names the
// scratch table. Passing a scratch log is what turns crash work on; with null, scratch_ stays
// empty. Seeds that differ only in the lowest bit produce the same run.
LedgerConnection::LedgerConnection(const std::string& file_name, int32_t number,
                                   const std::string& owner, uint32_t seed, SideLog* scratch_log)
    : alias_(Tagged('L', number)),
      txn_prefix_(owner + Tagged('c', number)),
      random_(seed | 1u),
      crash_work_(scratch_log != nullptr) {
  if (crash_work_) {
    scratch_ = std::make_unique<ScratchTable>(alias_, kScratchPrefix + txn_prefix_, *scratch_log);
  }
  ConnectLedger(database_, file_name, alias_);
  database_.Open();
  documents_.SetDatabaseName(alias_);
  documents_.SetTableName("DOCS");
  documents_.Open();
}

LedgerConnection::~LedgerConnection() {
  try {
    documents_.Close();
    database_.Close();
  } catch (...) {
    // A worker ends by being killed or by returning; neither reports this.
  }
}

void LedgerConnection::Exec(const std::string& sql, const std::map<std::string, int64_t>& ints,
                            const std::map<std::string, std::string>& texts) {
  TRZQuery query;
  query.SetDatabaseName(alias_);
  query.SetSQL(sql);
  SetParams(query, ints, texts);
  query.ExecSQL();
}

// Draws a number from 1 to the highest id and takes the next document at or above it, which skips
// gaps: with ids 2, 5 and 9, a draw of 3 gives 5. Returns 0 for an empty table, or if the
// documents from there on have vanished between the two queries.
int64_t LedgerConnection::RandomDocumentId() {
  const int64_t last = QueryScalar(alias_, "SELECT MAX(ID) FROM DOCS", {}, 0);
  if (last == 0) return 0;
  const int64_t from = static_cast<int64_t>(random_() % static_cast<uint32_t>(last)) + 1;
  return QueryScalar(alias_, "SELECT MIN(ID) FROM DOCS WHERE ID >= :from", {{"from", from}}, 0);
}

// For amount 40 one account loses 41 and the other gains 40; the missing 1 is the FEE that
// RunRandomStep logs. Both draws may give the same account, which then loses just the fee.
bool LedgerConnection::Transfer() {
  const int32_t from = RandomAccount();
  const int32_t to = RandomAccount();
  const int64_t amount = random_() % 100;
  Exec("UPDATE ACCOUNTS SET BALANCE = BALANCE - :amount WHERE ID = :id",
       {{"amount", amount + 1}, {"id", from}});
  Exec("UPDATE ACCOUNTS SET BALANCE = BALANCE + :amount WHERE ID = :id",
       {{"amount", amount}, {"id", to}});
  return true;
}

bool LedgerConnection::AddDocument(const std::string& txn) {
  for (int32_t n = 0; n < documents_per_transaction_; ++n) {
    const int64_t amount = random_() % 50;
    // The fee is taken with the first document only, since the transaction logs a single FEE.
    // Amounts 10, 20 and 30 cost the accounts 61: 60 in documents and 1 in TXLOG.
    Exec("UPDATE ACCOUNTS SET BALANCE = BALANCE - :amount WHERE ID = :id",
         {{"amount", amount + (n == 0 ? 1 : 0)}, {"id", RandomAccount()}});
    // Mostly small values on shared pages, some spanning several pages.
    PostDocument(txn, amount,
                 static_cast<int32_t>(random_() % 4 == 0 ? random_() % 20000 : random_() % 600));
  }
  return true;
}

void LedgerConnection::SetTransactionSize(int32_t documents, int32_t cache_pages) {
  // With no document nothing would pay the logged fee and the sum would be off by 1, hence the
  // minimum of 1.
  documents_per_transaction_ = std::max(documents, 1);
  if (cache_pages > 0) DiskStore().SetCachePages(cache_pages);
}

// Needs an open database. The reference cast throws std::bad_cast if the session's data is not a
// disk database.
TRZDiskPageManager& LedgerConnection::DiskStore() const {
  return *dynamic_cast<TRZDiskDatabaseData&>(*database_.SessionObject()->DatabaseData())
              .DiskPageManager();
}

void LedgerConnection::PostDocument(const std::string& txn, int64_t amount, int32_t size) {
  const auto seed = static_cast<int32_t>(random_() % 1000000);
  documents_.Append();
  documents_.FieldByName("TXN")->SetAsString(txn);
  documents_.FieldByName("KEYV")->SetAsInteger(static_cast<int32_t>(random_() % 1000));
  documents_.FieldByName("AMOUNT")->SetAsInteger(static_cast<int32_t>(amount));
  documents_.FieldByName("SEED")->SetAsInteger(seed);
  documents_.FieldByName("BYTE_COUNT")->SetAsInteger(size);
  documents_.FieldByName("DATA")->SetAsString(DocumentBytes(seed, size));
  documents_.Post();
}

// A document of amount 30 gives an account 29 and leaves 1 for the fee. Another connection may
// delete the document after its amount was read; then no row is affected, and the false result
// makes RunRandomStep roll the credit back. The fallback of -1 cannot be confused with a real
// amount, as those are 0 or more.
bool LedgerConnection::RemoveDocument() {
  const int64_t id = RandomDocumentId();
  if (id == 0) return false;
  const int64_t amount =
      QueryScalar(alias_, "SELECT AMOUNT FROM DOCS WHERE ID = :id", {{"id", id}}, -1);
  if (amount < 0) return false;
  // Accounts first: every transaction changes the tables in one order, so
  // two of them never wait for each other.
  Exec("UPDATE ACCOUNTS SET BALANCE = BALANCE + :amount WHERE ID = :id",
       {{"amount", amount - 1}, {"id", RandomAccount()}});
  TRZQuery remove;
  remove.SetDatabaseName(alias_);
  remove.SetSQL("DELETE FROM DOCS WHERE ID = :id AND AMOUNT = :amount");
  SetParams(remove, {{"id", id}, {"amount", amount}}, {});
  remove.ExecSQL();
  return remove.RowsAffected() == 1;
}

void LedgerConnection::SortingRead() {
  static const char* const kReads[] = {
      "SELECT ID FROM ACCOUNTS ORDER BY BALANCE DESC",
      "SELECT KEYV, COUNT(*) FROM DOCS GROUP BY KEYV",
      "SELECT DISTINCT BALANCE FROM ACCOUNTS",
      "SELECT FEE FROM TXLOG ORDER BY TXN DESC",
  };
  // The value is dropped; what matters is that the sort or grouping runs within the open
  // transaction and raises no error.
  QueryScalar(alias_, kReads[random_() % std::size(kReads)]);
}

// Needs scratch_, so it is called in crash work alone. The refusal is caught here and the
// surrounding transaction goes on; a drop that succeeds raises logic_error, which is no lock
// conflict and so reaches the caller.
void LedgerConnection::RefusedDrop() {
  if (!scratch_->Exists()) return;  // a missing table's drop is no error
  bool refused = false;
  try {
    Exec(std::string("DROP TABLE ") + kScratchPrefix + txn_prefix_, {});
  } catch (const ERZException&) {
    refused = true;
  }
  if (!refused) throw std::logic_error("DROP TABLE ran inside a transaction");
}

// Changes the indexed column and no amount, so IX_DOCS_KEYV has to move an entry while the sum
// stays the same.
void LedgerConnection::ChangeKey() {
  const int64_t id = RandomDocumentId();
  if (id == 0) return;
  Exec("UPDATE DOCS SET KEYV = :keyv WHERE ID = :id", {{"keyv", random_() % 1000}, {"id", id}});
}

void LedgerConnection::AddFreeDocument() {
  PostDocument("", 0, static_cast<int32_t>(random_() % 3000));
}

LedgerStep LedgerConnection::RunRandomStep() {
  LedgerStep step;
  // Kinds 0 to 3 transfer, 4 to 6 add documents, 7 removes one, 8 changes a key and 9 adds a free
  // document. Kinds 10 to 12 use scratch_, which exists only in crash work, so the range must stay
  // tied to crash_work_.
  const uint32_t kind = random_() % (crash_work_ ? 13 : 10);
  try {
    if (kind >= 8) {
      if (kind == 8) {
        ChangeKey();
      } else if (kind == 9) {
        AddFreeDocument();
      } else {
        scratch_->RunRandomStep(random_);
      }
      step.committed = true;
      return step;
    }
    const bool abandon = crash_work_ && random_() % 6 == 0;
    // A transaction to be rolled back on purpose carries a different mark in its name, so one that
    // reached the file can be recognised. The counter also advances for steps that fail, which
    // keeps names unique within the connection.
    const std::string txn = txn_prefix_ + Tagged(abandon ? kAbandonedMark : '-', ++txn_counter_);
    database_.StartTransaction();
    const bool changed = kind < 4 ? Transfer() : kind < 7 ? AddDocument(txn) : RemoveDocument();
    if (!changed) {
      database_.Rollback();
      return step;
    }
    if (crash_work_) {
      SortingRead();
      if (random_() % 8 == 0) RefusedDrop();
    }
    // Logged in the same transaction as the balance changes, so the fee and the name appear in the
    // file together with them or not at all.
    Exec("INSERT INTO TXLOG (TXN, FEE) VALUES (:txn, 1)", {}, {{"txn", txn}});
    if (crash_work_) SortingRead();
    if (abandon) {
      database_.Rollback();
      return step;
    }
    step.spilled = DiskStore().SpilledPages(database_.SessionObject()->SessionId()) > 0;
    database_.Commit(crash_work_ || random_() % 2 == 0);
    // Set after Commit has returned, so a commit that throws is not reported as done. The steps
    // from kind 8 up set committed too but leave committed_txn unset.
    step.committed = true;
    step.committed_txn = txn;
  } catch (const std::exception& e) {
    // A conflict in Post can leave documents_ in the middle of an insert; the record is cancelled
    // before the rollback so that the next step starts from browsing. Steps outside a transaction
    // have nothing to roll back.
    if (documents_.State() != plat::TDataSetState::dsBrowse) documents_.Cancel();
    if (database_.InTransaction()) database_.Rollback();
    step.lock_error = ConflictCode(e);
    if (!IsLockConflict(step.lock_error)) throw;
  }
  return step;
}

}  // namespace rz::torture
