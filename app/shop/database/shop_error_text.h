#pragma once

// What the program's error boxes say (code page 874) for the engine's
// failures a clerk meets and can act on, in Thai; any other failure keeps
// its own message. The program sets it as the rule of its user actions'
// error boxes (platform/ui/data_aware/user_action.h).

#include <exception>
#include <string>

namespace app {

std::string ShopErrorText(const std::exception& error);

// Where to go when a repair cannot give the shop its data back: the last
// backup, restored as the README says.
std::string RestoreBackupAdvice();

// For an engine text that reports a file shorter than it should be, a line
// saying by how much; empty for any other text.
std::string ShortFileText(const std::string& engine_text);

// Whether the failure is a lock another connection held past the wait
// (a table, record or the file's lock): the clerk can try again, unlike
// any other failure.
bool IsLockFailure(const std::exception& error);

// Whether the failure is a page of the file that cannot be read (its type,
// owner or record count wrong, its checksum failed): a table with rows
// missing, which ShopErrorText tells as figures that cannot be read
// (unread_figures.h).
bool IsDamagedPage(const std::exception& error);

// Whether ShopErrorText tells the failure as figures that cannot be read:
// a damaged page, or EUnreadFigures that a window raised for one.
bool IsUnreadFigures(const std::exception& error);

// What a window says of a failed save: its own lock message (UTF-8) for a
// lock failure, ShopErrorText for any other, so that no failure is shown as
// a lock. Code page 874.
std::string SaveFailureText(const std::exception& error, const char* lock_message_utf8);

}  // namespace app
