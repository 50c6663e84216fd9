#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "serial/ser_classes.h"

// Which device path a port number COMn stands for on this machine.
//
// Found from the system's terminal class folder (/sys/class/tty): a UART
// ttySk that the kernel found hardware for is COM(k+1); the configuration
// file "com_ports.conf" in the configuration folder may name further ports
// or move a number to another device, one "COMn=/dev/..." per line ("#"
// starts a comment); USB adapters (ttyUSBk, then ttyACMk) that no line
// names follow as the next free numbers. A number nobody names is
// /dev/ttyS(n-1).
namespace ser {

struct ComDevice {
  uint16_t number;
  std::string path;

  bool operator==(const ComDevice&) const = default;
};

class ComDeviceMap {
 public:
  ComDeviceMap() = default;
  explicit ComDeviceMap(std::vector<ComDevice> devices) : devices_(std::move(devices)) {}

  // Reads the machine's ports as described above. Raises plat::EConvertError
  // for a configuration line that does not read "COM<number>=<path>".
  static ComDeviceMap FromSystem(const std::filesystem::path& config_folder,
                                 const std::filesystem::path& tty_class = "/sys/class/tty");

  const std::vector<ComDevice>& Devices() const { return devices_; }
  // The device of port `number`.
  std::string PathOf(uint16_t number) const;

 private:
  std::vector<ComDevice> devices_;
};

// Fills `list` with "COMn" entries of the map's ports, ascending by number;
// a number already listed is not added again.
void EnumerateComPorts(const ComDeviceMap& map, TSerDeviceList& list);

}  // namespace ser
