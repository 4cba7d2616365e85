#include "base/os_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>

namespace base {
namespace {

struct Case {
  int code;
  std::string_view display;
  std::string_view debug;
};

// The messages are the GNU C library's: a number it has no text for gets "Unknown error N",
// written into the caller's buffer rather than taken from its table.
TEST(OsError, DisplayAndDebugFormsCarryTheLibraryText) {
  const Case cases[] = {
      {EPIPE, "Broken pipe (os error 32)",
       R"(Os { code: 32, kind: BrokenPipe, message: "Broken pipe" })"},
      {ECONNREFUSED, "Connection refused (os error 111)",
       R"(Os { code: 111, kind: ConnectionRefused, message: "Connection refused" })"},
      {EACCES, "Permission denied (os error 13)",
       R"(Os { code: 13, kind: PermissionDenied, message: "Permission denied" })"},
      {ENOSPC, "No space left on device (os error 28)",
       R"(Os { code: 28, kind: Other, message: "No space left on device" })"},
      {0, "Success (os error 0)", R"(Os { code: 0, kind: Other, message: "Success" })"},
      {4242, "Unknown error 4242 (os error 4242)",
       R"(Os { code: 4242, kind: Other, message: "Unknown error 4242" })"},
      {-1, "Unknown error -1 (os error -1)",
       R"(Os { code: -1, kind: Other, message: "Unknown error -1" })"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(os_error_display(c.code), c.display) << c.code;
    EXPECT_EQ(os_error_debug(c.code), c.debug) << c.code;
  }
}

}  // namespace
}  // namespace base
