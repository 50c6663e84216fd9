/*
 * Repoints a database component at the current global settings, closing it first so no open
 * connection is changed.
 */
#include "app/shell/database_setup.h"

#include "app/shell/app_values.h"

namespace app {

void SetUpDatabase(rz::TRZDatabase& database) {
  if (database.Connected()) database.Close();
  database.SetDatabaseFileName(db_file);
  database.SetMaxConnections(max_conn);
  database.SetMultiUser(multi_user);
}

}  // namespace app
