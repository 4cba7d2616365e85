// Unsigned decimal numbers as operators type them: an optional "+", then one or more ASCII
// digits (leading zeros allowed), nothing else; the value must not exceed a bound.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace base {

// Any `max` up to UINT64_MAX holds: a number beyond it is refused however many digits it has.
std::optional<std::uint64_t> parse_decimal(std::string_view text, std::uint64_t max);

}  // namespace base
