#pragma once

// The dataset that runs SQL text. Preparing creates the processor that
// parses and runs the text; opening runs it and shows the last statement's
// result, ExecSQL runs it for its changes. A query not prepared explicitly
// frees its processor (and with it the result) when it closes or when
// ExecSQL ends.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/components/rz_dataset.h"
#include "engine/sql/sql_lines.h"
#include "engine/sql/sql_processor.h"
#include "platform/data/data_source.h"
#include "platform/data/params.h"

namespace rz {

class TRZQuery;

// A query's link to the master of its parameters: the query reopens with
// the master's new values when the master opens or moves to another
// record, and posts its own pending edit before the master moves.
class TRZQueryDataLink : public plat::TDetailDataLink {
 public:
  explicit TRZQueryDataLink(TRZQuery& query) : query_(query) {}
  plat::TDataSet* DetailDataSet() const override;

 protected:
  void ActiveChanged() override;
  void RecordChanged(plat::TField* field) override;
  void CheckBrowseMode() override;

 private:
  // Closes and opens an active query, unless the master is closed or
  // setting a key.
  void RefreshParams();

  TRZQuery& query_;
};

class TRZQuery : public TRZDataSet {
 public:
  explicit TRZQuery(plat::TComponent* owner = nullptr);
  ~TRZQuery() override;

  // The text as lines; every change closes and un-prepares the query and,
  // with ParamCheck, derives the parameters anew from ":name" marks,
  // keeping the values of names that survive (a colon between double
  // quotes makes none).
  TRZSQLLines& SQL() { return sql_; }
  // Replaces the whole text when it differs (one change of the lines).
  void SetSQL(const std::string& text);
  plat::TParams& Params() { return params_; }
  plat::TParam& ParamByName(const std::string& name) { return params_.ParamByName(name); }
  bool ParamCheck() const { return param_check_; }
  void SetParamCheck(bool value) { param_check_ = value; }
  bool RequestLive() const { return request_live_; }
  void SetRequestLive(bool value) { request_live_ = value; }
  // The master whose fields give the values of parameters that code left
  // unbound. Raises EDatabaseError "Circular datalinks are not allowed"
  // when the source's dataset takes its records from this query.
  plat::TDataSource* DataSource() const { return link_.DataSource(); }
  void SetDataSource(plat::TDataSource* source) { link_.SetDataSource(source); }
  plat::TDataSource* GetDataSource() const override { return link_.DataSource(); }

  // Raise 30142 for a text shorter than 2 characters, 30141 while open.
  void Prepare();
  void UnPrepare();
  bool Prepared() const { return prepared_; }
  // Runs the text without opening; the dataset must be closed.
  void ExecSQL();
  // The last execution's count (summed over the script), -1 before any.
  int32_t RowsAffected() const;

  bool IsQuery() const override { return true; }
  void CloseAndRelease() override;
  // Clearing the last flag un-prepares first.
  void SetDBFlag(int32_t flag, bool value) override;

 protected:
  void OpenCursor() override;
  void DestroyHandle() override;
  // A read-only result is a copy of the rows: the statement runs again
  // with the current parameters and the query stands before its first
  // row; the rows of the old copy that are still there (equal, or changed
  // in their place between equal ones) are mapped to the new copy. A live
  // result reads its table and refreshes in place.
  void InternalRefresh() override;
  // Bookmarks carry the number of refreshes of the result they were taken
  // in; one taken before the last refreshes leads to the row's new place,
  // or to no row when the row is gone.
  plat::TBookmark GetBookmarkData(plat::TRecordBuffer buffer) override;
  void InternalGotoBookmark(const plat::TBookmark& bookmark) override;

 private:
  static constexpr int32_t kDBFlagPrepared = 1;
  static constexpr int32_t kDBFlagExecSQL = 2;

  void SQLChanged();
  void SetPrepared(bool value);
  // Prepares, hands the parameters over and runs the text; the result
  // cursor when opening (owned by the processor).
  TRZLocalCursor* CreateCursor(bool open);
  // Unbound parameters take name, type and value of the master's field of
  // their name (EDatabaseError when it has none) and stay unbound.
  void TakeMasterParams();
  void CopyParams();
  struct ResultRow {
    TRZRecordAddress address;
    std::string values;
  };
  // Every row of the open result, in order.
  std::vector<ResultRow> ResultRows();
  // Maps the rows of the old result that are still there to the new one.
  void RecordMoves(const std::vector<ResultRow>& before, const std::vector<ResultRow>& after);

  std::unique_ptr<TRZLocalSQLProcessor> processor_;
  TRZQuerySettings settings_;
  TRZSQLLines sql_;
  bool prepared_ = false;
  plat::TParams params_;
  TRZQueryDataLink link_{*this};
  int32_t cached_rows_affected_ = -1;
  bool request_live_ = false;
  bool param_check_ = true;
  bool rows_valid_ = false;
  TRZLocalCursor* query_cursor_ = nullptr;
  uint32_t refreshes_ = 0;
  // For each of the last refreshes, oldest first: where the rows of the
  // result before it stand after it (by record address).
  std::deque<std::unordered_map<uint64_t, TRZRecordAddress>> moves_;
};

}  // namespace rz
