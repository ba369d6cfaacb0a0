// The nearest known name to a mistyped one, for "did you mean ...?".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvel::render {

// Edits (insert, delete, replace, or swap two neighbours) that turn a into b.
std::size_t editDistance(std::string_view a, std::string_view b);

// The known name nearest to `given`: within two edits (one for names of four letters
// or fewer), or one that `given` begins. Empty when none is near enough; the first in
// `known` order wins a tie.
std::string nearestName(std::string_view given, const std::vector<std::string>& known);

}  // namespace quorvel::render
