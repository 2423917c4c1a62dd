// Fuzz target: content sniffing and the loader, through a temporary file (the loader reads
// paths). Reaches every reader: BMP, JPEG, PNG, TGA and TIFF.
#include "bitmap/io/image_loader.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // One scratch file per process, removed at exit.
    struct ScratchFile
    {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("pelmora-fuzz-load-" + std::to_string(::getpid()) + ".img");
        ~ScratchFile()
        {
            std::error_code ec;
            std::filesystem::remove(path, ec);
        }
    };
    static const ScratchFile scratch;
    const std::filesystem::path& path = scratch.path;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const stdutils::io::LogFn log = [](int, std::string_view) {};
    const auto bundle = bitmap::io::loader::load<double>(path, log);
    return bundle.image.buffer_length() > 0 ? 0 : 0;
}
