#pragma once
// Opening a web page with the desktop's URL opener (xdg-open).

#include "stdutils/log_fn.h"

#include <string_view>

namespace desktop {

/// The program that opens URLs.
inline constexpr std::string_view url_opener_program = "xdg-open";

/// True for the URLs open_url accepts: those that start with "http://" or "https://" (the
/// scheme in any case) and have something after it.
bool is_web_url(std::string_view url) noexcept;

/// Hands `url`, untouched and as one argument, to xdg-open and returns at once (the opener
/// is not waited for, so a frame never stalls on a slow browser start). Any other kind of URL
/// (file:, a bare path, an option-like text) is refused with a WARNING, so that a link can
/// never run a local program. Returns whether the opener was started.
bool open_url(std::string_view url, const stdutils::io::LogFn* log = nullptr);

}  // namespace desktop
