/*
 * Implements the date, platform-description, folder and heap helpers declared in platform.h. Dates
 * use MonthYear, whose month follows std::tm's 0..11 numbering and whose year counts from 2000.
 * Build facts come from compile-time macros, run-time facts from the clock, the environment, /proc
 * and the filesystem. The memory helpers tune glibc's allocator and do nothing with other C
 * libraries.
 */
#include "stdutils/platform.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <iomanip>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sstream>

namespace stdutils {

namespace {
// Indexed by tm_mon, so position 0 is January; both month conversions read this one table, which
// keeps them inverse over 0..11.
constexpr std::string_view month_abbrevs[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
}  // namespace

std::string MonthYear::str() const
{
    std::ostringstream out;
    out << *this;
    return out.str();
}

std::ostream& operator<<(std::ostream& out, const MonthYear& date)
{
    // The stored year counts from 2000: month 0 with year 5 prints as Jan-2005.
    return out << abbrev_from_tm_mon(date.month) << '-' << (date.year + 2000);
}

std::string build_date() { return __DATE__; }
std::string build_date_and_time() { return std::string(__DATE__) + " " + __TIME__; }

MonthYear get_build_date()
{
    const std::string_view date = __DATE__;  // "Mmm dd yyyy"
    // __DATE__ has a fixed layout: characters 0..2 hold the month abbreviation and 7..10 the year,
    // which atoi reads up to the literal's end before 2000 is subtracted.
    return MonthYear{tm_mon_from_abbrev(date.substr(0, 3)), std::atoi(date.substr(7, 4).data()) - 2000};
}

namespace {
// False when the clock fails (time returns -1) or the conversion fails; localtime_r fills the
// caller's tm rather than a shared static buffer.
bool local_now(std::tm& out)
{
    const std::time_t now = std::time(nullptr);
    return now != static_cast<std::time_t>(-1) && ::localtime_r(&now, &out) != nullptr;
}
}  // namespace

MonthYear current_local_date()
{
    std::tm tm{};
    if (!local_now(tm)) { return MonthYear{0, 0}; }
    // tm_year counts from 1900, so tm_year 125 becomes 125 + 1900 - 2000 = 25.
    return MonthYear{tm.tm_mon, tm.tm_year + 1900 - 2000};
}

std::string current_local_date_and_time()
{
    std::tm tm{};
    if (!local_now(tm)) { return "No date"; }
    std::ostringstream out;
    out << std::put_time(&tm, "%b %d %Y %H:%M:%S");
    return out.str();
}

std::string_view abbrev_from_tm_mon(int tm_mon) noexcept
{
    return (tm_mon >= 0 && tm_mon < 12) ? month_abbrevs[tm_mon] : std::string_view("Unk");
}

int tm_mon_from_abbrev(std::string_view abbrev) noexcept
{
    for (int m = 0; m < 12; ++m)
    {
        if (abbrev == month_abbrevs[m]) { return m; }
    }
    // An unknown or lower-case abbreviation gives 0, which reads as January, not as an error.
    return 0;
}

namespace platform {

namespace {
template <typename E, std::size_t N>
std::ostream& print_enum(std::ostream& out, E v, const std::string_view (&names)[N])
{
    // Each names array lists its enumerators in declaration order, so the underlying value is the
    // index; a value at or past N prints the fallback.
    const auto idx = static_cast<std::size_t>(v);
    return out << (idx < N ? names[idx] : std::string_view("Unknown_enum"));
}
}  // namespace

std::ostream& operator<<(std::ostream& out, OS v)
{
    static constexpr std::string_view names[] = {"Unknown_os", "Linux", "macOS", "Windows"};
    return print_enum(out, v, names);
}
std::ostream& operator<<(std::ostream& out, Arch v)
{
    static constexpr std::string_view names[] = {"Unknown_arch", "x86", "x86_64", "arm64"};
    return print_enum(out, v, names);
}
std::ostream& operator<<(std::ostream& out, Endianness v)
{
    static constexpr std::string_view names[] = {"Unknown_endianness", "LE", "BE"};
    return print_enum(out, v, names);
}
std::ostream& operator<<(std::ostream& out, Compiler v)
{
    static constexpr std::string_view names[] = {"Unknown_compiler", "MSVC", "GCC", "Clang", "Intel"};
    return print_enum(out, v, names);
}

OS os() noexcept
{
#if defined(__linux__)
    return OS::Linux;
#elif defined(__APPLE__)
    return OS::macOS;
#elif defined(_WIN32)
    return OS::Windows;
#else
    return OS::Unknown_os;
#endif
}

Arch architecture() noexcept
{
#if defined(__x86_64__) || defined(_M_X64)
    return Arch::x86_64;
#elif defined(__i386__) || defined(_M_IX86)
    return Arch::x86;
#elif defined(__aarch64__) || defined(_M_ARM64)
    return Arch::arm64;
#else
    return Arch::Unknown_arch;
#endif
}

Endianness endianness() noexcept
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return Endianness::LE;
#elif defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return Endianness::BE;
#else
    return Endianness::Unknown_endianness;
#endif
}

// Intel's LLVM compiler also defines __clang__, and Clang defines __GNUC__, so the most specific
// test comes first.
Compiler compiler() noexcept
{
#if defined(__INTEL_COMPILER) || defined(__INTEL_LLVM_COMPILER)
    return Compiler::Intel;
#elif defined(__clang__)
    return Compiler::Clang;
#elif defined(__GNUC__)
    return Compiler::GCC;
#elif defined(_MSC_VER)
    return Compiler::MSVC;
#else
    return Compiler::Unknown_compiler;
#endif
}

std::string architecture_user_friendly()
{
    // Both x86 widths give one name; any other value, Unknown_arch included, falls back to the
    // streamed enum name.
    switch (architecture())
    {
    case Arch::x86:
    case Arch::x86_64: return "Intel";
    case Arch::arm64: return "ARM";
    default: break;
    }
    std::ostringstream out;
    out << architecture();
    return out.str();
}

std::string compiler_version()
{
    std::ostringstream out;
#if defined(__clang__)
    out << __clang_major__ << '.' << __clang_minor__ << '.' << __clang_patchlevel__;
#elif defined(__GNUC__)
    out << __GNUC__ << '.' << __GNUC_MINOR__ << '.' << __GNUC_PATCHLEVEL__;
#elif defined(_MSC_VER)
    // _MSC_VER packs major and minor into one number: 1937 gives 19.37.0.
    out << (_MSC_VER / 100) << '.' << (_MSC_VER % 100) << '.' << 0;
#else
    out << "0.0.0";
#endif
    return out.str();
}

void stream_out_info(std::ostream& out, unsigned items, InfoStyle style)
{
    const std::string_view separator = (style == InfoStyle::MultiLine) ? "\n" : "; ";
    bool first = true;
    // Writes the separator before every item but the first and returns the stream for chaining:
    // items 9 (os | compiler) in single-line style gives "OS: ...; Compiler: ...".
    const auto item = [&]() -> std::ostream& {
        if (!first) { out << separator; }
        first = false;
        return out;
    };
    if (items & info::os) { item() << "OS: " << os(); }
    if (items & info::arch) { item() << "Arch: " << architecture(); }
    if (items & info::endianness) { item() << "Endianness: " << endianness(); }
    if (items & info::compiler) { item() << "Compiler: " << compiler() << ' ' << compiler_version(); }
    if (items & info::cpp_standard) { item() << "C++ standard: " << __cplusplus; }
    if (items & info::compilation_date) { item() << "Compilation date: " << build_date_and_time(); }
    // The closing line feed and flush happen even when no bit of `items` is set.
    if (style == InfoStyle::MultiLine)
    {
        out << '\n';
        out.flush();
    }
}

std::string get_executable_path(std::error_code& ec)
{
    ec.clear();
    try
    {
        // The error_code overload reports a missing link through `ec` instead of throwing.
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        return ec ? std::string() : exe.string();
    }
    catch (const std::exception&)
    {
        // Anything thrown anyway, such as a failed allocation, is reported as an I/O error with an
        // empty path.
        ec = std::error_code(EIO, std::generic_category());
    }
    return {};
}

std::string get_local_app_data_path()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Only an absolute value counts: an empty or relative one falls through to HOME.
    if (xdg != nullptr && xdg[0] == '/') { return xdg; }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') { return (std::filesystem::path(home) / ".local" / "share").string(); }
    return {};
}

std::filesystem::path find_resources_folder(const std::filesystem::path& executable_folder,
                                            std::string_view installed_relative)
{
    namespace fs = std::filesystem;
    const fs::path beside = executable_folder.parent_path() / "Resources";
    std::error_code ec;
    // An is_directory error counts as not a folder; an empty `installed_relative` returns the
    // build-tree folder whether or not it exists.
    if (fs::is_directory(beside, ec) || installed_relative.empty()) { return beside; }
    // lexically_normal folds ".." textually without following links: /usr/bin with ../share/x
    // gives /usr/share/x.
    const fs::path installed = (executable_folder / installed_relative).lexically_normal();
    return fs::is_directory(installed, ec) ? installed : beside;
}

}  // namespace platform

void keep_large_blocks_mapped() noexcept
{
#if defined(__GLIBC__)
    // glibc starts its mmap threshold at 128 KiB but raises it to the size of the largest mapped
    // block freed so far (up to 32 MiB): once a large image's planes and textures had gone, every
    // buffer below 32 MiB (the meshes, the render targets, the next image's rows) came from the
    // heap, which fragmented and kept its pages: the same large images opened a second time
    // peaked higher than the first, and a closed project left more behind. A fixed threshold
    // turns that rise off.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

void release_free_memory() noexcept
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace stdutils
