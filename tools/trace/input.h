#pragma once
// The file behind each input name (a copy of the standard input for "-"), and the notice for
// an image whose traced region turned out empty.

#include "tools/trace/options.h"
#include "vectorization/vectorization.h"

#include <filesystem>
#include <string>

namespace trace {

/// The file to load for one input. For "-" the standard input is read to its end into a
/// private temporary folder (the readers open their file by name, and a pipe cannot be read
/// twice); the folder is removed with this object.
class InputFile
{
public:
    /// Never throws: a failure (a directory, an unreadable standard input) is in error().
    explicit InputFile(const std::string& input);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const std::filesystem::path& path() const noexcept { return m_path; }
    /// Why the input cannot be loaded; empty when path() is ready to load.
    const std::string& error() const noexcept { return m_error; }

private:
    std::filesystem::path m_path;
    std::filesystem::path m_temp_dir;  ///< only for the standard input
    std::string m_error;
};

/// The tolerance as written in messages: the shortest decimal that reads back as the same
/// value ("0.5", "0.25", "1").
std::string tolerance_text(float tolerance);

/// When the traced paths are empty, why, in one sentence ending in "; the SVG is empty":
///   no pixel of colour RRGGBB within tolerance T       (nothing to trace)
///   every pixel is of colour RRGGBB within tolerance T, and --invert traces the others
///   the region of colour RRGGBB within tolerance T is too small to trace
///                                                      (pixels, but no boundary after smoothing)
/// The pixels are those of the original image loaded by `vectorization`.
std::string empty_region_notice(const Vectorization& vectorization, const Options& options);

}  // namespace trace
