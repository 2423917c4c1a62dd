#pragma once
// Small helpers over the standard container adaptors.

#include <stack>
#include <stdexcept>
#include <utility>

namespace stdutils {

/// Removes the top of the stack and returns it.
/// \throws std::invalid_argument on an empty stack.
template <typename T, typename Container>
T pop(std::stack<T, Container>& stack)
{
    if (stack.empty()) { throw std::invalid_argument("Cannot pop from an empty container"); }
    T top = std::move(stack.top());
    stack.pop();
    return top;
}

}  // namespace stdutils
