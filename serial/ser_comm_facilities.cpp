// The stored configuration and the device tests of a COM port.
#include <chrono>
#include <exception>
#include <thread>

#include "serial/config_store.h"
#include "serial/ser_comm.h"

namespace ser {
namespace {

constexpr uint32_t kSignalWaitMs = 200;
constexpr uint32_t kDsrOrdinal = 1;
constexpr const char* kNoDsr = "Device Connect Initialization Error";

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(kSignalWaitMs)); }

}  // namespace

void TSerCustomSerialComm::SaveConfig(const std::string& key, const std::string& name) {
  try {
    // The block and time-outs come from the component's stored settings, so a closed port can be
    // saved as well.
    const StoredConfig record =
        EncodeStoredConfig({static_cast<uint8_t>(ComPortNo()), GetDcb(), Timeouts()});
    ConfigStore(config_folder_).Write(key, name, std::string(record.begin(), record.end()));
    WriteLog(1, "Configuration was saved");
  } catch (const std::exception&) {
    FatalError(0, 0, "Error on save config information from registry");
  }
}

void TSerCustomSerialComm::LoadConfig(const std::string& key, const std::string& name) {
  try {
    const std::optional<std::string> bytes = ConfigStore(config_folder_).Read(key, name);
    if (bytes && bytes->size() == kStoredConfigSize) {
      StoredConfig record;
      std::copy(bytes->begin(), bytes->end(), record.begin());
      const StoredConfigValues values = DecodeStoredConfig(record);
      // The port goes first: an open component moves to the stored port, and the block and
      // time-outs then reach that device and not the one being left.
      SetComPortNo(values.port);
      SetDcb(values.dcb);
      SetTimeouts(values.timeouts);
    }
    WriteLog(1, "Configuration was loaded");
  } catch (const std::exception&) {
    FatalError(0, 0, "Error on load config information from registry");
  }
}

// Drops stale bytes, then gives the device 200 ms to raise DSR. DTR stays on and RTS off
// afterwards, and the callers go on from that state.
bool TSerCustomSerialComm::DsrAnswers() {
  PurgeAll();
  SetDTR(true);
  SetRTS(false);
  return WaitForSignal(kDsrOrdinal, kSignalWaitMs);
}

// Holds both lines low for 200 ms, then raises DTR. RTS follows another 200 ms later with the
// pause, or at once without it.
void TSerCustomSerialComm::ToggleLines(bool pause_between) {
  SetDTR(false);
  SetRTS(false);
  Pause();
  SetDTR(true);
  if (pause_between) Pause();
  SetRTS(true);
}

void TSerCustomSerialComm::TestConnection() {
  if (!IsOpen()) return;
  if (!DsrAnswers()) {
    FatalError(0, 0, kNoDsr);
    // Needed because an OnFatalError handler can clear the raise, and FatalError then returns.
    return;
  }
  SetRTS(true);
  WriteLog(1, "The device connection was succesful tested");
}

void TSerCustomSerialComm::ReadPnPId(std::string& text) {
  text.clear();
  const bool was_active = Active();
  SetActive(true);
  if (!DsrAnswers()) {
    // Restored before FatalError, since nothing after a raise would run.
    SetActive(was_active);
    FatalError(0, 0, kNoDsr);
    return;
  }
  // The identification is read at 1200 baud with 7 data bits, so the caller's block is kept to be
  // put back at the end.
  const Dcb saved_dcb = GetDcb();
  Dcb pnp = saved_dcb;
  pnp.BaudRate = 1200;
  pnp.ByteSize = 7;
  pnp.Parity = 0;
  pnp.StopBits = 0;
  SetDcb(pnp);
  const TTraceStates saved_states = TraceStates();
  SetTraceStates(0);
  ToggleLines(true);
  bool arrived = WaitForInput(1, kSignalWaitMs);
  // A device that stays silent after the paused sequence gets one more try with DTR and RTS raised
  // together.
  if (!arrived) {
    ToggleLines(false);
    arrived = WaitForInput(1, kSignalWaitMs);
  }
  uint8_t byte = 0;
  // The first byte selects the end mark: "(" is closed by ")", 0x08 by 0x09. Any other first byte
  // leaves the text empty.
  if (arrived && ReadReceived(&byte, 1) == 1 && (byte == 0x08 || byte == '(')) {
    const uint8_t end_mark = byte == 0x08 ? 0x09 : ')';
    text.push_back(static_cast<char>(byte));
    // Both marks are kept in the text. A gap of 200 ms also ends the loop, and what came until
    // then is returned.
    while (WaitForInput(1, kSignalWaitMs) && ReadReceived(&byte, 1) == 1) {
      text.push_back(static_cast<char>(byte));
      if (byte == end_mark) break;
    }
  }
  SetDcb(saved_dcb);
  SetTraceStates(saved_states);
  // Closes in either case; a port that was active before is then opened afresh.
  SetActive(false);
  SetActive(was_active);
}

}  // namespace ser
