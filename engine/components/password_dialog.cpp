/*
 * Asks for a password through the dialog service and hands it over only on OK.
 */
#include "engine/components/password_dialog.h"

#include "platform/dialogs/dialogs.h"

namespace rz {

bool AskDatabasePassword(std::string& password, const std::string& name_line) {
  const std::string prompt = name_line.empty() ? "Password:" : name_line + "\nPassword:";
  // Starts empty, so the current password is never shown.
  std::string typed;
  if (!plat::Dialogs().PasswordQuery("Database authentication", prompt, typed)) return false;
  password = std::move(typed);
  return true;
}

}  // namespace rz
