/*
 * Provides a scratch folder for each test and little-endian byte builders for forging image files.
 * ScratchDir names its folder after the suite and the test, and empties it before and after each
 * test. write and read move whole byte vectors in and out of that folder in binary mode. put16 and
 * put32 append values low byte first, as TGA and little-endian TIFF headers need.
 */
#pragma once
// Helpers of the image file tests: a scratch folder and byte builders (the log recorder is the
// shared one).

#include "stdutils/log_fn.h"
#include "tests/support/log_recorder.h"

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

using LogRecorder = ::test::LogRecorder;

/// A per-test scratch folder, removed afterwards.
class ScratchDir : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::temp_directory_path() / (std::string("pelmora-bitmap-") + info->test_suite_name() + "-" + info->name());
        // Clears leftovers from an earlier run that ended before TearDown.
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
// Low half first, each half low byte first: 40000 (0x9C40) becomes 40 9C 00 00.
inline void put32(Bytes& b, std::uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
inline void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

}  // namespace bitmap::test
