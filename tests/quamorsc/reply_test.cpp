#include "quamorsc/exchange/reply.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "quamorsc/exchange/receive.h"

namespace quamorsc {
namespace {

// Fills `n` bytes at the tail with a pattern that tells each position apart.
void append_pattern(Reply& reply, std::size_t n) {
  reply.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    reply.tail()[i] = static_cast<char>((reply.bytes().size() + i) * 7 % 251);
  }
  reply.commit(n);
}

// A reply that received `text`, the way a receive fills it.
Reply received(std::string_view text) {
  Reply reply;
  reply.reserve(text.size());
  text.copy(reply.tail(), text.size());
  reply.commit(text.size());
  return reply;
}

bool holds_pattern(const Reply& reply) {
  std::string_view bytes = reply.bytes();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != static_cast<char>(i * 7 % 251)) {
      return false;
    }
  }
  return true;
}

TEST(Reply, GrowingKeepsEveryByteInOrder) {
  Reply reply;
  EXPECT_EQ(reply.bytes(), "");
  std::size_t total = 0;
  for (std::size_t n : {std::size_t{1}, kReceiveSize, kReceiveSize - 1, std::size_t{3} << 20,
                        std::size_t{17}, std::size_t{9} << 20}) {
    append_pattern(reply, n);
    total += n;
  }
  EXPECT_EQ(reply.bytes().size(), total);
  EXPECT_TRUE(holds_pattern(reply));
}

TEST(Reply, ReserveGivesAtLeastTheRoomAsked) {
  Reply reply;
  reply.reserve(kReceiveSize);
  EXPECT_GE(reply.room(), kReceiveSize);
  reply.commit(kReceiveSize - 800);
  reply.reserve(kReceiveSize);
  EXPECT_GE(reply.room(), kReceiveSize);
}

TEST(Reply, TextStartsAfterTheDroppedFront) {
  Reply reply = received("HTTP/1.1 200 OK\r\n\r\nbody");
  reply.drop_front(19);
  EXPECT_EQ(reply.text(), "body");
  EXPECT_EQ(reply.bytes(), "HTTP/1.1 200 OK\r\n\r\nbody");
  Reply moved = std::move(reply);
  EXPECT_EQ(moved.text(), "body");
  moved = received("x");
  EXPECT_EQ(moved.text(), "x");
}

// Read without allocating, so that the heap stays as it is between two readings.
std::size_t address_space_in_use() {
  char text[64] = {};
  int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  std::size_t pages = 0;
  std::from_chars(text, text + std::max<ssize_t>(n, 0), pages);
  return pages * 4096;
}

void limit_address_space(std::size_t extra) {
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = address_space_in_use() + extra;
  ::setrlimit(RLIMIT_AS, &limit);
}

// Where the large reservation cannot be had, a smaller one and then moving the pages serve.
TEST(Reply, GrowsPastASmallerReservation) {
  EXPECT_EXIT(
      {
        limit_address_space(std::size_t{200} << 20);
        Reply reply;
        for (int i = 0; i < 12; ++i) {
          append_pattern(reply, std::size_t{10} << 20);
        }
        std::exit(holds_pattern(reply) && reply.bytes().size() == (std::size_t{120} << 20) ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(Reply, MemoryThatCannotBeHadAborts) {
  EXPECT_DEATH(
      {
        limit_address_space(std::size_t{8} << 20);
        Reply reply;
        reply.reserve(std::size_t{1} << 30);
      },
      "^memory allocation of 1073741824 bytes failed\n$");
}

std::size_t whole_pages(std::size_t n) {
  return (n + 4095) / 4096 * 4096;
}

// Fills a reply of `size` bytes the way a receive does (the last receive finds room and brings
// nothing), shrinks it, and reports what is wrong: it must hold no more address space than the
// pages its bytes lie in, keep them, grow again, and give all of it back when it goes.
std::string check_shrunk(std::size_t size) {
  const std::size_t before = address_space_in_use();
  std::string wrong;
  {
    Reply reply;
    append_pattern(reply, size);
    reply.reserve(kReceiveSize);
    reply.shrink_to_fit();
    const std::size_t held = address_space_in_use() - before;
    if (held > whole_pages(size)) {
      wrong += " holds " + std::to_string(held) + " bytes of address space;";
    }
    if (reply.bytes().size() != size || !holds_pattern(reply)) {
      wrong += " lost bytes;";
    }
    append_pattern(reply, kReceiveSize);
    if (reply.bytes().size() != size + kReceiveSize || !holds_pattern(reply)) {
      wrong += " lost bytes growing again;";
    }
  }
  if (address_space_in_use() != before) {
    wrong += " kept address space after it went;";
  }
  return wrong.empty() ? "" : std::to_string(size) + " bytes:" + wrong;
}

// In the space reserved up front, where doubling leaves up to as many writable pages as there are
// bytes, and both at and past page boundaries.
TEST(Reply, ShrinkingKeepsOnlyThePagesOfTheBytes) {
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4096}, kReceiveSize + 1,
                           (std::size_t{33} << 20) + 17}) {
    EXPECT_EQ(check_shrunk(size), "");
  }
}

// Past a reservation too small for it, where the reply was moved to a mapping of its own.
TEST(Reply, ShrinkingAfterAMoveKeepsOnlyThePagesOfTheBytes) {
  EXPECT_EXIT(
      {
        limit_address_space(std::size_t{200} << 20);
        const std::string wrong = check_shrunk(std::size_t{70} << 20);
        std::fputs(wrong.c_str(), stderr);
        std::exit(wrong.empty() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "^$");
}

}  // namespace
}  // namespace quamorsc
