/*
 * Names a database component while it is in its loading state, and later closes it and copies the
 * program-wide file and connection settings into it.
 */
#include "app/shop/database/database_setup.h"

#include "app/shop/app_values.h"

namespace app {

void DeclareDatabase(rz::TRZDatabase& database, const std::string& alias) {
  database.BeginLoading();
  database.SetDatabaseName(alias);
  database.EndLoading();
}

void SetUpDatabase(rz::TRZDatabase& database) {
  if (database.Connected()) database.Close();
  database.SetDatabaseFileName(db_file);
  database.SetMaxConnections(max_conn);
  database.SetMultiUser(multi_user);
}

}  // namespace app
