/*
 * Builds the texts of an operating-system error number from two sources: a switch that maps the
 * number to a kind name and description, and the C library's message for it. Numbers the switch
 * does not list all fall to the "Other" kind. The display form joins the message and the number.
 * The debug form adds the kind name and appends the message through debug_str.
 */
#include "base/os_error.h"

#include <cerrno>
#include <cstring>

#include "base/debug_text.h"

namespace base {

namespace {

struct Kind {
  std::string_view name;
  std::string_view description;
};

// EPERM and EACCES share one kind, so their debug forms differ only in code and message.
Kind kind_of(int errno_value) {
  switch (errno_value) {
    case EPERM:
    case EACCES:
      return {"PermissionDenied", "permission denied"};
    case ENOENT:
      return {"NotFound", "entity not found"};
    case EINTR:
      return {"Interrupted", "operation interrupted"};
    case EAGAIN:
      return {"WouldBlock", "operation would block"};
    case EEXIST:
      return {"AlreadyExists", "entity already exists"};
    case EINVAL:
      return {"InvalidInput", "invalid input parameter"};
    case EPIPE:
      return {"BrokenPipe", "broken pipe"};
    case EADDRINUSE:
      return {"AddrInUse", "address in use"};
    case EADDRNOTAVAIL:
      return {"AddrNotAvailable", "address not available"};
    case ECONNABORTED:
      return {"ConnectionAborted", "connection aborted"};
    case ECONNRESET:
      return {"ConnectionReset", "connection reset"};
    case ENOTCONN:
      return {"NotConnected", "not connected"};
    case ETIMEDOUT:
      return {"TimedOut", "timed out"};
    case ECONNREFUSED:
      return {"ConnectionRefused", "connection refused"};
    default:
      return {"Other", "other os error"};
  }
}

// The C library's text for `errno_value`, as strerror_r gives it.
std::string os_error_message(int errno_value) {
  // The returned pointer is turned into a std::string at once, while buf, which it may point into,
  // is still alive.
  char buf[256];
  // The GNU strerror_r returns the text, which may or may not live in `buf`.
  const char* text = ::strerror_r(errno_value, buf, sizeof buf);
  return text;
}

}  // namespace

std::string os_error_display(int errno_value) {
  return os_error_message(errno_value) + " (os error " + std::to_string(errno_value) + ")";
}

std::string os_error_debug(int errno_value) {
  std::string out = "Os { code: " + std::to_string(errno_value) + ", kind: ";
  out += kind_of(errno_value).name;
  out += ", message: ";
  // debug_str appends the message in the quoted form that the header shows.
  debug_str(out, os_error_message(errno_value));
  out += " }";
  return out;
}

std::string_view os_error_kind_description(int errno_value) {
  return kind_of(errno_value).description;
}

}  // namespace base
