#pragma once

// The dataset that runs SQL text. Preparing creates the processor that
// parses and runs the text; opening runs it and shows the last statement's
// result, ExecSQL runs it for its changes. A query not prepared explicitly
// frees its processor (and with it the result) when it closes or when
// ExecSQL ends.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/components/rz_dataset.h"
#include "engine/sql/sql_processor.h"
#include "platform/data/params.h"

namespace rz {

class TRZQuery : public TRZDataSet {
 public:
  explicit TRZQuery(plat::TComponent* owner = nullptr);
  ~TRZQuery() override;

  const std::string& SQL() const { return sql_; }
  // A different text closes and un-prepares the query; with ParamCheck the
  // parameters are derived anew from ":name" marks, keeping the values of
  // names that survive (a colon between double quotes makes none).
  void SetSQL(const std::string& text);
  plat::TParams& Params() { return params_; }
  plat::TParam& ParamByName(const std::string& name) { return params_.ParamByName(name); }
  bool ParamCheck() const { return param_check_; }
  void SetParamCheck(bool value) { param_check_ = value; }
  bool RequestLive() const { return request_live_; }
  void SetRequestLive(bool value) { request_live_ = value; }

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

 private:
  static constexpr int32_t kDBFlagPrepared = 1;
  static constexpr int32_t kDBFlagExecSQL = 2;

  void SetPrepared(bool value);
  // Prepares, hands the parameters over and runs the text; the result
  // cursor when opening (owned by the processor).
  TRZLocalCursor* CreateCursor(bool open);
  void CopyParams();

  std::unique_ptr<TRZLocalSQLProcessor> processor_;
  TRZQuerySettings settings_;
  std::string sql_;
  bool prepared_ = false;
  plat::TParams params_;
  int32_t cached_rows_affected_ = -1;
  bool request_live_ = false;
  bool param_check_ = true;
  bool rows_valid_ = false;
  TRZLocalCursor* query_cursor_ = nullptr;
};

}  // namespace rz
