// The dispatcher of an open port and what it feeds: received bytes to the
// data processor, the terminal, the event list and OnAfterReceive; the
// trace report to the monitors and OnTraceState.
#include <algorithm>

#include "serial/event_mask.h"
#include "serial/ser_custom_comm.h"

namespace ser {

void TSerCustomComm::Dispatch(const TCommMessage& message) {
  if (message.kind == TCommMessage::Kind::kDeviceLost) {
    CommError(0, message.value, 0);
    return;
  }
  DispatchComEvent(message.value);
}

void TSerCustomComm::DispatchComEvent(uint32_t mask) {
  if (const uint32_t errors = port_->error_bits.exchange(0); errors != 0) {
    CommError(errors, 0, 0);
    return;
  }
  if ((mask & kEvRxChar) != 0 && port_->input.Size() > 0) {
    if (!SomebodyTakesBytes()) return;
    // The queue may have grown past the buffer (a larger BufferInSize set
    // while open): what is waiting is handled buffer by buffer.
    size_t waiting = port_->input.Size();
    while (waiting > 0) {
      const size_t got =
          port_->input.Take(receive_buffer_.data(), std::min(waiting, receive_buffer_.size()));
      if (got == 0) break;
      HandleReceived(receive_buffer_.data(), static_cast<uint32_t>(got));
      waiting -= got;
    }
  }
  if ((mask & kEvTxEmpty) != 0) {
    bool handled = false;
    if (DataProcessor() != nullptr) DataProcessor()->ProcessSent(handled);
    if (!handled && (TraceStates() & tsTxEmpty) != 0 && OnAfterSend) OnAfterSend(this);
  }
  const TTraceStates states = TraceStatesOf(mask);
  if (states != 0) TraceReport(states);
}

bool TSerCustomComm::SomebodyTakesBytes() const {
  return (TraceStates() & tsRxChar) != 0 || OnAfterReceive || DataProcessor() != nullptr ||
         terminal_receives_ || event_list_on_line_ || event_list_.Count() > 0;
}

void TSerCustomComm::HandleReceived(const uint8_t* data, uint32_t count) {
  uint32_t flags = 0;
  if (DataProcessor() != nullptr) DataProcessor()->ProcessReceived(data, count, flags);
  if ((flags & kKeepFromTerminal) == 0) ShowReceived(data, count);
  if ((flags & kKeepFromEventList) == 0 && event_list_on_line_ && event_list_.Count() > 0) {
    const int32_t index = event_list_.MatchChunk(data, count);
    if (index >= 0 && OnListEvent) OnListEvent(this, index, event_list_);
  }
  if ((TraceStates() & tsRxChar) != 0 && (flags & kKeepFromAfterReceive) == 0 && OnAfterReceive) {
    OnAfterReceive(this, data, count);
  }
}

void TSerCustomComm::ShowReceived(const uint8_t* data, uint32_t count) {
  // PutChar bypasses the key hook, so received characters are never sent
  // back out and typed keys need no guard against them.
  if (!terminal_receives_ || terminal_ == nullptr) return;
  for (const TerminalPiece& piece : SegmentReceived(data, count)) {
    if (piece.kind == TerminalPiece::Kind::kText) {
      terminal_->ReplaceSelection(piece.text);
    } else {
      terminal_->PutChar(piece.text[0]);
    }
  }
}

void TSerCustomComm::TraceReport(TTraceStates states) {
  const TModemSignals signals = ModemSignals();
  const std::pair<MonitorSlot, TModemSignal> lines[] = {
      {kCts, msCTS}, {kDsr, msDSR}, {kRlsd, msRLSD}};
  for (const auto& [slot, signal] : lines) {
    if (monitors_[slot] != nullptr) monitors_[slot]->SetChecked((signals & signal) != 0);
  }
  // The ring monitor is only ever switched on: a ring is an event, not a level.
  if ((states & tsRing) != 0 && monitors_[kRing] != nullptr) monitors_[kRing]->SetChecked(true);
  if (OnTraceState) OnTraceState(this, states);
}

void TSerCustomComm::SetMonitor(MonitorSlot slot, TSerSignalMonitor* control) {
  monitors_[slot] = control;
  if (control != nullptr) control->FreeNotification(this);
}

void TSerCustomComm::SetTerminal(TSerTerminal* terminal) {
  if (terminal == terminal_) return;
  if (terminal_ != nullptr) terminal_->SetKeyHook(nullptr);
  terminal_ = terminal;
  terminal_receives_ = false;
  if (terminal != nullptr) {
    terminal->SetKeyHook([this](char ch) { return TerminalKey(ch); });
    terminal->FreeNotification(this);
    if (IsDesigning() && terminal_usage_ == TTerminalUsage::tuNone) {
      terminal_usage_ = TTerminalUsage::tuBoth;
      SetTraceStates(TraceStates() | tsRxChar);
    }
  }
  SetTerminalUsage(terminal_usage_);
}

void TSerCustomComm::SetTerminalUsage(TTerminalUsage value) {
  terminal_usage_ = value;
  terminal_receives_ = terminal_ != nullptr &&
                       (value == TTerminalUsage::tuReceive || value == TTerminalUsage::tuBoth);
}

bool TSerCustomComm::TerminalKey(char ch) {
  const bool sends =
      terminal_usage_ == TTerminalUsage::tuSend || terminal_usage_ == TTerminalUsage::tuBoth;
  if (!sends) return true;
  SendChar(static_cast<uint8_t>(ch));
  return terminal_echo_;
}

}  // namespace ser
