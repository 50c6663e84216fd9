#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/component.h"
#include "platform/rtl/format.h"
#include "serial/ser_types.h"

// The base classes of the serial-port component: the I/O base with its
// notification list and device list, data processors and log sinks.
namespace ser {

class TSerBaseIO;
class TSerCustomLogFile;

// Notification codes.
inline constexpr int32_t kNotifyBeforeClose = 1;
inline constexpr int32_t kNotifyAfterOpen = 2;
inline constexpr int32_t kNotifyDeviceChanged = 3;

// A registered notification callback: a function and the object it is for.
struct TSerNotifyEvent {
  void (*code)(void* data, plat::TComponent* sender, int32_t notify_code);
  void* data;

  bool operator==(const TSerNotifyEvent&) const = default;
};
using TSerNotifyList = std::vector<TSerNotifyEvent>;

// A device of the machine: its name ("COM3") and port number.
struct TSerDeviceEntry {
  std::string name;
  uint16_t number;

  bool operator==(const TSerDeviceEntry&) const = default;
};
using TSerDeviceList = std::vector<TSerDeviceEntry>;

// Calls `handler` (when set) with raise true, logs "Fatal Error: ..." at
// level 0 when `log` is set, and raises plat::Exception with `error_msg`
// unless the handler cleared raise.
void RaiseFatalError(plat::TComponent* sender, const TOnFatalErrorEvent& handler,
                     TSerCustomLogFile* log, uint32_t error_code, uint32_t detail,
                     const std::string& error_msg);

// A log sink. The component writes to it from its own threads too, so
// implementations must be safe to call from several threads.
class TSerCustomLogFile : public plat::TComponent {
 public:
  using TComponent::TComponent;

  // Its own fatal-error event, then the exception.
  virtual void FatalError(uint32_t error_code, uint32_t detail, const std::string& error_msg);
  virtual void LogText(int32_t level, const std::string& text) = 0;
  virtual void LogFmt(int32_t level, std::string_view format,
                      std::initializer_list<plat::FormatArg> args) = 0;

  TOnFatalErrorEvent OnFatalError;
};

// Flags a data processor sets in ProcessReceived to keep received bytes
// from the other consumers.
inline constexpr uint32_t kKeepFromTerminal = 1;
inline constexpr uint32_t kKeepFromEventList = 2;
inline constexpr uint32_t kKeepFromAfterReceive = 4;

// A processor of received and sent data, attached to one component through
// its notification list; processors may be chained with SetNext.
// ProcessReceived and ProcessSent run on the component's message thread.
class TSerCustomDataProcessor : public plat::TComponent {
 public:
  using TComponent::TComponent;
  ~TSerCustomDataProcessor() override;

  // Code 1 calls BeforeClose, code 2 AfterOpen.
  virtual void Notify(plat::TComponent* sender, int32_t code);
  virtual void BeforeClose() {}
  virtual void AfterOpen() {}
  // Stores the next processor and attaches it to the same component.
  virtual void SetNext(TSerCustomDataProcessor* processor);
  // Leaves the previous component's notification list when the component
  // changes and joins the new one's.
  virtual void SetIO(TSerBaseIO* component);
  virtual void SetFlag(bool flag) { flag_ = flag; }
  virtual void FatalError(uint32_t error_code, uint32_t detail, const std::string& error_msg);
  // May set kKeep... flags.
  virtual void ProcessReceived(const uint8_t* /*buffer*/, uint32_t /*count*/, uint32_t& /*flags*/) {
  }
  // Setting `handled` keeps OnAfterSend from being called.
  virtual void ProcessSent(bool& /*handled*/) {}

  TSerBaseIO* IO() const { return io_; }
  TSerCustomDataProcessor* Next() const { return next_; }
  bool Flag() const { return flag_; }
  TSerCustomLogFile* Log() const { return log_; }
  void SetLog(TSerCustomLogFile* log);

  TOnFatalErrorEvent OnFatalError;

 protected:
  void Notification(plat::TComponent* component, plat::TOperation operation) override;

 private:
  static void NotifyThunk(void* data, plat::TComponent* sender, int32_t code);
  TSerNotifyEvent NotifyEvent() { return {&NotifyThunk, this}; }

  TSerBaseIO* io_ = nullptr;
  TSerCustomDataProcessor* next_ = nullptr;
  TSerCustomLogFile* log_ = nullptr;
  bool flag_ = false;
};

// The I/O base: the device handle, Active, the log sink, the data
// processor, the notification list and the device list.
class TSerBaseIO : public plat::TComponent {
 public:
  using TComponent::TComponent;
  ~TSerBaseIO() override;

  // While loading only remembered; otherwise a change opens or closes. At
  // design time an opened port is closed again at once and Active keeps
  // whether the open succeeded.
  bool Active() const;
  void SetActive(bool value);

  TSerCustomLogFile* Log() const { return log_; }
  void SetLog(TSerCustomLogFile* log);
  TSerCustomDataProcessor* DataProcessor() const { return data_processor_; }
  // Detaches the current processor and attaches the new one (nullptr: none).
  void SetDataProcessor(TSerCustomDataProcessor* processor);

  virtual bool IsOpen() const { return handle_ != -1; }
  // Calls OnFatalError, logs, and raises plat::Exception with `error_msg`
  // unless the handler cleared raise.
  virtual void FatalError(uint32_t error_code, uint32_t detail, const std::string& error_msg);
  // Calls every registered callback in list order with this and `code`.
  virtual void NotifyAll(int32_t code);
  virtual void SelectDevice(int32_t index);
  virtual int32_t CurrentDeviceIndex() = 0;
  virtual void Open();
  virtual void Close();
  // The opened device's descriptor, or -1 with errno.
  virtual int CreateHandle() { return -1; }
  virtual void RefreshDevices();
  // Replaces `strings` by the device list.
  virtual void GetDevices(TSerDeviceList& strings);
  // Returns the index of an equal entry, or adds it and returns its index.
  virtual int32_t AddNotify(const TSerNotifyEvent& event);
  virtual void RemoveNotify(const TSerNotifyEvent& event);
  virtual void SendChar(uint8_t b) = 0;
  virtual void SendString(const std::string& text) = 0;
  virtual void SendData(const uint8_t* buffer, uint32_t count) = 0;
  virtual void PurgeIn() = 0;
  virtual void PurgeOut() = 0;
  virtual void PurgeAll() = 0;

  // Lines to Log, when set, with the log prefix before the text or format.
  void WriteLog(int32_t level, const std::string& text);
  void WriteLogFmt(int32_t level, std::string_view format,
                   std::initializer_list<plat::FormatArg> args);

  TOnFatalErrorEvent OnFatalError;

 protected:
  void Notification(plat::TComponent* component, plat::TOperation operation) override;

  int handle_ = -1;
  bool active_remembered_ = false;
  std::string log_prefix_;
  TSerNotifyList notify_list_;
  TSerDeviceList devices_;

 private:
  TSerCustomLogFile* log_ = nullptr;
  TSerCustomDataProcessor* data_processor_ = nullptr;
};

}  // namespace ser
