#pragma once
// Helpers of the image file tests: a scratch folder, a log recorder and byte builders.

#include "stdutils/log_fn.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bitmap::test {

using Bytes = std::vector<std::uint8_t>;

/// Records every message sent through its callback.
struct LogRecorder
{
    std::vector<std::pair<int, std::string>> lines;
    stdutils::io::LogFn fn = [this](int code, std::string_view msg) { lines.emplace_back(code, std::string(msg)); };

    /// True when some line has this code and exactly this text.
    bool has(int code, std::string_view text) const
    {
        for (const auto& [c, t] : lines)
            if (c == code && t == text) return true;
        return false;
    }
    /// True when some line starts with this text (any code).
    bool has_prefix(std::string_view text) const
    {
        for (const auto& line : lines)
            if (std::string_view(line.second).substr(0, text.size()) == text) return true;
        return false;
    }
    std::string dump() const
    {
        std::string out;
        for (const auto& [c, t] : lines) out += "  [" + std::to_string(c) + "] " + t + "\n";
        return out;
    }
};

/// A per-test scratch folder, removed afterwards.
class ScratchDir : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::temp_directory_path() / (std::string("pelmora-bitmap-") + info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::filesystem::path write(const std::string& name, const Bytes& bytes) const
    {
        const std::filesystem::path p = dir / name;
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return p;
    }
    Bytes read(const std::filesystem::path& p) const
    {
        std::ifstream in(p, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::filesystem::path dir;
};

inline void put16(Bytes& b, std::uint32_t v)
{
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
inline void put32(Bytes& b, std::uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
inline void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

}  // namespace bitmap::test
