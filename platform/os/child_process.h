#pragma once

// Test helper: a forked child that runs a body under a time limit, so that
// a test of locks or crashes fails instead of hanging. Header only; not part
// of the library.

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <vector>

namespace plat {

class ChildProcess {
 public:
  // Forks; the child runs body (its return value is the exit status; an
  // exception exits with 99) and dies by SIGALRM after timeout_seconds.
  // The body may call SignalReady once to let WaitReady return.
  ChildProcess(const std::function<int(ChildProcess&)>& body, unsigned timeout_seconds = 20) {
    if (::pipe(ready_pipe_) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::alarm(timeout_seconds);
      ::close(ready_pipe_[0]);
      int status = 99;
      try {
        status = body(*this);
      } catch (...) {
      }
      ::_exit(status);
    }
    ::close(ready_pipe_[1]);
  }
  ~ChildProcess() {
    if (pid_ > 0 && !reaped_) {
      Kill();
      Wait();
    }
    ::close(ready_pipe_[0]);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  void SignalReady() {
    char byte = 1;
    (void)!::write(ready_pipe_[1], &byte, 1);
  }
  // True when the child signalled; false when it ended without.
  bool WaitReady() {
    char byte;
    return ::read(ready_pipe_[0], &byte, 1) == 1;
  }
  // Sends a value to the parent, which collects them with Received once the
  // child has ended.
  void Send(int32_t value) { (void)!::write(ready_pipe_[1], &value, sizeof value); }
  std::vector<int32_t> Received() {
    std::vector<int32_t> values;
    int32_t value;
    while (::read(ready_pipe_[0], &value, sizeof value) == sizeof value) values.push_back(value);
    return values;
  }
  void Kill() { ::kill(pid_, SIGKILL); }
  // The exit status, or 128 + the signal that ended the child.
  int Wait() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0) {
      if (errno != EINTR) break;
    }
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  int ready_pipe_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool reaped_ = false;
};

// A socket pair on which the parent tells a forked child to go on; a
// parent that ends early closes its end and the child's read returns.
class GoSignal {
 public:
  GoSignal() { (void)!::socketpair(AF_UNIX, SOCK_STREAM, 0, fds_); }
  ~GoSignal() {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  void Go() { (void)!::send(fds_[0], "g", 1, MSG_NOSIGNAL); }
  bool WaitGo() {
    char byte;
    return ::recv(fds_[1], &byte, 1, 0) == 1;
  }

 private:
  int fds_[2] = {-1, -1};
};

}  // namespace plat
