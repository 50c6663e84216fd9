/*
 * Defines the process-wide values and sets the ones a start needs.
 */
#include "app/shop/app_values.h"

#include "app/shop/data_folder.h"

namespace app {

std::string data_path;
std::string db_file;
int32_t max_conn = 0;
bool multi_user = false;
int32_t user_level = 0;
int32_t trade_mode = 0;
bool trade_open = false;
bool rent_open = false;
std::string rent_bill;
std::string retn_bill;
std::string part_mode;
std::string rep_mode;
int32_t prn_kind = 0;
int32_t prn_variant = 0;
std::string prn_inv_no;
std::string bar_text;
std::string bar_name;
std::array<bool, 30> bar_pos{};
double bar_top = 0;
double bar_left = 0;
int32_t bar_lines = 0;
int32_t bar_show_name = 0;
int32_t bar_align = 0;

namespace {

constexpr int32_t kMaxConnections = 5;

}  // namespace

void SetStartValues(const std::string& app_path_file) {
  user_level = 0;
  // This can throw, by which time user_level is already 0.
  data_path = ReadDataPath(app_path_file);
  // Plain joining works because data_path ends with "/" or is empty: "/shop/" gives
  // "/shop/dat_rent.abs", an empty one a file in the current folder.
  db_file = data_path + kDatabaseFileName;
  max_conn = kMaxConnections;
  multi_user = true;
}

}  // namespace app
