#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "serial/device_map.h"
#include "serial/ser_custom_comm.h"

namespace ser {

// A COM port by number: "COMn" is the device the device map names for n
// (device_map.h). Stored configurations live in the configuration folder.
class TSerCustomSerialComm : public TSerCustomComm {
 public:
  // COM1, 9600 baud, 8 data bits, no parity, one stop bit, event char #0.
  explicit TSerCustomSerialComm(plat::TComponent* owner = nullptr);

  uint16_t ComPortNo() const { return com_port_no_; }
  // Closes an open port, stores the number, reopens, and notifies 3.
  void SetComPortNo(uint16_t value);
  // cpCOMxx when ComPortNo is above 8.
  TComPort ComPort() const;
  // cpCOM1 to cpCOM8 set ComPortNo 1 to 8; cpCOMxx is ignored.
  void SetComPort(TComPort value);

  // Where the device map and stored configurations are read: the user's
  // configuration folder unless set.
  const std::filesystem::path& ConfigFolder() const { return config_folder_; }
  void SetConfigFolder(std::filesystem::path folder);
  // Replaces the map read from the system (and forgets the device list).
  // Without one the system is read again at every open and enumeration, so
  // an adapter plugged in meanwhile is found.
  void SetDeviceMap(ComDeviceMap map);

  std::string DeviceName() const override;
  int CreateHandle() override;
  // Also sets the abort-on-error flag and writes the block to the port.
  void SetupDevice() override;
  // For an index inside the device list, ComPortNo := that entry's number.
  void SelectDevice(int32_t index) override;
  // The index in the device list of ComPortNo, or -1.
  int32_t CurrentDeviceIndex() override;
  // Fills the device list from the device map first when it is empty.
  void GetDevices(TSerDeviceList& strings) override;

  // Writes the 49-byte configuration (port number, block, time-outs) as
  // value `name` of `key`; FatalError "Error on save config information
  // from registry" on failure.
  virtual void SaveConfig(const std::string& key, const std::string& name);
  // Applies a stored configuration of exactly 49 bytes (anything else is
  // ignored) and logs "Configuration was loaded" either way; FatalError
  // "Error on load config information from registry" on failure.
  virtual void LoadConfig(const std::string& key, const std::string& name);
  // Reads a serial Plug and Play identification (empty when none came);
  // FatalError "Device Connect Initialization Error" without DSR. Active
  // is as before afterwards, also after that failure.
  virtual void ReadPnPId(std::string& text);
  // Checks DSR after switching DTR on and RTS off; FatalError "Device
  // Connect Initialization Error" without it.
  virtual void TestConnection();

 private:
  ComDeviceMap DeviceMap() const;
  bool DsrAnswers();
  void ToggleLines(bool pause_between);

  uint16_t com_port_no_ = 1;
  std::filesystem::path config_folder_;
  std::optional<ComDeviceMap> injected_map_;
};

class TSerComm : public TSerCustomSerialComm {
 public:
  using TSerCustomSerialComm::TSerCustomSerialComm;
};

}  // namespace ser
