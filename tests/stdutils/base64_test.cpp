/*
 * Tests the base64 decoder: which characters it skips, where it stops, what the size estimate
 * gives before decoding, and that decoding into a caller's buffer stops at the capacity given.
 */
#include "stdutils/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// Copies the decoded bytes into a string of the same length, so results holding any byte value
// compare as text.
std::string as_text(const stdutils::FixedBuffer<std::byte>& b)
{
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}
}  // namespace

TEST(Base64, Decode)
{
    struct Case
    {
        const char* input;
        std::string decoded;
    };
    const Case cases[] = {
        {"aGVsbG8=", "hello"},
        {"aGVs\nbG8=", "hello"},        // characters outside the alphabet are skipped
        {" a G V s b G 8 ", "hello"},
        {"aGVs=bG8", "hel"},            // '=' ends the input
        {"aGVsbA==", "hell"},
        {"aGVsbG8h", "hello!"},
        {"/+/+", "\xff\xef\xfe"},
        {"", ""},
        {"a", ""},                      // a single pending sextet gives nothing
        {"=", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(as_text(stdutils::base64::decode(c.input)), c.decoded) << c.input;
    }
}

TEST(Base64, BinarySize)
{
    EXPECT_EQ(stdutils::base64::binary_size(""), 0u);
    // binary_size is a capacity, not the decoded length: each case equals the length rounded up to
    // a multiple of four, times three quarters, less one per trailing '=', so "=" gives 2 though
    // it decodes to nothing, and aGVsb gives 6.
    EXPECT_EQ(stdutils::base64::binary_size("="), 2u);
    EXPECT_EQ(stdutils::base64::binary_size("aGVsbG8="), 5u);
    EXPECT_EQ(stdutils::base64::binary_size("aGVsbA=="), 4u);
    EXPECT_EQ(stdutils::base64::binary_size("aGVsbG8h"), 6u);
    EXPECT_EQ(stdutils::base64::binary_size("aGVsb"), 6u);
}

TEST(Base64, DecodeNeverWritesPastTheCapacity)
{
    std::byte out[4] = {std::byte{0xAA}, std::byte{0xAA}, std::byte{0xAA}, std::byte{0xAA}};
    // The return value counts the bytes written; with capacity 2 only h and e land, and the third
    // byte keeps its fill value.
    EXPECT_EQ(stdutils::base64::decode("aGVsbG8h", out, 2), 2u);
    EXPECT_EQ(out[0], std::byte{'h'});
    EXPECT_EQ(out[1], std::byte{'e'});
    EXPECT_EQ(out[2], std::byte{0xAA});
    EXPECT_EQ(stdutils::base64::decode("aGVsbG8h", out, 0), 0u);
}
