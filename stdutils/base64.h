#pragma once
// Base64 decoding (standard alphabet) for data embedded in the executable. Decoding never
// fails: characters outside the alphabet are skipped and '=' ends the input.

#include "stdutils/fixed_buffer.h"

#include <cstddef>
#include <string_view>

namespace stdutils::base64 {

/// Upper bound of the decoded size of `input`: ((n + 3) / 4) * 3, minus one per trailing '='
/// (at most two). The one-character input "=" gives 2.
std::size_t binary_size(std::string_view input) noexcept;

/// Decodes into `out`, writing at most `capacity` bytes; returns the number of bytes written.
/// Each group of four sextets gives three bytes; a final group of two sextets gives one byte,
/// of three gives two, of one gives nothing.
std::size_t decode(std::string_view input, std::byte* out, std::size_t capacity) noexcept;

/// The decoded bytes, exactly as many as were decoded.
FixedBuffer<std::byte> decode(std::string_view input);

}  // namespace stdutils::base64
