// Fuzz target: the RAW reader on arbitrary bytes.
#include "bitmap/io/image_io.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const bitmap::io::LogFn log = [](int, std::string_view) {};
    // The reader works on the buffer in place, through a byte pointer and its size, with no
    // ExtraInfo.
    const bitmap::Image<bitmap::ColorPixel> image =
        bitmap::io::read_raw(reinterpret_cast<const std::byte*>(data), size, log, nullptr, "fuzz");
    return image.buffer_length() > 0 ? 0 : 0;
}
