// Fuzz target: readNumber on arbitrary bytes gives, bit for bit, what the reference
// conversion gives, with the process in a locale whose decimal separator is a comma.
#include <bit>
#include <clocale>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "ReferenceNumber.h"
#include "sweep/NumberReader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The reader must not depend on the process locale; the reference does not.
    if (!std::setlocale(LC_ALL, "ru_RU.UTF-8")) std::setlocale(LC_ALL, "C");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quorvel::fuzz;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<float> got = quorvel::readNumber(text);
    const std::optional<float> expected = referenceNumber(text);
    const bool same = got.has_value() == expected.has_value() &&
                      (!got || std::bit_cast<std::uint32_t>(*got) == std::bit_cast<std::uint32_t>(*expected));
    if (!same) {
        fail(("readNumber gave " + describe(got) + ", the reference " + describe(expected)).c_str());
    }
    return 0;
}
