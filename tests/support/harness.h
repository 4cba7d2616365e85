// Runs the real client against the stand-in daemon inside private mount and network namespaces
// made for each run: a tmpfs on /tmp (so /tmp/zurozivo.sock is the run's own), loopback up (so
// port 8000 is the run's own), and the run's own hosts file. Runs are independent and may go on
// in parallel; the host's socket and port are never touched.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// Captured: a pipe whose reader keeps what arrives in Outcome::out, up to Scenario::kept_output.
// Counted: the same pipe, but nothing is kept beyond the length and digest of what arrives
// (replies of gigabytes), see Outcome::out_count and StreamDigest. ReadOnly: open, on a file opened
// only for reading, so that every write is refused. NonBlockingLateReader: a pipe in non-blocking
// mode whose reader starts only once the client is stuck on it (something written and the client
// asleep, see blocked_writer.h), then reads it to the end into Outcome::out;
// NonBlockingReaderLeaves: the same, but the reader closes it then without reading anything.
enum class Stdout {
  Captured,
  Closed,
  ClosedPipe,
  DevFull,
  Counted,
  ReadOnly,
  NonBlockingLateReader,
  NonBlockingReaderLeaves
};

// What the client's descriptor 2 is; Closed and ReadOnly leave Outcome::err empty, and
// NonBlockingLateReader is the pipe of Stdout::NonBlockingLateReader, read into Outcome::err. The
// others are a pipe read as Stdout::Captured is.
enum class Stderr { Captured, Closed, ReadOnly, NonBlockingLateReader };

struct Scenario {
  std::vector<std::string> args;                   // the client's, after the program name
  std::vector<std::string> env;                    // "NAME=value", nothing else is set
  std::optional<std::vector<std::string>> daemon;  // the stand-in daemon's options, if any
  std::string hosts = "127.0.0.1 localhost\n::1 localhost\n";
  Stdout out = Stdout::Captured;
  // Faults for the preloaded fault library (tests/fault/fault.cpp); none when empty.
  std::string faults{};
  std::optional<std::uint64_t> address_space{};  // the client's RLIMIT_AS, when limited
  std::chrono::seconds timeout{30};              // the client is killed after this long
  Stderr err = Stderr::Captured;
  bool empty_dev = false;         // the client sees an empty /dev (a minimal container)
  std::optional<unsigned> uid{};  // the client runs as this user and group instead of root
  // Bytes kept of each of the client's outputs: more than an ordinary test expects, and far less
  // than a runaway line of gigabytes, which neither the test process nor a failure message that
  // prints it may hold. A test that expects more sets its own.
  std::uint64_t kept_output = std::uint64_t{16} << 20;
};

// An output longer than Scenario::kept_output is kept up to there, followed by a line that says
// how long it was ("\n[e2e harness: ...]\n"), so that it equals no text a test expects, not
// even the part that was kept.
struct Outcome {
  std::string out;
  std::string err;  // log timestamps replaced by "TIME"
  int status = -1;  // exit status, or -1 when the client ended by a signal
  int signal = 0;
  pid_t pid = 0;         // the client's process id
  std::string requests;  // every request byte the daemon received, in order
  std::string daemon_err;
  std::string fault_log;  // the fault library's line per socket call, descriptors as "fd"
  // Bytes written to standard output and error, kept or not, where the harness reads them (not
  // where the client's descriptor is closed, /dev/full, read-only, or a pipe left unread).
  std::uint64_t out_count = 0;
  std::uint64_t out_digest = 0;  // and the digest of standard output (StreamDigest)
  std::uint64_t err_count = 0;
  // The client's peak resident memory, as the kernel counts it from the fork on: what the test
  // process held when the client was forked counts too.
  std::uint64_t max_rss_kib = 0;
  // The entries of Scenario::faults that injected nothing, as given there: a fault that did not
  // fire leaves the run untested.
  std::vector<std::string> unfired_faults;
};

// Why namespaces cannot be made here, or nothing when they can.
std::optional<std::string> namespaces_unavailable();

// Whether a client can be run as the unprivileged user `uid` (see Scenario::uid).
bool user_available(unsigned uid);

Outcome run(const Scenario& scenario);

// Waits for `pid`, killing it when it takes longer than `limit`, so that no test waits for ever;
// its wait status, or -1 when it was killed. `usage` receives what it used.
int wait_for(pid_t pid, std::chrono::milliseconds limit, rusage& usage);

// Every byte of the file behind `fd`, from its start, whatever its offset.
std::string read_all(int fd);

// The start record of a client run with process id `pid`.
std::string start_line(pid_t pid);

// The bytes of `name`, a file below tests/fixtures/ (the expected help screens and version lines).
std::string fixture(const std::string& name);

}  // namespace e2e

// For test bodies: skips the test, with the reason, where namespaces cannot be made.
#define E2E_REQUIRE_NAMESPACES()                      \
  do {                                                \
    if (auto why = ::e2e::namespaces_unavailable()) { \
      GTEST_SKIP() << "private namespaces: " << *why; \
    }                                                 \
  } while (0)

namespace e2e {

// A test name made of the letters and digits of `words`.
std::string name_of(const std::vector<std::string>& words);

}  // namespace e2e
