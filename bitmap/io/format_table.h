#pragma once
// The format table: one row per image file format, holding everything the rest of bitmap::io
// asks about a format (name, transparency, extensions, signature test, reader, writers).
// Internal to bitmap/io: callers use file_format.h, image_io.h and image_loader.h.
//
// Adding a format: a value in `Format`, a row below (format_table.cpp), and its reader/writer
// pair with its signature test in a file of its own.

#include "bitmap/io/file_format.h"
#include "bitmap/io/image_io.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace bitmap::io::detail {

/// The first bytes of a file, as the signature tests see them (missing bytes are zeros).
inline constexpr std::size_t sniff_size = 18;
using FileHeader = std::array<std::uint8_t, sniff_size>;

struct FormatRow
{
    Format format;
    std::string_view name;                        ///< "BMP", ...
    bool transparency;                            ///< files can carry alpha
    bool offered;                                 ///< opened by the loader's file filter
    std::array<std::string_view, 2> extensions;   ///< with the dot; empty entries unused
    bool (*sniff)(const FileHeader&) noexcept;    ///< null: never sniffed
    Image<ColorPixel> (*read)(const std::filesystem::path&, const LogFn&, ExtraInfo*);  ///< null: no reader
    bool (*save_color)(const std::filesystem::path&, const Image<ColorPixel>&, const LogFn&);  ///< null: not written
    bool (*save_gray)(const std::filesystem::path&, const Image<BWPixel>&, const LogFn&);     ///< null: not written
};

/// The rows in `Format` order, Unknown last (a row with no name-matching, no reader, no writer).
const std::array<FormatRow, 7>& format_table() noexcept;
/// The row of a format; the Unknown row for any value out of range.
const FormatRow& format_row(Format format) noexcept;

// Signature tests, one per format file. They are mutually exclusive: every signature starts
// with a non-zero byte except TGA's header heuristic, which requires a zero first byte.
bool looks_like_bmp(const FileHeader& h) noexcept;
bool looks_like_jpeg(const FileHeader& h) noexcept;
bool looks_like_png(const FileHeader& h) noexcept;
bool looks_like_tga(const FileHeader& h) noexcept;
bool looks_like_tiff(const FileHeader& h) noexcept;

}  // namespace bitmap::io::detail
