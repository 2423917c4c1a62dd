/*
 * Checks LockedBuffer's locking rules. A locked buffer refuses a second lock and any push_back
 * with std::runtime_error, leaving its size unchanged. Locking also needs the index to match the
 * size. clear unlocks the buffer, resets size and index to zero, and releases its memory.
 */
#include "stdutils/locked_buffer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

TEST(LockedBuffer, LockRules)
{
    stdutils::LockedBuffer<unsigned> b;
    b.push_back(1);
    b.push_back(2);
    b.lock();
    EXPECT_TRUE(b.is_locked());
    // Runs a call and returns the runtime_error message it throws, or "no exception" if it returns
    // normally.
    const auto message = [](auto&& fn) -> std::string {
        try {
            fn();
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "no exception";
    };
    EXPECT_EQ(message([&] { b.lock(); }), "buffer is already locked");
    EXPECT_EQ(message([&] { b.push_back(3); }), "buffer is locked");
    EXPECT_EQ(b.size(), 2u);
    b.unlock();
    b.reset_index();
    // After reset_index the index is 0 while the size is 2, so lock refuses. set_index(2) realigns
    // it and lock then succeeds.
    EXPECT_EQ(message([&] { b.lock(); }), "buffer cannot be locked because the index is misaligned");
    b.set_index(2);
    EXPECT_NO_THROW(b.lock());
    b.clear();
    EXPECT_FALSE(b.is_locked());
    EXPECT_EQ(b.size(), 0u);
    EXPECT_EQ(b.index(), 0u);
    EXPECT_EQ(b.vector().capacity(), 0u) << "a cleared buffer gives its memory back (a closed project's geometry)";
}

}  // namespace
