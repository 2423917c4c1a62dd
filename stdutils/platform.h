#pragma once
// Facts about the build and the machine the program runs on: build and local dates, the
// platform description written to the log and by --version, and the two folders the program
// asks the operating system for (its own executable and the per-user data folder).

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>

namespace stdutils {

// ---------------------------------------------------------------------------------------------
// Dates
// ---------------------------------------------------------------------------------------------

/// A month as in the C library's broken-down time (0 = January .. 11 = December) and a year
/// counted from 2000.
struct MonthYear
{
    int month = 0;
    int year = 0;

    /// "Oct-2026"; a month outside 0..11 prints "Unk".
    std::string str() const;
    friend bool operator==(const MonthYear&, const MonthYear&) = default;
};
std::ostream& operator<<(std::ostream& out, const MonthYear& date);

/// The build date as the compiler gives it: "Oct 30 2026" (day padded with a space).
std::string build_date();
/// The build date, a space and the build time "hh:mm:ss".
std::string build_date_and_time();
MonthYear get_build_date();

/// The current local month and year; month 0 and year 0 when the conversion fails.
MonthYear current_local_date();
/// The local time as "%b %d %Y %H:%M:%S"; "No date" when the conversion fails.
std::string current_local_date_and_time();

/// "Jan".."Dec"; "Unk" outside 0..11.
std::string_view abbrev_from_tm_mon(int tm_mon) noexcept;
/// The month number of an exact three-letter English abbreviation; anything else gives 0.
int tm_mon_from_abbrev(std::string_view abbrev) noexcept;

namespace platform {

// ---------------------------------------------------------------------------------------------
// Platform description
// ---------------------------------------------------------------------------------------------

enum class OS { Unknown_os, Linux, macOS, Windows };
enum class Arch { Unknown_arch, x86, x86_64, arm64 };
enum class Endianness { Unknown_endianness, LE, BE };
enum class Compiler { Unknown_compiler, MSVC, GCC, Clang, Intel };

// Each prints its value's name; a value outside the enumeration prints "Unknown_enum".
std::ostream& operator<<(std::ostream& out, OS v);
std::ostream& operator<<(std::ostream& out, Arch v);
std::ostream& operator<<(std::ostream& out, Endianness v);
std::ostream& operator<<(std::ostream& out, Compiler v);

/// The values of the build target, fixed at compile time.
OS os() noexcept;
Arch architecture() noexcept;
Endianness endianness() noexcept;
Compiler compiler() noexcept;

/// "Intel" on x86 builds, "ARM" on arm64, else the architecture's name.
std::string architecture_user_friendly();
/// The compiler's major, minor and patch numbers joined by '.'.
std::string compiler_version();

/// Bits of `stream_out_info`'s item mask.
namespace info {
inline constexpr unsigned os = 1;
inline constexpr unsigned arch = 2;
inline constexpr unsigned endianness = 4;
inline constexpr unsigned compiler = 8;
inline constexpr unsigned cpp_standard = 16;
inline constexpr unsigned compilation_date = 32;
}  // namespace info

enum class InfoStyle { SingleLine = 0, MultiLine = 1 };

/// Writes one item per set bit of `items`, lowest first ("OS: Linux", "Arch: x86_64",
/// "Endianness: LE", "Compiler: GCC 12.2.0", "C++ standard: 202002", "Compilation date: ..."),
/// separated by "; " (single line) or line feeds (multi-line, which also ends with a line feed
/// and flushes).
void stream_out_info(std::ostream& out, unsigned items, InfoStyle style);

// ---------------------------------------------------------------------------------------------
// Folders
// ---------------------------------------------------------------------------------------------

/// The running executable's path with symbolic links resolved; empty on failure, with `ec`
/// describing the failure.
std::string get_executable_path(std::error_code& ec);

/// The per-user data folder: $XDG_DATA_HOME when set and absolute, else $HOME/.local/share;
/// empty when neither can be named. The folder may not exist yet; nothing is created here.
std::string get_local_app_data_path();

/// The folder of the files the program reads at run time (fonts, licence texts): the
/// executable folder's parent joined with "Resources" when that is a folder (the build tree:
/// build/bin beside build/Resources), else `executable_folder` joined with `installed_relative`
/// and normalised when that is one (the installed layout: /usr/bin with
/// "../share/pelmora/Resources"). When neither exists, the first, which the messages about
/// missing files then name.
std::filesystem::path find_resources_folder(const std::filesystem::path& executable_folder,
                                            std::string_view installed_relative);

}  // namespace platform

// ---------------------------------------------------------------------------------------------
// Memory
// ---------------------------------------------------------------------------------------------

/// Hands the heap's free memory back to the operating system (glibc's malloc_trim): after a
/// large image's data were freed, the resident size falls back instead of staying at the peak.
/// Costs a few milliseconds with a large heap; call it when a project closes or its stages end.
void release_free_memory() noexcept;

/// Has blocks of 1 MiB and more mapped from the system one by one and given back as soon as they
/// are freed (glibc; nothing elsewhere). The programs call it first thing in main(): see
/// platform.cpp for why.
void keep_large_blocks_mapped() noexcept;

}  // namespace stdutils
