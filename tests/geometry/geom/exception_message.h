#pragma once
// The text of the exception a callable throws, for tests that check error messages.

#include <exception>
#include <string>

namespace geom_test {

/// The `what()` of the std::exception that fn throws, or "no exception".
template <typename Fn>
std::string message_of(Fn&& fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no exception";
}

}  // namespace geom_test
