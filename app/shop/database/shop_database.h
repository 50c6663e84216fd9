#pragma once

// A new shop database file made from the schema script.

#include <cstdint>
#include <string>

namespace app {

// Connection slots of a shop file, the engine's default: every window of
// every copy of the program holds a connection of its own, so a few slots
// soon run out. Compaction and repair give an older file this count too.
inline constexpr int32_t kShopConnectionSlots = 500;

// Creates the database file `file_name` (which must not exist) and runs the
// script text in it, giving the shop's tables, empty. Engine errors pass to
// the caller; the file may then be left half made.
void CreateShopDatabase(const std::string& file_name, const std::string& script);

// The whole text of the script file; raises plat::Exception when it cannot
// be read.
std::string ReadSchemaScript(const std::string& script_file);

}  // namespace app
