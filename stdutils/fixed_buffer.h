#pragma once
// FixedBuffer: an owning array whose size is fixed at creation and can only shrink.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <stdexcept>

namespace stdutils {

template <typename T>
class FixedBuffer
{
public:
    FixedBuffer() noexcept = default;
    /// Allocates `size` default-initialised elements (uninitialised for trivial types).
    explicit FixedBuffer(std::size_t size) : m_data(size ? new T[size] : nullptr), m_size(size) {}

    FixedBuffer(FixedBuffer&& other) noexcept : m_data(std::move(other.m_data)), m_size(other.m_size) { other.m_size = 0; }
    FixedBuffer& operator=(FixedBuffer&& other) noexcept
    {
        m_data = std::move(other.m_data);
        m_size = other.m_size;
        other.m_size = 0;
        return *this;
    }
    FixedBuffer(const FixedBuffer&) = delete;
    FixedBuffer& operator=(const FixedBuffer&) = delete;

    T* data() noexcept { return m_data.get(); }
    const T* data() const noexcept { return m_data.get(); }
    std::size_t size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }
    T& operator[](std::size_t i) noexcept { return m_data[i]; }
    const T& operator[](std::size_t i) const noexcept { return m_data[i]; }
    T* begin() noexcept { return data(); }
    T* end() noexcept { return data() + m_size; }
    const T* begin() const noexcept { return data(); }
    const T* end() const noexcept { return data() + m_size; }

    /// Shrinks the visible size; the allocation stays. Throws std::invalid_argument
    /// "Truncation size greater than the current size" when asked to grow.
    void truncate(std::size_t new_size)
    {
        if (new_size > m_size) { throw std::invalid_argument("Truncation size greater than the current size"); }
        m_size = new_size;
    }

private:
    std::unique_ptr<T[]> m_data;
    std::size_t m_size = 0;
};

}  // namespace stdutils
