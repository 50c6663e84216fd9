/*
 * Runs a serial port from opening to closing. Open obtains the handle, builds the port state,
 * configures the device and starts two threads, where the event thread passes messages to the
 * message thread; Close takes this down in a fixed order. Settings are kept while the port is
 * closed, and the property setters for the line go through SetDcb, which also writes them to an
 * open device. Sending writes on the caller's thread and then wakes the event thread, while
 * received bytes are taken from the input queue in the port state.
 */
#include "serial/ser_custom_comm.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/dialogs/dialogs.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"
#include "serial/event_mask.h"
#include "serial/port_device.h"

namespace ser {

TSerCustomComm::TSerCustomComm(plat::TComponent* owner) : TSerBaseIO(owner) {
  timeouts_.WriteTotalTimeoutMultiplier = 100;
}

TSerCustomComm::~TSerCustomComm() {
  // The processor and the trace handler go before Close, so closing during destruction doesn't
  // call them. The terminal goes after it, when the threads have stopped.
  SetDataProcessor(nullptr);
  OnTraceState = nullptr;
  Close();
  SetTerminal(nullptr);
}

void TSerCustomComm::SetDcb(const Dcb& dcb) {
  dcb_ = dcb;
  if (!IsOpen()) return;
  port_->event_char = dcb_.EvtChar;
  // The new block stays stored even when the device refuses it; the refusal is reported as a
  // communication error.
  if (!ApplyDcb(handle_, dcb_)) CommError(0, static_cast<uint32_t>(errno), 0);
}

void TSerCustomComm::SetBaudRate(uint32_t value) {
  Dcb dcb = dcb_;
  dcb.BaudRate = value;
  SetDcb(dcb);
}

void TSerCustomComm::SetByteSize(uint8_t value) {
  Dcb dcb = dcb_;
  dcb.ByteSize = value < 4 || value > 8 ? 8 : value;
  SetDcb(dcb);
}

void TSerCustomComm::SetParity(TParity value) {
  Dcb dcb = dcb_;
  dcb.Parity = static_cast<uint8_t>(value);
  dcb.Flags = value == TParity::pNone ? dcb.Flags & ~kfParity : dcb.Flags | kfParity;
  SetDcb(dcb);
}

void TSerCustomComm::SetStopBits(TStopBits value) {
  Dcb dcb = dcb_;
  dcb.StopBits = static_cast<uint8_t>(value);
  SetDcb(dcb);
}

void TSerCustomComm::SetEventChar(char value) {
  Dcb dcb = dcb_;
  dcb.EvtChar = static_cast<uint8_t>(value);
  SetDcb(dcb);
}

void TSerCustomComm::SetStreamProtocol(TStreamProtocol value) {
  Dcb dcb = dcb_;
  ser::SetStreamProtocol(dcb, value);
  SetDcb(dcb);
}

void TSerCustomComm::SetBufferInSize(uint16_t value) {
  buffer_in_size_ = value;
  if (IsOpen()) port_->input.SetCapacity(QueueCapacity());
}

void TSerCustomComm::SetTraceStates(TTraceStates value) {
  trace_states_ = value;
  if (!IsOpen()) return;
  port_->event_mask = EventMaskOf(value);
  // Lets the event thread take up the new mask now and not at its next wake-up.
  if (comm_thread_) comm_thread_->Wake();
}

void TSerCustomComm::Open() {
  Close();
  TSerBaseIO::Open();
  if (handle_ < 0) {
    // Saved at once, because the calls that build the message could overwrite errno.
    const int error = errno;
    handle_ = -1;
    // Kept in a member because Loaded shows this text after catching the exception.
    last_open_error_ = plat::Format("Device \"%s\" Open Error !!!\r%s",
                                    {DeviceName(), std::string(std::strerror(error))});
    FatalError(0, 0, last_open_error_);
    return;
  }
  // Must exist before SetupDevice, which sizes its input queue and may write the block through
  // SetDcb.
  port_ = std::make_unique<PortState>(handle_, QueueCapacity());
  port_->event_char = dcb_.EvtChar;
  try {
    SetupDevice();
    receive_buffer_.assign(QueueCapacity(), 0);
    WriteLogFmt(0, "The port %s succesful opened", {DeviceName()});
    StartThreads();
  } catch (...) {
    // A handler or log sink that raises leaves no half-open port behind.
    Close();
    throw;
  }
  // The port state is new, so the stored states have to be turned into its event mask again.
  SetTraceStates(TraceStates());
  TraceReport(tsTxEmpty);
  NotifyAll(kNotifyAfterOpen);
}

void TSerCustomComm::Close() {
  if (IsOpen()) {
    // Listeners hear of the closing while the port still works. The threads stop next, because the
    // event thread uses the port state and handle released below.
    NotifyAll(kNotifyBeforeClose);
    StopThreads();
    // Closing a terminal can wait for unsent output, so what is still queued is thrown away first.
    if (OutputQueued(handle_) > 0) PurgeAll();
    ::close(handle_);
    port_.reset();
    receive_buffer_ = {};
    WriteLog(0, "The port succesful closed");
  }
  TSerBaseIO::Close();
  TraceReport(tsTxEmpty);
}

void TSerCustomComm::StartThreads() {
  // Created first, because the event thread is given a reference to it.
  if (!msg_thread_) {
    msg_thread_ = std::make_unique<TMsgThread>([this](const TCommMessage& m) { Dispatch(m); });
  }
  if (!comm_thread_) comm_thread_ = std::make_unique<TCommThread>(*port_, *msg_thread_);
  comm_thread_->Wake();
}

void TSerCustomComm::StopThreads() {
  // The event thread posts quit to the message thread on its way out.
  comm_thread_.reset();
  // Destroyed second for the same reason: the event thread refers to it until it has ended.
  msg_thread_.reset();
}

void TSerCustomComm::SetupDevice() { port_->input.SetCapacity(QueueCapacity()); }

bool TSerCustomComm::SendBytes(const uint8_t* data, size_t count, bool drain) {
  // Worked out in 64 bits: with 100 ms a byte and no constant, 3 bytes get 300 ms, while
  // 50,000,000 bytes would need 5,000,000,000 ms, which is cut to the 32-bit maximum.
  const uint64_t limit =
      uint64_t{timeouts_.WriteTotalTimeoutMultiplier} * count + timeouts_.WriteTotalTimeoutConstant;
  const auto limit_ms =
      static_cast<uint32_t>(std::min<uint64_t>(limit, std::numeric_limits<uint32_t>::max()));
  if (!WriteBytes(handle_, data, count, limit_ms, drain)) {
    CommError(0, static_cast<uint32_t>(errno), 0);
    return false;
  }
  // Set before the wake-up, so the event thread finds it when it runs.
  port_->tx_pending = true;
  if (comm_thread_) comm_thread_->Wake();
  return true;
}

void TSerCustomComm::SendChar(uint8_t b) {
  if (!IsOpen()) return;
  WriteLogFmt(2, "Try to send char %2Xh ...", {uint32_t{b}});
  // The write waits for the output to drain, so OnAfterSend means the byte has left and not just
  // been queued.
  if (SendBytes(&b, 1, true) && OnAfterSend) OnAfterSend(this);
}

void TSerCustomComm::SendString(const std::string& text) {
  if (!IsOpen() || text.empty()) return;
  WriteLogFmt(2, "Try to send string %s ...", {text});
  const auto* data = reinterpret_cast<const uint8_t*>(text.data());
  if (SendBytes(data, text.size(), true) && OnAfterSend) OnAfterSend(this);
}

void TSerCustomComm::SendData(const uint8_t* buffer, uint32_t count) {
  if (!IsOpen()) return;
  WriteLogFmt(2, "Try to send the data with %d length ...", {count});
  if (SendBytes(buffer, count, false)) WriteLog(2, "... the data transmittion is OK!");
}

void TSerCustomComm::Purge(int queue, bool clear_input) {
  if (!IsOpen()) return;
  ::tcflush(handle_, queue);
  // The system flush can't reach bytes already moved into the component's own queue, so these are
  // cleared separately.
  if (clear_input) port_->input.Clear();
}

void TSerCustomComm::PurgeIn() { Purge(TCIFLUSH, true); }
void TSerCustomComm::PurgeOut() { Purge(TCOFLUSH, false); }
void TSerCustomComm::PurgeAll() { Purge(TCIOFLUSH, true); }

void TSerCustomComm::CommError(uint32_t comm_code, uint32_t sys_error, TComStateFlags state) {
  WriteLogFmt(1, "Communication Error %d:%d", {comm_code, sys_error});
  if (!OnCommError) return;
  // Nothing is purged unless the handler asks for it by setting this flag.
  bool flush_buffers = false;
  OnCommError(this, comm_code, sys_error, state, flush_buffers);
  if (flush_buffers) PurgeAll();
}

size_t TSerCustomComm::ReadReceived(uint8_t* out, size_t count) {
  return IsOpen() ? port_->input.Take(out, count) : 0;
}

void TSerCustomComm::Loaded() {
  TSerBaseIO::Loaded();
  try {
    // Carries out the activation that was only remembered during loading.
    SetActive(active_remembered_);
  } catch (const plat::Exception&) {
    plat::Dialogs().MessageDlg(last_open_error_, plat::TMsgDlgType::mtError, plat::mbOK);
  }
}

void TSerCustomComm::Notification(plat::TComponent* component, plat::TOperation operation) {
  TSerBaseIO::Notification(component, operation);
  if (operation != plat::TOperation::opRemove) return;
  // A component that is going away must not be used again, so the pointer is dropped and received
  // text no longer goes to it.
  if (component == terminal_) {
    terminal_ = nullptr;
    terminal_receives_ = false;
  }
  // The slots are cleared by reference, and the loop goes on after a match, so a monitor held in
  // several slots leaves all of them.
  for (TSerSignalMonitor*& monitor : monitors_) {
    if (component == monitor) monitor = nullptr;
  }
}

}  // namespace ser
