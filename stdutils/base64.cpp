/*
 * Builds a 256-entry table at compile time that maps each character of the standard alphabet to
 * its 6-bit value and every other character to -1. Decoding looks up each input character in it,
 * packs the sextets into a 24-bit group and writes three bytes for every four sextets. The
 * allocating decode sizes its buffer with binary_size, then truncates it to the count the bounded
 * decode returns.
 */
#include "stdutils/base64.h"

#include <array>
#include <cstdint>

namespace stdutils::base64 {

namespace {

constexpr std::int8_t not_in_alphabet = -1;

constexpr std::array<std::int8_t, 256> make_sextet_table()
{
    std::array<std::int8_t, 256> table{};
    // Every entry starts outside the alphabet, so only the 64 characters assigned below decode.
    for (auto& v : table) { v = not_in_alphabet; }
    for (int i = 0; i < 26; ++i)
    {
        table['A' + i] = static_cast<std::int8_t>(i);
        table['a' + i] = static_cast<std::int8_t>(26 + i);
    }
    for (int i = 0; i < 10; ++i) { table['0' + i] = static_cast<std::int8_t>(52 + i); }
    table['+'] = 62;
    table['/'] = 63;
    return table;
}
constexpr std::array<std::int8_t, 256> sextet_table = make_sextet_table();

}  // namespace

std::size_t binary_size(std::string_view input) noexcept
{
    // Rounds the length up to whole groups of four: 6 characters give ((6 + 3) / 4) * 3 = 6, the
    // same as 8 characters.
    std::size_t size = ((input.size() + 3) / 4) * 3;
    if (!input.empty() && input.back() == '=')
    {
        --size;
        if (input.size() >= 2 && input[input.size() - 2] == '=') { --size; }
    }
    return size;
}

std::size_t decode(std::string_view input, std::byte* out, std::size_t capacity) noexcept
{
    std::size_t written = 0;
    // Bytes past `capacity` are dropped, so a short buffer gives a shorter result, never an
    // overrun; only the low 8 bits of the argument are kept.
    const auto emit = [&](std::uint32_t byte) {
        if (written < capacity) { out[written++] = static_cast<std::byte>(byte & 0xFFu); }
    };
    std::uint32_t group = 0;     // the sextets of the current group, most significant first
    unsigned nb_sextets = 0;     // 0..3 pending in `group`
    for (const char c : input)
    {
        if (c == '=') { break; }
        const std::int8_t sextet = sextet_table[static_cast<unsigned char>(c)];
        if (sextet == not_in_alphabet) { continue; }
        // Sextets 1, 2, 3, 4 build the group 0x420C4, which is written as the bytes 0x04, 0x20,
        // 0xC4.
        group = (group << 6) | static_cast<std::uint32_t>(sextet);
        if (++nb_sextets == 4)
        {
            emit(group >> 16);
            emit(group >> 8);
            emit(group);
            group = 0;
            nb_sextets = 0;
        }
    }
    // A single leftover sextet holds only 6 bits, less than a byte, so it writes nothing.
    if (nb_sextets == 2)
    {
        emit(group >> 4);  // 12 bits: the top 8 are the byte
    }
    else if (nb_sextets == 3)
    {
        emit(group >> 10);  // 18 bits: two bytes and two padding bits
        emit(group >> 2);
    }
    return written;
}

FixedBuffer<std::byte> decode(std::string_view input)
{
    // binary_size can overcount, for example with skipped characters, so the buffer shrinks to
    // what was really written; truncate keeps the allocation.
    FixedBuffer<std::byte> buffer(binary_size(input));
    buffer.truncate(decode(input, buffer.data(), buffer.size()));
    return buffer;
}

}  // namespace stdutils::base64
