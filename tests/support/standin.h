#pragma once
// Test helper: stand-in programs (zenity, xdg-open, ...) put first on the PATH.
//
// A stand-in records its arguments (NUL-separated, so that any text survives; the last call in
// `args`, every call in `calls`), prints a chosen text on its standard output and exits with a
// chosen code. The PATH is restored when the
// helper goes away; `only_on_path()` makes the stand-in folder the whole PATH, which hides the
// real programs (a missing program).

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace test {

class StandIns
{
public:
    StandIns()
    {
        std::string templ = (std::filesystem::temp_directory_path() / "pelmora-standin-XXXXXX").string();
        m_dir = ::mkdtemp(templ.data());
        const char* path = std::getenv("PATH");
        m_old_path = path ? path : "";
        ::setenv("PATH", (m_dir.string() + ":" + m_old_path).c_str(), 1);
    }
    ~StandIns()
    {
        ::setenv("PATH", m_old_path.c_str(), 1);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    StandIns(const StandIns&) = delete;
    StandIns& operator=(const StandIns&) = delete;

    const std::filesystem::path& dir() const { return m_dir; }

    /// The PATH holds the stand-in folder alone: programs not written there are missing.
    void only_on_path() { ::setenv("PATH", m_dir.string().c_str(), 1); }

    /// Writes the stand-in `name`: it records its arguments, prints `output` and exits with
    /// `exit_code`.
    void write(const std::string& name, const std::string& output, int exit_code)
    {
        std::ofstream(m_dir / (name + ".out"), std::ios::binary) << output;
        const std::string base = (m_dir / name).string();
        std::ofstream script(m_dir / name);
        script << "#!/bin/sh\n"
               << "PATH=/usr/bin:/bin\n"
               << "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" << base << ".tmp'\n"
               << "cat '" << base << ".tmp' >> '" << base << ".calls'\n"
               << "printf '%s\\0' '" << call_end << "' >> '" << base << ".calls'\n"
               << "mv '" << base << ".tmp' '" << base << ".args'\n"
               << "cat '" << base << ".out'\n"
               << "exit " << exit_code << "\n";
        script.close();
        ::chmod((m_dir / name).c_str(), 0755);
    }

    /// The arguments the stand-in received (without its own name), or nothing when it has
    /// not run. With `wait`, gives a detached stand-in up to 10 s to run.
    std::optional<std::vector<std::string>> args(const std::string& name, bool wait = false) const
    {
        const auto file = m_dir / (name + ".args");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (wait && !std::filesystem::exists(file) && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!std::filesystem::exists(file)) { return std::nullopt; }
        std::ifstream in(file, std::ios::binary);
        const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> out;
        std::string::size_type start = 0;
        for (auto nul = all.find('\0'); nul != std::string::npos; nul = all.find('\0', start))
        {
            out.push_back(all.substr(start, nul - start));
            start = nul + 1;
        }
        return out;
    }

    /// Every call's arguments, in the order the calls ended (several processes may call it).
    std::vector<std::vector<std::string>> calls(const std::string& name) const
    {
        std::ifstream in(m_dir / (name + ".calls"), std::ios::binary);
        const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::vector<std::string>> out(1);
        std::string::size_type start = 0;
        for (auto nul = all.find('\0'); nul != std::string::npos; nul = all.find('\0', start))
        {
            std::string arg = all.substr(start, nul - start);
            start = nul + 1;
            if (arg == call_end) { out.emplace_back(); }
            else { out.back().push_back(std::move(arg)); }
        }
        out.pop_back();
        return out;
    }

private:
    static constexpr const char* call_end = "--end-of-call--";

    std::filesystem::path m_dir;
    std::string m_old_path;
};

}  // namespace test
