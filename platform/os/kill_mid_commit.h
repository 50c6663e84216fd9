#pragma once

// Test helper: a file observer that kills its process at the second write
// after the first flush, which in a commit is the journal's: one region is
// overwritten in place, the rest and the header not, and the journal that
// undoes it is on the disk. Header only; not part of the library.

#include <signal.h>
#include <unistd.h>

#include <cstdint>

#include "platform/os/file_observer.h"

namespace plat {

class KillMidCommit : public FileObserver {
 public:
  bool Allow(const FileEvent& event) override {
    if (event.kind == FileEvent::Kind::kFlush) flushed_ = true;
    if (event.kind == FileEvent::Kind::kWrite && flushed_ && ++writes_ == 2) {
      ::kill(::getpid(), SIGKILL);
    }
    return true;
  }

 private:
  bool flushed_ = false;
  int32_t writes_ = 0;
};

}  // namespace plat
