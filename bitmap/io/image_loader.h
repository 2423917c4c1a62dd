#pragma once
// The image loader: the one entry point that turns an image file into a colour-image bundle.
// Used by the vectorization pipeline, the icon atlases and the command-line tracer.

#include "bitmap/io/file_format.h"
#include "bitmap/image_bundle.h"
#include "stdutils/log_fn.h"

#include <filesystem>
#include <string>
#include <vector>

namespace bitmap::io::loader {

/// The formats the loader offers: BMP, JPEG, PNG, TGA, TIFF (RAW loads only when asked for).
const std::vector<Format>& known_file_formats();
/// Their extensions, grouped by format in that order: .bmp .jpg .jpeg .png .tga .tif .tiff.
const std::vector<ExtToFormat>& known_file_extensions();
/// "*.bmp *.jpg *.jpeg *.png *.tga *.tif *.tiff", the file-dialog filter.
const std::string& known_extensions_as_string();

/// Loads the file. With format Unknown the format is sniffed from the content (the extension
/// plays no part); RAW is never sniffed and must be asked for. Reader messages go to `log`
/// prefixed with the format name and " loader: ". Never throws; a file that cannot be read
/// gives a bundle with an empty image, default coordinates and the source record filled in.
template <typename F>
ImageBundle<F, Image<ColorPixel>> load(const std::filesystem::path& path, const stdutils::io::LogFn& log,
                                       Format format = Format::Unknown,
                                       shapes::ImageCoordinatesPolicy policy = shapes::ImageCoordinatesPolicy::TopLeft);

extern template ImageBundle<double, Image<ColorPixel>> load<double>(const std::filesystem::path&, const stdutils::io::LogFn&, Format,
                                                                    shapes::ImageCoordinatesPolicy);

}  // namespace bitmap::io::loader
