#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "serial/comm_threads.h"
#include "serial/dcb.h"
#include "serial/event_list.h"
#include "serial/ser_classes.h"
#include "serial/terminal.h"

namespace ser {

// A communication port: line settings, opening and closing, sending, and
// while open the event thread and the message thread with the dispatcher
// that fires the events (see comm_threads.h).
//
// Threads: properties, Open, Close and sending belong to one thread (the
// user interface's). OnAfterReceive, OnListEvent, OnTraceState, OnCommError,
// the OnAfterSend of an empty output queue, the terminal display and the
// monitors run on the message thread, so handlers, the terminal, the
// monitors and the data processor are set while the port is closed, and no
// handler closes the port itself (Close waits for the message thread).
class TSerCustomComm : public TSerBaseIO {
 public:
  explicit TSerCustomComm(plat::TComponent* owner = nullptr);
  ~TSerCustomComm() override;

  // Line settings edit the block (stored, and applied at once to an open
  // port; a setting the device refuses is a communication error).
  uint32_t BaudRate() const { return dcb_.BaudRate; }
  void SetBaudRate(uint32_t value);
  uint8_t ByteSize() const { return dcb_.ByteSize; }
  // A value outside 4 to 8 stores 8.
  void SetByteSize(uint8_t value);
  TParity Parity() const { return static_cast<TParity>(dcb_.Parity); }
  void SetParity(TParity value);
  TStopBits StopBits() const { return static_cast<TStopBits>(dcb_.StopBits); }
  void SetStopBits(TStopBits value);
  virtual char EventChar() const { return static_cast<char>(dcb_.EvtChar); }
  virtual void SetEventChar(char value);
  TStreamProtocol StreamProtocol() const { return StreamProtocolOf(dcb_); }
  void SetStreamProtocol(TStreamProtocol value);
  const Dcb& GetDcb() const { return dcb_; }
  void SetDcb(const Dcb& dcb);

  // The receive queue holds BufferInSize bytes (at least one); the output
  // queue is the device's own, so BufferOutSize is only kept.
  uint16_t BufferInSize() const { return buffer_in_size_; }
  void SetBufferInSize(uint16_t value);
  uint16_t BufferOutSize() const { return buffer_out_size_; }
  void SetBufferOutSize(uint16_t value) { buffer_out_size_ = value; }
  uint32_t TimeoutRead() const { return timeouts_.ReadTotalTimeoutMultiplier; }
  void SetTimeoutRead(uint32_t value) { timeouts_.ReadTotalTimeoutMultiplier = value; }
  uint32_t TimeoutWrite() const { return timeouts_.WriteTotalTimeoutMultiplier; }
  void SetTimeoutWrite(uint32_t value) { timeouts_.WriteTotalTimeoutMultiplier = value; }
  const CommTimeouts& Timeouts() const { return timeouts_; }
  void SetTimeouts(const CommTimeouts& timeouts) { timeouts_ = timeouts; }

  TTraceStates TraceStates() const { return trace_states_; }
  // Stores the states and sets the watched events of an open port.
  void SetTraceStates(TTraceStates value);
  bool EventListOnLine() const { return event_list_on_line_; }
  void SetEventListOnLine(bool value) { event_list_on_line_ = value; }
  TEventList& EventList() { return event_list_; }
  // The modem lines now; empty while closed or on a device without them.
  TModemSignals ModemSignals() const;

  TSerTerminal* Terminal() const { return terminal_; }
  void SetTerminal(TSerTerminal* terminal);
  TTerminalUsage TerminalUsage() const { return terminal_usage_; }
  void SetTerminalUsage(TTerminalUsage value);
  bool TerminalEcho() const { return terminal_echo_; }
  void SetTerminalEcho(bool value) { terminal_echo_ = value; }
  TSerSignalMonitor* MonitorCTS() const { return monitors_[kCts]; }
  void SetMonitorCTS(TSerSignalMonitor* control) { SetMonitor(kCts, control); }
  TSerSignalMonitor* MonitorDSR() const { return monitors_[kDsr]; }
  void SetMonitorDSR(TSerSignalMonitor* control) { SetMonitor(kDsr, control); }
  TSerSignalMonitor* MonitorRLSD() const { return monitors_[kRlsd]; }
  void SetMonitorRLSD(TSerSignalMonitor* control) { SetMonitor(kRlsd, control); }
  TSerSignalMonitor* MonitorRing() const { return monitors_[kRing]; }
  void SetMonitorRing(TSerSignalMonitor* control) { SetMonitor(kRing, control); }

  // Closes first. A device that cannot be opened gives FatalError with
  // "Device "COMn" Open Error !!!" and the system's reason, and the port
  // stays closed.
  void Open() override;
  // Returns only after both worker threads have ended and the device is
  // closed.
  void Close() override;
  // Write and wait until the output queue is empty, within the write
  // time-out (a time-out counts as done); OnAfterSend follows. A failure is
  // a communication error. Nothing while closed.
  void SendChar(uint8_t b) override;
  void SendString(const std::string& text) override;
  // Writes without waiting for the output queue; no OnAfterSend.
  void SendData(const uint8_t* buffer, uint32_t count) override;
  void PurgeIn() override;
  void PurgeOut() override;
  void PurgeAll() override;
  virtual std::string DeviceName() const { return "Unknown"; }
  virtual void SetupDevice();
  // Logs, calls OnCommError, and purges when the handler asks to.
  virtual void CommError(uint32_t comm_code, uint32_t sys_error, TComStateFlags state);

  // True when `count` received bytes are waiting within `milliseconds`;
  // false when closed.
  bool WaitForInput(uint32_t count, uint32_t milliseconds);
  // True when the modem signal of ordinal `index` (msCTS 0 to msRLSD 3) is
  // on within `milliseconds`; false when closed or the index is above 7.
  bool WaitForSignal(uint32_t index, uint32_t milliseconds);
  // Switch DTR or RTS when open (devices without modem lines ignore it).
  void SetDTR(bool on);
  void SetRTS(bool on);

  TOnListEvent OnListEvent;
  TOnReceived OnAfterReceive;
  TOnSent OnAfterSend;
  TOnTraceEvent OnTraceState;
  TOnCommErrorEvent OnCommError;

 protected:
  void Loaded() override;
  void Notification(plat::TComponent* component, plat::TOperation operation) override;
  // Takes at most `count` waiting received bytes; returns how many.
  size_t ReadReceived(uint8_t* out, size_t count);

  std::string last_open_error_;

 private:
  enum MonitorSlot { kCts, kDsr, kRlsd, kRing };

  size_t QueueCapacity() const { return buffer_in_size_ == 0 ? 1 : buffer_in_size_; }
  void SetMonitor(MonitorSlot slot, TSerSignalMonitor* control);
  void StartThreads();
  void StopThreads();
  // Writes `count` bytes within the write time-out; false after reporting
  // the failure as a communication error.
  bool SendBytes(const uint8_t* data, size_t count, bool drain);
  void Purge(int queue, bool clear_input);

  // The dispatcher and what it calls, on the message thread.
  void Dispatch(const TCommMessage& message);
  void DispatchComEvent(uint32_t mask);
  bool SomebodyTakesBytes() const;
  void HandleReceived(const uint8_t* data, uint32_t count);
  void ShowReceived(const uint8_t* data, uint32_t count);
  void TraceReport(TTraceStates states);
  // The terminal's key hook: true when the key goes on to the edit.
  bool TerminalKey(char ch);

  Dcb dcb_ = DefaultDcb();
  CommTimeouts timeouts_;
  uint16_t buffer_in_size_ = 4096;
  uint16_t buffer_out_size_ = 4096;
  std::vector<uint8_t> receive_buffer_;
  std::unique_ptr<PortState> port_;
  std::unique_ptr<TMsgThread> msg_thread_;
  std::unique_ptr<TCommThread> comm_thread_;
  TSerTerminal* terminal_ = nullptr;
  TTerminalUsage terminal_usage_ = TTerminalUsage::tuNone;
  bool terminal_echo_ = true;
  bool terminal_receives_ = false;
  std::atomic<TTraceStates> trace_states_{0};
  std::atomic<bool> event_list_on_line_{false};
  std::array<TSerSignalMonitor*, 4> monitors_{};
  TEventList event_list_;
};

}  // namespace ser
