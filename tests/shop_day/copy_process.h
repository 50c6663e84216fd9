#pragma once

// Starting copies of the program (shop_day_copy) on a shared data folder,
// and the run lengths the environment may set for the long forms.

#include <sys/types.h>

#include <string>

namespace shop_day {

// Starts shop_day_copy with these arguments (shop_copy.cpp tells them); the
// copy inherits the environment. Raises when it cannot be started.
pid_t StartCopy(const std::string& folder, const std::string& log, const std::string& copy,
                const std::string& role, int seconds);

// The whole number in the environment variable `name`, or `fallback`.
int SettingOr(const char* name, int fallback);

}  // namespace shop_day
