#pragma once

// A data folder for a shop that starts from nothing: the database made from
// the schema script with the one row of each settings table and a first
// user, and the placeholder pictures the windows fall back on.

#include <string>

namespace app {

// The first user, of level 1 (administrator), as the login window's caption
// names it.
inline constexpr char kFirstUserName[] = "admin";
inline constexpr char kFirstUserPassword[] = "6538";

// The tables the program cannot start or log in without: the shop's
// settings, the counter's settings and the users.
inline constexpr const char* kSystemTables[] = {"veltosys", "rent_sys", "market"};

// Writes, through the database component of `alias`, the first row a new
// shop has in one of kSystemTables (as WriteFirstRows below); another
// table raises plat::Exception.
void WriteFirstRow(const std::string& alias, const std::string& table);

// Writes, through the database component of `alias`, the one row of
// veltosys and of rent_sys (key "00001", a shop without VAT, number heads
// "RENT", "RETN", "PURC" and "SALE", documents previewed and printed in full
// on blank paper, no logo, no cash drawer) and the first user. Engine errors
// pass to the caller.
void WriteFirstRows(const std::string& alias);

// Makes the folder with "dat_rent.abs" from the schema script and the first
// rows, "logo.bmp", "business.jpg", and the "temp.jpg" of "picture/" and
// "pict_member/".
// A folder that holds a database already is refused (plat::Exception) and
// left alone. Other errors pass to the caller; a database left half made is
// removed first.
void MakeDataFolder(const std::string& folder, const std::string& script);

}  // namespace app
