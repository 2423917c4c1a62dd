#pragma once
// LockedBuffer: a growable array with a write index and a lock.
//
// The renderer's draw lists are built in two modes. The first build appends every vertex and
// index (the buffer is unlocked and the write index follows the size); once the whole list is
// built the buffer is locked. A later rebuild of the same geometry only walks the write index
// over the data already there, so the draw calls can be recomputed without producing (or
// uploading) the geometry again.

#include <cstddef>
#include <stdexcept>
#include <utility>
#include <vector>

namespace stdutils {

template <typename T>
class LockedBuffer
{
public:
    using value_type = T;

    /// The stored elements.
    const std::vector<T>& vector() const noexcept { return m_data; }
    const T* data() const noexcept { return m_data.data(); }
    std::size_t size() const noexcept { return m_data.size(); }
    bool empty() const noexcept { return m_data.empty(); }
    const T& operator[](std::size_t i) const noexcept { return m_data[i]; }

    /// Position of the next write (or of the next element walked over when locked).
    std::size_t index() const noexcept { return m_index; }
    bool is_locked() const noexcept { return m_locked; }

    /// Appends one element and advances the index. Throws std::runtime_error "buffer is locked"
    /// on a locked buffer.
    void push_back(const T& value)
    {
        if (m_locked) { throw std::runtime_error("buffer is locked"); }
        m_data.push_back(value);
        m_index = m_data.size();
    }
    template <typename... Args>
    void emplace_back(Args&&... args)
    {
        if (m_locked) { throw std::runtime_error("buffer is locked"); }
        m_data.emplace_back(std::forward<Args>(args)...);
        m_index = m_data.size();
    }
    void reserve(std::size_t n) { m_data.reserve(n); }

    /// Moves the index to `index` (used to walk over locked data).
    void set_index(std::size_t index) noexcept { m_index = index; }
    void reset_index() noexcept { m_index = 0; }

    /// Locks the buffer. Throws std::runtime_error "buffer is already locked" when locked, and
    /// "buffer cannot be locked because the index is misaligned" when the index is not the size.
    void lock()
    {
        if (m_locked) { throw std::runtime_error("buffer is already locked"); }
        if (m_index != m_data.size()) { throw std::runtime_error("buffer cannot be locked because the index is misaligned"); }
        m_locked = true;
    }
    void unlock() noexcept { m_locked = false; }

    /// Empties the data (its memory too: a closed project's geometry is given back), resets the
    /// index and unlocks.
    void clear() noexcept
    {
        std::vector<T>().swap(m_data);
        m_index = 0;
        m_locked = false;
    }

private:
    std::vector<T> m_data;
    std::size_t m_index = 0;
    bool m_locked = false;
};

}  // namespace stdutils
