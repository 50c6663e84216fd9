/*
 * Ties a numbered COM port to the general serial component. The number becomes a device path only
 * when a handle is created, through the injected map or one read from the system, so a new map has
 * no effect on a port that is already open. SetComPort and SelectDevice both end in SetComPortNo,
 * which reopens an open port. GetDevices fills the cached device list that SelectDevice and
 * CurrentDeviceIndex search, and SetDeviceMap empties it.
 */
#include "serial/ser_comm.h"

#include <cerrno>

#include "platform/rtl/format.h"
#include "serial/config_store.h"
#include "serial/port_device.h"

namespace ser {

TSerCustomSerialComm::TSerCustomSerialComm(plat::TComponent* owner)
    : TSerCustomComm(owner), config_folder_(UserConfigFolder()) {
  log_prefix_ = "SerComm: ";
  SetComPort(TComPort::cpCOM1);
  SetBaudRate(9600);
  SetByteSize(8);
  SetParity(TParity::pNone);
  SetStopBits(TStopBits::sbOne);
  SetEventChar('\0');
}

void TSerCustomSerialComm::SetComPortNo(uint16_t value) {
  const bool was_open = IsOpen();
  Close();
  com_port_no_ = value;
  // If this raises, the new number is already stored and the notification below is not sent.
  if (was_open) Open();
  NotifyAll(kNotifyDeviceChanged);
}

TComPort TSerCustomSerialComm::ComPort() const {
  // Port 3 becomes ordinal 2, which is cpCOM3; 0 and 12 have no ordinal of their own.
  if (com_port_no_ > 8 || com_port_no_ == 0) return TComPort::cpCOMxx;
  return static_cast<TComPort>(com_port_no_ - 1);
}

void TSerCustomSerialComm::SetComPort(TComPort value) {
  if (value != TComPort::cpCOMxx) SetComPortNo(static_cast<uint16_t>(value) + 1);
}

void TSerCustomSerialComm::SetConfigFolder(std::filesystem::path folder) {
  config_folder_ = std::move(folder);
}

void TSerCustomSerialComm::SetDeviceMap(ComDeviceMap map) {
  injected_map_ = std::move(map);
  devices_.clear();
}

ComDeviceMap TSerCustomSerialComm::DeviceMap() const {
  return injected_map_ ? *injected_map_ : ComDeviceMap::FromSystem(config_folder_);
}

std::string TSerCustomSerialComm::DeviceName() const {
  return plat::Format("COM%u", {uint32_t{com_port_no_}});
}

int TSerCustomSerialComm::CreateHandle() {
  const std::string path = DeviceMap().PathOf(com_port_no_);
  if (path.empty()) {
    // TSerCustomComm::Open builds its error text from errno, so a number the map lacks must set it
    // here.
    errno = ENOENT;
    return -1;
  }
  return OpenPortDevice(path);
}

void TSerCustomSerialComm::SetupDevice() {
  TSerCustomComm::SetupDevice();
  Dcb dcb = GetDcb();
  dcb.Flags |= kfAbortOnError;
  // The inherited step only sizes the input queue; this call is what writes the stored block to
  // the newly opened device.
  SetDcb(dcb);
}

void TSerCustomSerialComm::SelectDevice(int32_t index) {
  if (index >= 0 && index < static_cast<int32_t>(devices_.size())) {
    SetComPortNo(devices_[static_cast<size_t>(index)].number);
  }
}

int32_t TSerCustomSerialComm::CurrentDeviceIndex() {
  // An unfilled list also gives -1, so GetDevices has to run before a match is possible.
  for (size_t i = 0; i < devices_.size(); ++i) {
    if (devices_[i].number == com_port_no_) return static_cast<int32_t>(i);
  }
  return -1;
}

void TSerCustomSerialComm::GetDevices(TSerDeviceList& strings) {
  if (devices_.empty()) EnumerateComPorts(DeviceMap(), devices_);
  TSerCustomComm::GetDevices(strings);
}

}  // namespace ser
