#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "serial/input_queue.h"

// The two worker threads of an open port.
//
// The event thread waits (poll) on the device and on a wake-up descriptor.
// It moves received bytes into the port's input queue, notices an empty
// output queue after a write, changed modem lines and line errors, and
// posts the watched events to the message thread; a device that reports a
// hang-up or a read error is posted once as lost and then no longer
// watched. The message thread runs the component's dispatcher for each
// posted message, in order, until the quit message. Only the event thread
// reads the device; the component's own thread writes it.
//
// Shutdown: TCommThread::Stop wakes and joins the event thread, which on
// leaving posts the quit message; TMsgThread::Join then waits for the
// messages before it to be dispatched. Neither thread is ever killed, so the
// descriptor may be closed only after both have been joined.
namespace ser {

// What the event thread shares with the component while the port is open.
struct PortState {
  PortState(int descriptor, size_t queue_capacity) : fd(descriptor), input(queue_capacity) {}

  const int fd;
  InputQueue input;
  std::atomic<uint32_t> event_mask{0};
  std::atomic<uint8_t> event_char{0};
  // Set after a write: an empty output queue is reported once.
  std::atomic<bool> tx_pending{false};
  // Line error bits (kCe...) seen since the dispatcher last took them.
  std::atomic<uint32_t> error_bits{0};
};

struct TCommMessage {
  enum class Kind : uint8_t { kComEvent, kDeviceLost, kQuit };
  Kind kind;
  uint32_t value;  // the event mask, or the system error of a lost device
};

class TMsgThread {
 public:
  // Starts the thread; `dispatch` runs on it for every message but quit.
  explicit TMsgThread(std::function<void(const TCommMessage&)> dispatch);
  // Quits and joins.
  ~TMsgThread();
  TMsgThread(const TMsgThread&) = delete;
  TMsgThread& operator=(const TMsgThread&) = delete;

  void Post(const TCommMessage& message);
  void Quit() { Post({TCommMessage::Kind::kQuit, 0}); }
  // Waits until the thread has dispatched everything before the quit message.
  void Join();

 private:
  void Execute();

  std::function<void(const TCommMessage&)> dispatch_;
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<TCommMessage> messages_;
  std::thread thread_;
};

class TCommThread {
 public:
  // Starts watching `port`; the state and the message thread are borrowed
  // and must outlive this object.
  TCommThread(PortState& port, TMsgThread& messages);
  // Stops and joins.
  ~TCommThread();
  TCommThread(const TCommThread&) = delete;
  TCommThread& operator=(const TCommThread&) = delete;

  // Makes the thread look again at the port state (a write, a new mask).
  void Wake();
  // Ends the wait and joins; the message thread is sent quit on the way out.
  void Stop();

 private:
  void Execute();
  // Reads what the device holds into the input queue; returns the events
  // it gave, and sets `lost_error` when the device went away.
  uint32_t Receive(short revents, bool& rx80_reported, int& lost_error);

  PortState& port_;
  TMsgThread& messages_;
  int wake_fd_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace ser
