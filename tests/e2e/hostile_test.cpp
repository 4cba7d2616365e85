// Hostile and odd input through the real binary: a reply of 2 GiB, NUL bytes, invalid UTF-8 far
// into a long reply, too little memory for the reply or more than enough, and command lines with
// control characters, invalid UTF-8, 100000 words or one word as long as the kernel allows.

#include <csignal>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion_error.h"
#include "generated_text.h"
#include "harness.h"

namespace {

using e2e::conversion_error;
using e2e::Outcome;
using e2e::Scenario;

constexpr const char* kOk = "HTTP/1.1 200 OK\\r\\n\\r\\n";
constexpr const char* kMore = "\n\nFor more information try --help\n";
// What the harness keeps of an output for the tests below that expect tens of megabytes, compared
// whole but never printed whole.
constexpr std::uint64_t kLongOutput = std::uint64_t{256} << 20;

Scenario local(std::vector<std::string> args, std::vector<std::string> daemon) {
  daemon.insert(daemon.begin(), "--local");
  return Scenario{std::move(args), {}, std::move(daemon)};
}

// The whole reply passes through one buffer and two writes of standard output (a single write
// takes at most 2 GiB less a page), and arrives byte for byte.
TEST(HugeReply, TwoGibibytesArePrintedWhole) {
  E2E_REQUIRE_NAMESPACES();
  constexpr std::uint64_t kSize = std::uint64_t{1} << 31;
  Scenario s = local({"system"}, {"--stream-utf8", std::to_string(kSize)});
  s.out = e2e::Stdout::Counted;
  s.timeout = std::chrono::seconds(300);
  // A fault that turned the reply into a failure line would write gigabytes: its start shows it.
  s.kept_output = std::uint64_t{64} << 10;
#ifndef QUAMORSC_ASAN
  // Room for the reply as it grows, up to twice its size, and a margin: a fault that built a line
  // several times the size of the reply aborts the client rather than taking the machine's memory.
  // (AddressSanitizer's shadow leaves no limit room to start.)
  s.address_space = 2 * kSize + (std::uint64_t{512} << 20);
#endif
  Outcome o = e2e::run(s);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, 0);
  e2e::StreamDigest expected;
  e2e::visit_generated_utf8(kSize, [&](std::string_view piece) { expected.update(piece); });
  expected.update("\n");
  EXPECT_EQ(o.out_count, kSize + 1);
  EXPECT_EQ(o.out_digest, expected.digest());
}

// An output longer than the harness keeps is never equal to what a test expects, not even when
// the test expects just the part that was kept, on either stream; one within it is kept whole.
TEST(HugeReply, OutputPastWhatIsKeptComparesUnequal) {
  E2E_REQUIRE_NAMESPACES();
  const std::string reply = e2e::generated_utf8(1000);
  const std::string line = conversion_error(reply + "\xff", reply.size(), "Some(1)");
  Scenario printed = local({"system"}, {"--reply-utf8", "1000"});
  Scenario refused = local({"system"}, {"--reply-utf8", "1000", "--reply", "\\xff"});
  for (std::uint64_t kept : {std::uint64_t{100}, std::uint64_t{1} << 20}) {
    printed.kept_output = refused.kept_output = kept;
    Outcome o = e2e::run(printed);
    Outcome bad = e2e::run(refused);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(bad.status, 66);
    EXPECT_EQ(o.out_count, reply.size() + 1);
    EXPECT_EQ(bad.err_count, line.size());
    if (kept < line.size()) {
      EXPECT_TRUE(o.out.starts_with(reply.substr(0, kept))) << o.out;
      EXPECT_NE(o.out, reply + "\n");
      EXPECT_NE(o.out, reply.substr(0, kept));
      EXPECT_TRUE(bad.err.starts_with(line.substr(0, kept))) << bad.err;
      EXPECT_NE(bad.err, line);
      EXPECT_NE(bad.err, line.substr(0, kept));
    } else {
      EXPECT_EQ(o.out, reply + "\n");
      EXPECT_EQ(bad.err, line);
    }
  }
}

TEST(OddReply, NulBytesArePrintedUnchanged) {
  E2E_REQUIRE_NAMESPACES();
  const std::string text("\0a\0\0b\0", 6);
  Outcome o = e2e::run(local({"system"}, {"--reply", "\\x00a\\x00\\x00b\\x00"}));
  EXPECT_EQ(o.out, text + "\n");
  EXPECT_EQ(o.status, 0);

  Scenario rest{
      {"system", "--host", "127.0.0.1"},
      {},
      std::vector<std::string>{"--rest", "--reply", std::string(kOk) + "\\x00a\\x00\\x00b\\x00"}};
  o = e2e::run(rest);
  EXPECT_EQ(o.out, text + "\n");
  EXPECT_EQ(o.status, 0);
}

TEST(OddReply, CharacterCutAfterManyReceivesHasNoErrorLength) {
  E2E_REQUIRE_NAMESPACES();
  const std::string good = e2e::generated_utf8(500000);
  Outcome o = e2e::run(local({"bgp"}, {"--reply-utf8", "500000", "--reply", "\\xf0\\x9f\\x98",
                                       "--chunks", "204799,3", "--pause-ms", "20"}));
  EXPECT_EQ(o.err, conversion_error(good + "\xf0\x9f\x98", good.size(), "None"));
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.status, 66);
}

TEST(OddReply, BadByteAfterManyReceivesIsFoundWhereItIs) {
  E2E_REQUIRE_NAMESPACES();
  const std::string good = e2e::generated_utf8(400000);
  Outcome o = e2e::run(local({"bgp"}, {"--reply-utf8", "400000", "--reply", "\\xc3(", "--chunks",
                                       "100000,100000,100000,100000", "--pause-ms", "20"}));
  EXPECT_EQ(o.err, conversion_error(good + "\xc3(", good.size(), "Some(1)"));
  EXPECT_EQ(o.status, 66);
}

// The failure line lists every byte, so it is several times the size of the reply; it is made
// once at its size and written as it is, so that the run needs the reply, the line and little
// more.
TEST(OddReply, BadByteAtTheEndOfALongReplyCostsTheReplyAndItsLine) {
  E2E_REQUIRE_NAMESPACES();
  constexpr std::size_t kSize = std::size_t{32} << 20;
  // What the client costs whatever its reply (the C library, the kernel's share, a sanitizer's
  // runtime and shadow) differs from machine to machine by more than the slack below; the same
  // binary failing on a one-byte reply measures it, and only the difference is bounded. Both runs
  // come first and from the same state of this process, since a client's peak is at least what
  // this process held when the client was forked; where that share is the larger, the baseline
  // holds it instead and the difference can only come out smaller.
  Outcome tiny = e2e::run(local({"bgp"}, {"--reply", "\\xff"}));
  Scenario s = local({"bgp"}, {"--reply-utf8", std::to_string(kSize), "--reply", "\\xff"});
  s.kept_output = kLongOutput;
  Outcome o = e2e::run(s);
  EXPECT_EQ(tiny.status, 66);
  EXPECT_EQ(tiny.err, conversion_error("\xff", 0, "Some(1)"));
  const std::string bytes = e2e::generated_utf8(kSize) + "\xff";
  const std::string expected = conversion_error(bytes, kSize, "Some(1)");
  EXPECT_EQ(o.status, 66);
  // Compared whole, but not printed whole.
  EXPECT_TRUE(o.err == expected) << o.err.size() << " bytes, not " << expected.size();
  std::uint64_t needed_kib = (bytes.size() + expected.size()) >> 10;
#ifdef QUAMORSC_ASAN
  // AddressSanitizer keeps one byte of shadow for every eight of the program's own.
  needed_kib += needed_kib / 8;
#endif
  ASSERT_GE(o.max_rss_kib, tiny.max_rss_kib);
  EXPECT_LE(o.max_rss_kib - tiny.max_rss_kib, needed_kib + (std::uint64_t{16} << 10))
      << "peak " << o.max_rss_kib << " KiB, " << tiny.max_rss_kib << " KiB for a one-byte reply";
}

// The reply cannot be held: the allocation is reported with its size and the process aborts
// before anything reaches standard output, on either road.
class TooLittleMemory : public testing::TestWithParam<bool> {};

TEST_P(TooLittleMemory, AbortsWithoutPrinting) {
#ifdef QUAMORSC_ASAN
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space for its shadow memory, "
                  "so no address-space limit can leave the client room to start";
#endif
  E2E_REQUIRE_NAMESPACES();
  const std::string size = std::to_string(std::uint64_t{1} << 30);
  Scenario s = local({"system"}, {"--stream-utf8", size});
  if (GetParam()) {
    s = Scenario{{"system", "--host", "127.0.0.1"},
                 {},
                 std::vector<std::string>{"--rest", "--reply", kOk, "--stream-utf8", size}};
  }
  s.address_space = std::uint64_t{256} << 20;
  Outcome o = e2e::run(s);
  EXPECT_TRUE(
      std::regex_match(o.err, std::regex("memory allocation of [1-9][0-9]* bytes failed\n")))
      << o.err;
  EXPECT_EQ(o.signal, SIGABRT);
  EXPECT_EQ(o.out, "");
}

INSTANTIATE_TEST_SUITE_P(Roads, TooLittleMemory, testing::Bool(),
                         [](const auto& info) { return info.param ? "Rest" : "Local"; });

// The reply fits, but its debug text for the trace log does not: the same report, not an
// internal fault.
TEST(OddReply, TooLittleMemoryForTheTraceRecordAborts) {
#ifdef QUAMORSC_ASAN
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space for its shadow memory, "
                  "so no address-space limit can leave the client room to start";
#endif
  E2E_REQUIRE_NAMESPACES();
  Scenario s = local({"system"}, {"--stream-utf8", std::to_string(std::uint64_t{40} << 20)});
  s.env = {"RUST_LOG=trace"};
  s.address_space = std::uint64_t{140} << 20;
  Outcome o = e2e::run(s);
  EXPECT_TRUE(
      std::regex_search(o.err, std::regex("\n\\[TIME TRACE quamorsc\\] Op Cmd Rx 0 bytes\n"
                                          "memory allocation of [1-9][0-9]* bytes failed\n$")))
      << o.err.substr(o.err.size() > 300 ? o.err.size() - 300 : 0);
  EXPECT_EQ(o.signal, SIGABRT);
  EXPECT_EQ(o.out, "");
}

// More address space never turns a run that works into an abort: whatever the client reserves on
// the way, what it holds once the reply is in must not depend on the limit. The smallest limit
// under which the run gives its status is found by bisection; the run must then give the same
// status and output at every multiple of it tried here.
constexpr double kLimitMultiples[] = {1.25, 1.5, 1.75, 2, 2.5, 3, 3.5, 4};

// The smallest RLIMIT_AS, to a mebibyte, under which `s` ends with `status`, found below a limit
// that must work (checked first).
std::uint64_t smallest_working_limit(Scenario s, int status) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  std::uint64_t fails = 0;
  std::uint64_t works = std::uint64_t{4} << 30;
  s.address_space = works;
  Outcome o = e2e::run(s);
  EXPECT_EQ(o.status, status) << "under " << (works >> 20) << " MiB: " << o.err.substr(0, 300);
  while (works - fails > kMiB) {
    const std::uint64_t mid = fails + (works - fails) / 2;
    s.address_space = mid;
    (e2e::run(s).status == status ? works : fails) = mid;
  }
  return works;
}

std::uint64_t times(std::uint64_t limit, double multiple) {
  return static_cast<std::uint64_t>(static_cast<double>(limit) * multiple);
}

// Runs `s` at each multiple of `smallest` and hands each outcome to `check` with where it ran.
template <typename Check>
void at_each_multiple(const Scenario& s, std::uint64_t smallest, Check check) {
  for (double multiple : kLimitMultiples) {
    Scenario limited = s;
    limited.address_space = times(smallest, multiple);
    const std::string where = std::to_string(multiple) + " times the smallest limit (" +
                              std::to_string(smallest >> 20) + " MiB)";
    check(e2e::run(limited), where);
  }
}

std::string last_bytes(const std::string& text, std::size_t n) {
  return text.substr(text.size() > n ? text.size() - n : 0);
}

TEST(MoreAddressSpace, KeepsTheConversionErrorOfALongReply) {
#ifdef QUAMORSC_ASAN
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space for its shadow memory, "
                  "so no address-space limit can leave the client room to start";
#endif
  E2E_REQUIRE_NAMESPACES();
  constexpr std::size_t kSize = std::size_t{16} << 20;
  Scenario s = local({"bgp"}, {"--reply-utf8", std::to_string(kSize), "--reply", "\\xff"});
  s.kept_output = kLongOutput;
  const std::string expected =
      conversion_error(e2e::generated_utf8(kSize) + "\xff", kSize, "Some(1)");
  const std::uint64_t smallest = smallest_working_limit(s, 66);
  at_each_multiple(s, smallest, [&](const Outcome& o, const std::string& where) {
    EXPECT_EQ(o.status, 66) << where << ": " << last_bytes(o.err, 200);
    EXPECT_TRUE(o.err == expected) << where << ": " << o.err.size() << " bytes, not "
                                   << expected.size() << ", ending " << last_bytes(o.err, 200);
    EXPECT_EQ(o.out, "") << where;
  });
}

// The trace log with the pid of its start record and the counts of the receives, which vary from
// run to run, replaced: the receives that brought bytes become one record with their sum.
std::string with_receives_merged(const Outcome& o) {
  constexpr std::string_view kReceive = "[TIME TRACE quamorsc] Op Cmd Rx ";
  const std::string start = e2e::start_line(o.pid);
  std::string merged;
  std::uint64_t received = 0;
  bool receiving = false;
  for (std::size_t at = 0; at < o.err.size();) {
    std::size_t end = o.err.find('\n', at);
    end = end == std::string::npos ? o.err.size() : end + 1;
    std::string_view line(o.err.data() + at, end - at);
    at = end;
    if (line == start) {
      merged += e2e::start_line(0);
    } else if (line.starts_with(kReceive) && line != std::string(kReceive) + "0 bytes\n") {
      received += std::stoull(std::string(line.substr(kReceive.size())));
      receiving = true;
    } else {
      if (receiving) {
        merged += std::string(kReceive) + std::to_string(received) + " bytes\n";
        receiving = false;
      }
      merged += line;
    }
  }
  return merged;
}

TEST(MoreAddressSpace, KeepsTheTraceRecordOfALongReply) {
#ifdef QUAMORSC_ASAN
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space for its shadow memory, "
                  "so no address-space limit can leave the client room to start";
#endif
  E2E_REQUIRE_NAMESPACES();
  constexpr std::size_t kSize = std::size_t{40} << 20;
  Scenario s = local({"system"}, {"--stream-utf8", std::to_string(kSize)});
  s.env = {"RUST_LOG=trace"};
  s.kept_output = kLongOutput;
  const std::string reply = e2e::generated_utf8(kSize);
  // The record of the reply, escaped as debug text: the generated text has no control
  // character but the line end, and no backslash.
  std::string record = "[TIME TRACE quamorsc] Rx reply \"";
  for (char c : reply) {
    record += c == '\n' ? "\\n" : c == '"' ? "\\\"" : std::string(1, c);
  }
  record += "\"\n";
  // Without a limit: the log every limited run must match.
  Outcome free = e2e::run(s);
  ASSERT_EQ(free.status, 0) << last_bytes(free.err, 300);
  ASSERT_TRUE(free.out == reply + "\n");
  const std::string log = with_receives_merged(free);
  ASSERT_TRUE(log.ends_with("[TIME TRACE quamorsc] Op Cmd Rx " + std::to_string(kSize) +
                            " bytes\n[TIME TRACE quamorsc] Op Cmd Rx 0 bytes\n" + record))
      << last_bytes(log, 300);
  const std::uint64_t smallest = smallest_working_limit(s, 0);
  at_each_multiple(s, smallest, [&](const Outcome& o, const std::string& where) {
    EXPECT_EQ(o.status, 0) << where << ": " << last_bytes(o.err, 200);
    EXPECT_TRUE(o.out == reply + "\n") << where << ": " << o.out.size() << " bytes";
    EXPECT_TRUE(with_receives_merged(o) == log) << where << ": " << last_bytes(o.err, 200);
  });
}

TEST(OddArguments, ControlCharactersGoOutEscaped) {
  E2E_REQUIRE_NAMESPACES();
  Scenario s = local({"system", "-i", "tab\tnl\nesc\x1b[0m\x01\x7f"}, {"--reply", "ok"});
  s.env = {"RUST_LOG=trace/OpCmd from"};
  Outcome o = e2e::run(s);
  EXPECT_EQ(o.requests,
            "{\"flags\":{\"bits\":9},\"target\":{\"System\":{\"Intfs\":\"tab\\tnl\\nesc\\u001b[0m"
            "\\u0001\x7f\"}}}");
  // The log line stays one line: the debug text escapes them all.
  EXPECT_EQ(o.err,
            "[TIME TRACE quamorsc] OpCmd from Cmd OpCmd { flags: JSON_LINES | SORT, target: "
            "System(Intfs(Some(\"tab\\tnl\\nesc\\u{1b}[0m\\u{1}\\u{7f}\"))) }\n");
  EXPECT_EQ(o.out, "ok\n");
  EXPECT_EQ(o.status, 0);
}

TEST(OddArguments, ControlCharactersInAnUnknownWordAreReportedAsTyped) {
  E2E_REQUIRE_NAMESPACES();
  Outcome o = e2e::run(Scenario{{"\x01x\x1b\x7f"}, {}, std::nullopt});
  EXPECT_EQ(o.err,
            "error: Found argument '\x01x\x1b\x7f' which wasn't expected, or isn't valid in "
            "this context\n\nUSAGE:\n    quamorsc <SUBCOMMAND>" +
                std::string(kMore));
  EXPECT_EQ(o.status, 1);
}

TEST(OddArguments, InvalidUtf8IsACommandLineError) {
  E2E_REQUIRE_NAMESPACES();
  for (std::string value : {"\xff", "eth\xc0\x80", "\xed\xa0\x80", "eth0\xe2\x82"}) {
    Outcome o = e2e::run(local({"system", "-i", value}, {"--reply", "ok"}));
    EXPECT_EQ(o.err,
              "error: Invalid UTF-8 was detected in one or more arguments\n\nUSAGE:\n    "
              "quamorsc system" +
                  std::string(kMore));
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.requests, "") << "nothing is sent";
  }
}

TEST(OddArguments, OneHundredThousandWords) {
  E2E_REQUIRE_NAMESPACES();
  std::vector<std::string> args{"system"};
  args.insert(args.end(), 99999, "-d");
  Outcome o = e2e::run(Scenario{args, {}, std::nullopt});
  EXPECT_EQ(o.err,
            "error: The argument '--detail' was provided more than once, but cannot be used "
            "multiple times\n\nUSAGE:\n    quamorsc system" +
                std::string(kMore));
  EXPECT_EQ(o.status, 1);
}

// 131071 bytes and the terminating zero are the most the kernel passes in one argument.
TEST(OddArguments, LongestWordIsSentWhole) {
  E2E_REQUIRE_NAMESPACES();
  const std::string name(131071, 'n');
  Outcome o = e2e::run(local({"system", "-i", name}, {"--reply", "ok"}));
  EXPECT_EQ(o.requests,
            "{\"flags\":{\"bits\":9},\"target\":{\"System\":{\"Intfs\":\"" + name + "\"}}}");
  EXPECT_EQ(o.out, "ok\n");
  EXPECT_EQ(o.status, 0);
}

TEST(OddArguments, LongestWordInAReport) {
  E2E_REQUIRE_NAMESPACES();
  const std::string word(131071, ':');
  Outcome o = e2e::run(Scenario{{"ribv4", "-p", word}, {}, std::nullopt});
  EXPECT_EQ(o.err,
            "error: Invalid value for '--prefix <network>': invalid address: " + word + "\n");
  EXPECT_EQ(o.status, 1);
}

}  // namespace
