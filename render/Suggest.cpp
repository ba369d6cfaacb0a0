/*
 * Finds the known option name closest to a mistyped one: nearestName scores each candidate with
 * editDistance and keeps the best within a limit that depends on the name's length.
 */
#include "render/Suggest.h"

#include <algorithm>

namespace quorvel::render {

std::size_t editDistance(std::string_view a, std::string_view b) {
    // The optimal string alignment distance, three rows at a time.
    const std::size_t n = b.size();
    std::vector<std::size_t> before(n + 1), previous(n + 1), current(n + 1);
    for (std::size_t j = 0; j <= n; ++j) previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= n; ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            // Without this case "--form" would be two edits from "--from", over the limit of one
            // for a short name; as a swap it is one.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                current[j] = std::min(current[j], before[j - 2] + 1);
            }
        }
        before.swap(previous);
        // After both swaps previous holds the row just filled, which is why the result is read
        // from it.
        previous.swap(current);
    }
    return previous[n];
}

std::string nearestName(std::string_view given, const std::vector<std::string>& known) {
    std::string best;
    std::size_t bestDistance = 0;
    for (const std::string& name : known) {
        std::size_t distance = editDistance(given, name);
        const std::size_t core = name.size() - std::min<std::size_t>(name.size(), 2);  // without the dashes
        const std::size_t allowed = core <= 4 ? 1 : 2;
        // At least four characters, so dashes alone match nothing.
        if (given.size() >= 4 && name.compare(0, given.size(), given) == 0) {
            distance = std::min<std::size_t>(distance, 1);  // a beginning of the name
        }
        // The strict comparison keeps the earlier name on a tie.
        if (distance <= allowed && (best.empty() || distance < bestDistance)) {
            best = name;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace quorvel::render
