/*
 * Ties an I/O component, its data processor and a log sink together without any of them owning
 * another. A processor joins the component's notification list through SetIO, and NotifyAll
 * reaches it as a function pointer plus object. Each side also asks for free notifications, so
 * Notification can clear its pointer when a partner is destroyed. Fatal errors from all three
 * classes end in RaiseFatalError.
 */
#include "serial/ser_classes.h"

#include <algorithm>

#include "platform/rtl/exception.h"

namespace ser {

// The handler runs first and decides about the exception, but the log line is written either way.
// When the handler clears the flag this function returns, so callers must be ready to carry on
// after it.
void RaiseFatalError(plat::TComponent* sender, const TOnFatalErrorEvent& handler,
                     TSerCustomLogFile* log, uint32_t error_code, uint32_t detail,
                     const std::string& error_msg) {
  bool raise_exception = true;
  if (handler) handler(sender, error_code, detail, error_msg, raise_exception);
  if (log != nullptr) log->LogFmt(0, "Fatal Error: %u, %u, %s", {error_code, detail, error_msg});
  if (raise_exception) throw plat::Exception(error_msg);
}

void TSerCustomLogFile::FatalError(uint32_t error_code, uint32_t detail,
                                   const std::string& error_msg) {
  // Passes no log, so a sink's own failure is not written back to that sink.
  RaiseFatalError(this, OnFatalError, nullptr, error_code, detail, error_msg);
}

// Leaves the component's list, which would otherwise keep a pointer to a destroyed object. In a
// destructor this call runs the SetIO of this class, not an override in a derived one.
TSerCustomDataProcessor::~TSerCustomDataProcessor() { SetIO(nullptr); }

// The list stores plain function pointers, so `data` carries the processor and the virtual Notify
// is reached from here.
void TSerCustomDataProcessor::NotifyThunk(void* data, plat::TComponent* sender, int32_t code) {
  static_cast<TSerCustomDataProcessor*>(data)->Notify(sender, code);
}

void TSerCustomDataProcessor::Notify(plat::TComponent* /*sender*/, int32_t code) {
  if (code == kNotifyBeforeClose) BeforeClose();
  if (code == kNotifyAfterOpen) AfterOpen();
}

void TSerCustomDataProcessor::SetNext(TSerCustomDataProcessor* processor) {
  next_ = processor;
  if (processor != nullptr) {
    processor->FreeNotification(this);
    // Hands over the component held at this moment, possibly none. SetIO below does not pass a
    // later change on to the next processor.
    processor->SetIO(io_);
  }
}

void TSerCustomDataProcessor::SetIO(TSerBaseIO* component) {
  // Must come before `io_` is replaced, as the old component is the one whose list holds the
  // entry.
  if (component != io_ && io_ != nullptr) io_->RemoveNotify(NotifyEvent());
  io_ = component;
  if (io_ != nullptr) {
    // Harmless when the same component is set again, since AddNotify finds the equal entry and
    // adds no second one.
    io_->AddNotify(NotifyEvent());
    io_->FreeNotification(this);
  }
}

void TSerCustomDataProcessor::SetLog(TSerCustomLogFile* log) {
  log_ = log;
  if (log != nullptr) log->FreeNotification(this);
}

void TSerCustomDataProcessor::FatalError(uint32_t error_code, uint32_t detail,
                                         const std::string& error_msg) {
  RaiseFatalError(this, OnFatalError, log_, error_code, detail, error_msg);
}

void TSerCustomDataProcessor::Notification(plat::TComponent* component,
                                           plat::TOperation operation) {
  TComponent::Notification(component, operation);
  // A component being freed is only forgotten: its own part of the object
  // is gone already, so nothing may be called on it.
  if (operation != plat::TOperation::opRemove) return;
  if (component == next_) next_ = nullptr;
  if (component == io_) io_ = nullptr;
  if (component == log_) log_ = nullptr;
}

TSerBaseIO::~TSerBaseIO() = default;

// While designing or loading, the answer is the remembered wish or result, not the state of the
// handle.
bool TSerBaseIO::Active() const {
  if (IsDesigning() || IsLoading()) return active_remembered_;
  return IsOpen();
}

void TSerBaseIO::SetActive(bool value) {
  if (IsLoading()) {
    active_remembered_ = value;
    return;
  }
  // At design time this compares with the remembered value, since the port itself has been closed
  // again.
  if (value == Active()) return;
  if (value) {
    Open();
  } else {
    Close();
  }
  if (IsDesigning()) {
    // The result has to be read before Close, after which IsOpen() would be false.
    active_remembered_ = IsOpen();
    Close();
  }
}

void TSerBaseIO::SetLog(TSerCustomLogFile* log) {
  log_ = log;
  if (log != nullptr) log->FreeNotification(this);
}

void TSerBaseIO::SetDataProcessor(TSerCustomDataProcessor* processor) {
  // The processor replaced is detached too, so it no longer hears of this
  // component's opening and closing.
  if (data_processor_ != nullptr && data_processor_ != processor) data_processor_->SetIO(nullptr);
  // Stored only after the old processor has left the list; setting the same one again skips that
  // step and does not register it twice.
  data_processor_ = processor;
  if (processor == nullptr) return;
  processor->SetIO(this);
  processor->FreeNotification(this);
}

void TSerBaseIO::FatalError(uint32_t error_code, uint32_t detail, const std::string& error_msg) {
  RaiseFatalError(this, OnFatalError, log_, error_code, detail, error_msg);
}

void TSerBaseIO::NotifyAll(int32_t code) {
  // A callback may leave the list while it runs.
  const TSerNotifyList entries = notify_list_;
  for (const TSerNotifyEvent& entry : entries) entry.code(entry.data, this, code);
}

// Ignores the index and only announces a change; choosing a port is left to derived classes.
void TSerBaseIO::SelectDevice(int32_t /*index*/) { NotifyAll(kNotifyDeviceChanged); }

// A handle of -1 is stored like any other and just leaves IsOpen() false; nothing is raised or
// announced here.
void TSerBaseIO::Open() { handle_ = CreateHandle(); }

void TSerBaseIO::Close() { handle_ = -1; }

// Listeners are told after the list is emptied, so a callback that reads `devices_` through the
// base GetDevices sees no entries.
void TSerBaseIO::RefreshDevices() {
  devices_.clear();
  NotifyAll(kNotifyDeviceChanged);
}

void TSerBaseIO::GetDevices(TSerDeviceList& strings) { strings = devices_; }

int32_t TSerBaseIO::AddNotify(const TSerNotifyEvent& event) {
  // Entries are equal when function and object both match, so two processors sharing one thunk
  // stay apart. With two entries listed, a new one gets index 2, and adding the first again
  // returns 0.
  auto found = std::find(notify_list_.begin(), notify_list_.end(), event);
  if (found == notify_list_.end()) found = notify_list_.insert(notify_list_.end(), event);
  return static_cast<int32_t>(found - notify_list_.begin());
}

void TSerBaseIO::RemoveNotify(const TSerNotifyEvent& event) {
  auto found = std::find(notify_list_.begin(), notify_list_.end(), event);
  // Removing an entry that is not listed does nothing; removing one shifts the indexes AddNotify
  // returned for later entries.
  if (found != notify_list_.end()) notify_list_.erase(found);
}

void TSerBaseIO::WriteLog(int32_t level, const std::string& text) {
  if (log_ != nullptr) log_->LogText(level, log_prefix_ + text);
}

void TSerBaseIO::WriteLogFmt(int32_t level, std::string_view format,
                             std::initializer_list<plat::FormatArg> args) {
  if (log_ != nullptr) log_->LogFmt(level, log_prefix_ + std::string(format), args);
}

void TSerBaseIO::Notification(plat::TComponent* component, plat::TOperation operation) {
  TComponent::Notification(component, operation);
  // See TSerCustomDataProcessor::Notification: a freed component is only forgotten.
  if (operation != plat::TOperation::opRemove) return;
  if (component == data_processor_) data_processor_ = nullptr;
  if (component == log_) log_ = nullptr;
}

}  // namespace ser
