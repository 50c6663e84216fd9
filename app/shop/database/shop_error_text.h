#pragma once

// What the program's error boxes say (code page 874) for the engine's
// failures a clerk meets and can act on, in Thai; any other failure keeps
// its own message. The program sets it as the rule of its user actions'
// error boxes (platform/ui/data_aware/user_action.h).

#include <exception>
#include <string>

namespace app {

std::string ShopErrorText(const std::exception& error);

}  // namespace app
