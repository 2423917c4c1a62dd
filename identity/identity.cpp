/*
 * Returns the program's fixed names and the version, maker, web host and resource path set at
 * build time; apart from the combined version number nothing is computed and nothing is stored.
 */
#include "identity/identity.h"

#include "identity/version.h"

namespace app {

std::string_view get_identifier() noexcept { return "quillery"; }
std::string_view get_name() noexcept { return "Pelmora"; }
std::string_view get_display_name() noexcept { return "Pelmora"; }

}  // namespace app

namespace project {

std::string_view get_identifier() noexcept { return "quorvex"; }
std::string_view get_name() noexcept { return "Quorvex"; }
std::string_view get_version_string() noexcept { return PELMORA_VERSION_STRING; }
unsigned int get_version_combined() noexcept
{
    // Example: version 2.3.4 gives 2000000 + 30000 + 400 = 2030400; the order holds while minor
    // and patch stay below 100.
    return PELMORA_VERSION_MAJOR * 1000000u + PELMORA_VERSION_MINOR * 10000u + PELMORA_VERSION_PATCH * 100u;
}
std::string_view get_vendor() noexcept { return PELMORA_VENDOR; }
std::string_view get_remote_host() noexcept { return PELMORA_WEB_HOST; }

std::string_view get_installed_resources_folder() noexcept { return PELMORA_INSTALLED_RESOURCES_FROM_BINDIR; }

// The architecture macros choose the text at compile time; any other architecture gets the unknown
// fallback.
std::string_view get_compilation_target_platform() noexcept
{
#if defined(__x86_64__)
    return "linux-x86_64";
#elif defined(__aarch64__)
    return "linux-arm64";
#else
    return "linux-unknown";
#endif
}

}  // namespace project
