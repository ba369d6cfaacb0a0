// Reading the number a user typed into a control: the leading decimal number of the
// text, by the rule of the "%f" scan conversion in the "C" locale. Independent of the
// process locale: the decimal separator is always the point.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace quorvel {

// The leading decimal number of text, rounded once, straight to the nearest float
// (ties to even). The pattern, after C-locale white space (space, \t, \n, \v, \f, \r):
// an optional sign, digits with at most one point and at least one digit, then an
// optional exponent (e or E, optional sign, digits). The first character that does not
// fit ends the number and the rest is ignored. An exponent marker with no digit after
// it ("1e", "1e+") is not part of the number: the number before it is read, so "1e"
// reads 1. Empty when no digit of the mantissa was found ("", ".", "-", "+.", "abc").
// inf, nan and hexadecimal forms are not numbers: "inf" reads nothing, "0x10" reads 0.
// Too large a magnitude reads as an infinity of its sign, too small a one as a zero of
// its sign or a denormal, as the "%f" conversion gives them. Called on the UI thread.
std::optional<float> readNumber(std::string_view text) noexcept;

// How many characters of text the number that readNumber reads takes, from the start
// of the text (leading white space included); 0 when it reads none. The number is
// the whole text exactly when this is text.size(), as a command line requires.
std::size_t numberLength(std::string_view text) noexcept;

}  // namespace quorvel
