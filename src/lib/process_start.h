// The process as every part of the program expects it, before `main` runs: standard streams open
// (a closed one reopened on /dev/null, so that no file or socket opened later takes its number)
// and writes to a closed pipe failing instead of ending the process.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace quillora {

inline void prepare_standard_streams_and_pipes() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (open("/dev/null", O_RDWR) != fd) std::abort();
  }
  signal(SIGPIPE, SIG_IGN);
}

}  // namespace quillora
