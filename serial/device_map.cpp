/*
 * Builds the table from COM numbers to device paths and lists it for selection. Built-in UARTs
 * come first with fixed numbers, then the lines of the configuration file override them, and USB
 * devices not yet named get the numbers after the highest in use. That order matters, because each
 * step looks at the entries left by the one before.
 */
#include "serial/device_map.h"

#include <algorithm>
#include <fstream>

#include "platform/rtl/convert.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"
#include "platform/rtl/trim.h"

namespace ser {
namespace {

namespace fs = std::filesystem;

constexpr const char* kConfigFile = "com_ports.conf";

// The k of "<prefix>k", or -1.
int DeviceIndex(const std::string& name, const std::string& prefix) {
  // A bare prefix such as "ttyS" has no number and is no device of the series.
  if (name.rfind(prefix, 0) != 0 || name.size() == prefix.size()) return -1;
  int32_t index = -1;
  return plat::TryStrToInt(name.substr(prefix.size()), index) && index >= 0 ? index : -1;
}

// A UART whose port type the kernel left unknown (0) has no hardware.
bool HasUart(const fs::path& entry) {
  std::ifstream type(entry / "type");
  int value = 0;
  // A missing or unreadable type file makes the extraction fail and counts as no UART.
  return type >> value && value != 0;
}

// Sorts by the number, not the text, so ttyUSB2 comes before ttyUSB10. A folder that can't be
// opened gives an empty list, since the error goes into `error` and is not thrown.
std::vector<std::string> SortedNames(const fs::path& folder, const std::string& prefix) {
  std::vector<std::pair<int, std::string>> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    int index = DeviceIndex(name, prefix);
    if (index >= 0) found.emplace_back(index, name);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> names;
  for (auto& [index, name] : found) names.push_back(std::move(name));
  return names;
}

ComDevice ParseLine(const std::string& line) {
  const size_t equals = line.find('=');
  const std::string_view text(line);
  const std::string name(plat::Trim(text.substr(0, equals)));
  if (equals == std::string::npos || name.size() < 4 || name.compare(0, 3, "COM") != 0) {
    throw plat::EConvertError(plat::Format("'%s' is not a valid port line", {line}));
  }
  const int32_t number = plat::StrToInt(name.substr(3));
  // Numbers are kept in 16 bits, so the range is checked before the cast below could cut a larger
  // one down.
  if (number < 1 || number > 0xFFFF) {
    throw plat::EConvertError(plat::Format("'%s' is not a valid port line", {line}));
  }
  return {static_cast<uint16_t>(number), std::string(plat::Trim(text.substr(equals + 1)))};
}

// Drops entries with the same number or the same path, so both stay unique. With COM1 on ttyS0 and
// COM2 on ttyS1, the line "COM2=/dev/ttyS0" replaces both and leaves a single entry.
void Put(std::vector<ComDevice>& devices, const ComDevice& device) {
  std::erase_if(devices, [&](const ComDevice& d) {
    return d.number == device.number || d.path == device.path;
  });
  devices.push_back(device);
}

}  // namespace

ComDeviceMap ComDeviceMap::FromSystem(const fs::path& config_folder, const fs::path& tty_class) {
  std::vector<ComDevice> devices;
  for (const std::string& name : SortedNames(tty_class, "ttyS")) {
    if (HasUart(tty_class / name)) {
      // COM numbers start at 1 and ttyS at 0, so ttyS0 becomes COM1.
      devices.push_back({static_cast<uint16_t>(DeviceIndex(name, "ttyS") + 1), "/dev/" + name});
    }
  }
  std::ifstream config(config_folder / kConfigFile);
  std::string line;
  while (std::getline(config, line)) {
    // Without a "#", find gives npos and substr takes the whole line. A line that is left empty is
    // skipped; a malformed one raises from ParseLine and ends the whole build.
    line = std::string(plat::Trim(std::string_view(line).substr(0, line.find('#'))));
    if (!line.empty()) Put(devices, ParseLine(line));
  }
  for (const char* prefix : {"ttyUSB", "ttyACM"}) {
    for (const std::string& name : SortedNames(tty_class, prefix)) {
      const std::string path = "/dev/" + name;
      auto named = [&](const ComDevice& d) { return d.path == path; };
      // A device the configuration has already named keeps that number and gets no second one.
      if (std::any_of(devices.begin(), devices.end(), named)) continue;
      uint16_t highest = 0;
      // Gaps are not filled: with COM1 and COM7 present, the next device becomes COM8.
      for (const ComDevice& d : devices) highest = std::max(highest, d.number);
      if (highest == 0xFFFF) break;
      devices.push_back({static_cast<uint16_t>(highest + 1), path});
    }
  }
  return ComDeviceMap(std::move(devices));
}

std::string ComDeviceMap::PathOf(uint16_t number) const {
  for (const ComDevice& device : devices_) {
    if (device.number == number) return device.path;
  }
  // A number missing from the table falls back to the fixed numbering, so 3 gives /dev/ttyS2; 0
  // has no device and gives an empty path.
  return number == 0 ? std::string() : "/dev/ttyS" + std::to_string(number - 1);
}

void EnumerateComPorts(const ComDeviceMap& map, TSerDeviceList& list) {
  list.clear();
  for (const ComDevice& device : map.Devices()) {
    // Inserting before the first entry with an equal or higher number keeps the list ascending,
    // whatever the order of the map.
    auto greater_or_equal = [&](const TSerDeviceEntry& e) { return e.number >= device.number; };
    auto at = std::find_if(list.begin(), list.end(), greater_or_equal);
    if (at != list.end() && at->number == device.number) continue;
    list.insert(at, {"COM" + std::to_string(device.number), device.number});
  }
}

}  // namespace ser
