/*
 * Checks, each in its own death-test child, that startup::prepare_process turns an exception
 * escaping a noexcept call into status 101 with an "internal fault" line, reopens closed standard
 * descriptors so writes succeed, and makes writing to a pipe with no reader fail with EPIPE
 * instead of killing the process.
 */
#include "quamorsc/process/startup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include <gtest/gtest.h>

namespace quamorsc {
namespace {

void fail() {
  throw std::runtime_error("index out of range");
}

// An exception that reaches a noexcept boundary ends in std::terminate.
void call_without_catching(void (*f)()) noexcept {
  f();
}

TEST(Startup, EscapingExceptionIsAnInternalFault) {
  EXPECT_EXIT(
      {
        startup::prepare_process();
        call_without_catching(fail);
      },
      testing::ExitedWithCode(101), "^internal fault: index out of range\n$");
}

TEST(Startup, ClosedStandardDescriptorsAreOpenedOnDevNull) {
  EXPECT_EXIT(
      {
        ::close(0);
        ::close(1);
        startup::prepare_process();
        bool open = ::fcntl(0, F_GETFD) >= 0 && ::fcntl(1, F_GETFD) >= 0;
        std::exit(open && ::write(1, "x", 1) == 1 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(Startup, SigpipeIsIgnored) {
  EXPECT_EXIT(
      {
        startup::prepare_process();
        int pipe_fds[2];
        if (::pipe(pipe_fds) != 0) {
          // Aborting, rather than exiting, keeps a failed pipe from passing as the expected status
          // 0.
          std::abort();
        }
        ::close(pipe_fds[0]);
        std::exit(::write(pipe_fds[1], "x", 1) < 0 && errno == EPIPE ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quamorsc
