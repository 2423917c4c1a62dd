/*
 * Span stores only a pointer and a count taken from a raw pointer, a std::array, a std::vector or
 * a C array; it owns nothing, so it dangles once the source is freed or a vector reallocates. The
 * Extent parameter changes neither storage nor checks: every span keeps its size at run time.
 */
#pragma once
// Span: a non-owning view of a contiguous run of elements (pointer and count).

#include <array>
#include <cstddef>
#include <limits>
#include <vector>

namespace stdutils {

// The default Extent, the largest size_t.
inline constexpr std::size_t dynamic_extent = std::numeric_limits<std::size_t>::max();

template <typename T, std::size_t Extent = dynamic_extent>
class Span
{
public:
    using element_type = T;
    using value_type = std::remove_cv_t<T>;
    using size_type = std::size_t;
    using iterator = T*;

    constexpr Span() noexcept = default;
    constexpr Span(T* data, std::size_t size) noexcept : m_data(data), m_size(size) {}
    // U may differ from T wherever U* converts to T*, so a Span<const int> can view a
    // std::vector<int>.
    template <typename U, std::size_t N>
    constexpr Span(std::array<U, N>& a) noexcept : m_data(a.data()), m_size(N) {}
    template <typename U, std::size_t N>
    constexpr Span(const std::array<U, N>& a) noexcept : m_data(a.data()), m_size(N) {}
    template <typename U>
    constexpr Span(std::vector<U>& v) noexcept : m_data(v.data()), m_size(v.size()) {}
    template <typename U>
    constexpr Span(const std::vector<U>& v) noexcept : m_data(v.data()), m_size(v.size()) {}
    template <typename U, std::size_t N>
    constexpr Span(U (&a)[N]) noexcept : m_data(a), m_size(N) {}

    constexpr T* data() const noexcept { return m_data; }
    constexpr std::size_t size() const noexcept { return m_size; }
    constexpr bool empty() const noexcept { return m_size == 0; }
    // No bounds check: i must be below size().
    constexpr T& operator[](std::size_t i) const noexcept { return m_data[i]; }
    constexpr T* begin() const noexcept { return m_data; }
    constexpr T* end() const noexcept { return m_data + m_size; }

private:
    T* m_data = nullptr;
    std::size_t m_size = 0;
};

}  // namespace stdutils
