// An SQL script as the processor parses it before running anything: lexed
// whole, then every command parsed into its statement. Nothing is run, so
// no database is needed; subqueries are only parsed too.

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

#include "engine/base/rz_exception.h"
#include "engine/sql/sql_processor.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/sql_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rz::TRZQuerySettings settings;
  settings.database_name = "MEMORY";
  rz::TRZSQLProcessor processor(settings);
  rz::fuzz::AddCounterParams(processor.Params());
  processor.SetSQLText(std::string(reinterpret_cast<const char*>(data), size));
  // Whatever the text, the parser answers with the engine's own error; a
  // library's exception escaping it (a number beyond its field) is a
  // finding.
  try {
    processor.Parse();
  } catch (const rz::ERZException&) {
  } catch (const std::exception& other) {
    std::fprintf(stderr, "%s\n", other.what());
    rz::fuzz::Require(false, "only the engine's own errors leave the parser");
  } catch (...) {
    rz::fuzz::Require(false, "only the engine's own errors leave the parser");
  }
  return 0;
}
