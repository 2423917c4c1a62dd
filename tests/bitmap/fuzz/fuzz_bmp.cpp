// Fuzz target: the BMP reader on arbitrary bytes.
#include "bitmap/io/image_io.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

// Every input is accepted: the target returns 0 whatever the reader makes of the bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // read_bmp takes a std::istream here, so the raw bytes are wrapped in a string stream.
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    bitmap::io::ExtraInfo info;
    // Verbose info makes the reader also log its header description, so that path runs too.
    info.verbose = true;
    const bitmap::io::LogFn log = [](int, std::string_view) {};
    const bitmap::Image<bitmap::ColorPixel> image = bitmap::io::read_bmp(in, log, &info, bitmap::io::max_image_dimension);
    return image.buffer_length() > 0 ? 0 : 0;
}
