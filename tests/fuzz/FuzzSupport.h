// What the fuzz targets share: a reader that takes values from the input's bytes in
// order (zeros once the bytes run out), and the one way a target reports a fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quorvel::fuzz {

// Prints what went wrong and aborts, which libFuzzer and the corpus replay both take
// as a failed input.
[[noreturn]] inline void fail(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool empty() const noexcept { return m_pos >= m_size; }

    std::uint8_t byte() noexcept { return m_pos < m_size ? m_data[m_pos++] : 0; }

    std::uint32_t u32() noexcept
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(byte()) << (8 * i);
        return v;
    }

    // One of the n entries of a table.
    template <typename T, std::size_t N>
    const T& pick(const T (&table)[N]) noexcept
    {
        return table[byte() % N];
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

}  // namespace quorvel::fuzz
