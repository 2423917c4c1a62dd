#pragma once
// The text of the exception a callable throws, for tests that check error messages.

#include <exception>
#include <string>

namespace test {

/// The `what()` of the std::exception that fn throws, "no exception" when it returns, or
/// "not a standard exception" for anything else thrown.
template <typename Fn>
std::string message_of(Fn&& fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "not a standard exception";
    }
    return "no exception";
}

}  // namespace test
