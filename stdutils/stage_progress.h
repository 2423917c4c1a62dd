#pragma once
// Progress and cancellation of a long computation that runs on a worker while its owner polls:
// the worker writes the fraction done and looks at the cancel flag between pieces of work; the
// owner reads the fraction and may ask the work to stop. Both sides only touch atomics.

#include <algorithm>
#include <atomic>
#include <exception>

namespace stdutils {

/// Thrown by the work when its owner asked it to stop; the results of the interrupted step are
/// incomplete and must be discarded.
struct Cancelled : std::exception
{
    const char* what() const noexcept override { return "The computation was cancelled"; }
};

class StageProgress
{
public:
    /// Owner: a new piece of work starts (fraction 0, no cancellation asked).
    void reset() noexcept
    {
        m_cancel.store(false);
        m_fraction.store(0.f);
    }
    /// Owner, any time: the running work stops at its next check.
    void request_cancel() noexcept { m_cancel.store(true); }
    bool cancel_requested() const noexcept { return m_cancel.load(std::memory_order_relaxed); }
    /// Worker: stops the work (throws Cancelled) when cancellation was asked.
    void throw_if_cancelled() const
    {
        if (cancel_requested()) { throw Cancelled(); }
    }
    /// Worker: the fraction done, 0..1 (clamped).
    void set_fraction(float f) noexcept { m_fraction.store(std::clamp(f, 0.f, 1.f), std::memory_order_relaxed); }
    float fraction() const noexcept { return m_fraction.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> m_cancel{false};
    std::atomic<float> m_fraction{0.f};
};

/// The checks of optional progress: nothing happens without one.
inline void check_cancel(const StageProgress* p)
{
    if (p) { p->throw_if_cancelled(); }
}
inline void report_fraction(StageProgress* p, float f) noexcept
{
    if (p) { p->set_fraction(f); }
}

}  // namespace stdutils
