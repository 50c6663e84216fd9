/*
 * Runs one built statement on a query object, replacing whatever text it held before.
 */
#include "app/trade/trade_statement.h"

namespace app::trade {

void RunStatement(rz::TRZQuery& query, const std::vector<std::string>& lines,
                  const std::vector<Param>& params, bool open) {
  query.Close();
  query.SQL().Clear();
  for (const std::string& line : lines) query.SQL().Add(line);
  query.Prepare();
  // Parameters are looked up by name, so the text that names them is set and prepared first.
  for (const Param& param : params) {
    plat::TParam& target = query.ParamByName(param.name);
    switch (param.kind) {
      case Param::Kind::kText:
        target.SetAsString(param.text);
        break;
      case Param::Kind::kFloat:
        target.SetAsFloat(param.number);
        break;
      case Param::Kind::kInteger:
        // A double holds every int32_t exactly, so the cast back loses nothing.
        target.SetAsInteger(static_cast<int32_t>(param.number));
        break;
    }
  }
  if (open) {
    query.Open();
  } else {
    query.ExecSQL();
  }
}

}  // namespace app::trade
