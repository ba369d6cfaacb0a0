// A slow reference for reading the number a user typed: the C library's own
// conversion in a "C" locale object, with the forms that it accepts and the reader
// must not (inf, nan, hexadecimal) taken back out.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvel::fuzz {

std::optional<float> referenceNumber(std::string_view text);

// "nothing", or the value with its bits, for a failure's message.
std::string describe(std::optional<float> value);

}  // namespace quorvel::fuzz
