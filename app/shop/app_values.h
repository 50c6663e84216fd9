#pragma once

// The application-wide values: plain process-wide variables, written by one
// window and read by the windows it opens, on the one user-interface thread
// (no locking). Each holds the value below until its first writer sets it.

#include <array>
#include <cstdint>
#include <string>

namespace app {

// The data folder, ending with "/" (see data_folder.h), and the database
// file in it.
extern std::string data_path;
extern std::string db_file;
// Connection slots and multi-user mode given to every window's database.
extern int32_t max_conn;
extern bool multi_user;
// Level of the logged-in user: 0 nobody, 1 to 5.
extern int32_t user_level;
// Kind of trade window to open: 1 sell, 3 take in; whether one is open.
extern int32_t trade_mode;
extern bool trade_open;
// The rental counter is open; the rental and return slips to print.
extern bool rent_open;
extern std::string rent_bill;
extern std::string retn_bill;
// How the item register opens: "0" register, "1" search.
extern std::string part_mode;
// Which report the purchase and sale window shows: "0" purchases, "1" sales.
extern std::string rep_mode;
// The trade document to print: kind 1 to 8, what of it (0 document set,
// 1 delivery note or tax invoice, 2 receipt), its number.
extern int32_t prn_kind;
extern int32_t prn_variant;
extern std::string prn_inv_no;
// What the label window hands to a label sheet.
extern std::string bar_text;
extern std::string bar_name;
extern std::array<bool, 30> bar_pos;
extern double bar_top;   // mm
extern double bar_left;  // mm
extern int32_t bar_lines;
extern int32_t bar_show_name;
extern int32_t bar_align;

// The main window's start: nobody logged in, the data folder read from the
// app_path.txt file named (see ReadDataPath), db_file, max_conn 5 and
// multi_user true. A file that cannot be read raises plat::Exception before
// the data values are set, so they keep what they held.
void SetStartValues(const std::string& app_path_file);

}  // namespace app
