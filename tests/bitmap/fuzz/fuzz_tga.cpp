// Fuzz target: the TGA reader on arbitrary bytes, through a memory-backed stdio file.
#include "bitmap/io/image_io.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) { return 0; }  // fmemopen refuses an empty buffer
    std::vector<std::uint8_t> copy(data, data + size);
    std::FILE* file = fmemopen(copy.data(), copy.size(), "rb");
    if (!file) { return 0; }
    bitmap::io::ExtraInfo info;
    info.verbose = true;
    const bitmap::io::LogFn log = [](int, std::string_view) {};
    const bitmap::Image<bitmap::ColorPixel> image = bitmap::io::read_tga(file, log, &info, "fuzz");
    std::fclose(file);
    return image.buffer_length() > 0 ? 0 : 0;
}
