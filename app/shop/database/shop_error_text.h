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

}  // namespace app
