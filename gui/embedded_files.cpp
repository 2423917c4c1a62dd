/*
 * Streams the two enums for log messages and decodes an embedded file into a colour image. Only
 * PNG is accepted. Base64 text is first decoded into a temporary byte buffer; raw bytes go
 * straight to the PNG reader.
 */
#include "gui/embedded_files.h"

#include "bitmap/io/image_io.h"
#include "stdutils/base64.h"

#include <sstream>

namespace gui {

std::ostream& operator<<(std::ostream& out, EmbeddedFile::Format format)
{
    return out << (format == EmbeddedFile::Format::PNG ? "PNG" : "Unknown");
}

std::ostream& operator<<(std::ostream& out, EmbeddedFile::Encoding encoding)
{
    return out << (encoding == EmbeddedFile::Encoding::Base64 ? "Base64" : "Bytes");
}

bitmap::Image<bitmap::ColorPixel> parse_embedded_color_image(const EmbeddedFile& file, const stdutils::io::LogFn& log)
{
    // Checked before any decoding, so an Unknown format only logs an error and yields an empty
    // image.
    if (file.format != EmbeddedFile::Format::PNG)
    {
        std::ostringstream msg;
        msg << "Not an image format (" << file.format << ")";
        stdutils::io::log_if(log, stdutils::io::Severity::ERR, msg.str());
        return {};
    }
    if (file.encoding == EmbeddedFile::Encoding::Bytes)
    {
        // The bytes are read in place from the string_view, viewed as std::byte, without a copy.
        return bitmap::io::read_png(reinterpret_cast<const std::byte*>(file.data.data()), file.data.size(), log, nullptr, file.name);
    }
    // The decoded buffer is a local that lives until read_png returns.
    const auto bytes = stdutils::base64::decode(file.data);
    return bitmap::io::read_png(bytes.data(), bytes.size(), log, nullptr, file.name);
}

}  // namespace gui
