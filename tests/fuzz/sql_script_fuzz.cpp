// An SQL script as the processor parses it before running anything: lexed
// whole, then every command parsed into its statement. Nothing is run, so
// no database is needed; subqueries are only parsed too.

#include <cstdint>
#include <string>

#include "engine/base/rz_exception.h"
#include "engine/sql/sql_processor.h"
#include "tests/fuzz/sql_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rz::TRZQuerySettings settings;
  settings.database_name = "MEMORY";
  rz::TRZSQLProcessor processor(settings);
  rz::fuzz::AddCounterParams(processor.Params());
  processor.SetSQLText(std::string(reinterpret_cast<const char*>(data), size));
  try {
    processor.Parse();
  } catch (const rz::ERZException&) {
  }
  return 0;
}
