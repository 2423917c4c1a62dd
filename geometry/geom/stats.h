#pragma once
// Running statistics used to report on the curve fitting.
//
//  - lin::stats::CumulSamples<F>: sum, sum of squares, count, minimum and maximum of scalar
//    samples, with a cached summary (mean, variance, standard deviation, range) that is
//    completed on demand.
//  - lin::stats::normed_space::CumulSampleErrors<F, V, Dot>: error statistics between two
//    sequences of vectors (mean difference, mean distance, RMS and maximum distance).
//  - stdutils::stats::Histogram<Key> and IntervalKey<F>: counts per key and a total.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <map>
#include <ostream>
#include <stdexcept>

namespace lin::stats {

/// The derived summary of a set of scalar samples. `median` is not computed by the running
/// statistics and stays NaN.
template <typename F>
struct Stats
{
    std::size_t n = 0;
    F min = F(0);
    F max = F(0);
    F range = F(0);
    F mean = F(0);
    F variance = F(0);
    F stddev = F(0);
    F median = std::numeric_limits<F>::quiet_NaN();
};

/// Running statistics of scalar samples. The summary's count, minimum and maximum follow
/// every sample; `complete_summary()` derives the rest.
template <typename F>
struct CumulSamples
{
    F sum = F(0);
    F sum_of_squares = F(0);
    Stats<F> summary;

    std::size_t count() const noexcept { return summary.n; }
    bool empty() const noexcept { return summary.n == 0; }

    void add_sample(F v) noexcept
    {
        if (summary.n == 0) {
            summary.min = v;
            summary.max = v;
        } else {
            summary.min = std::min(summary.min, v);
            summary.max = std::max(summary.max, v);
        }
        sum += v;
        sum_of_squares += v * v;
        summary.n++;
    }

    /// Adds the samples of another set: sums and counts add up, the extremes combine.
    void merge(const CumulSamples& other) noexcept
    {
        if (other.empty()) { return; }
        if (empty()) {
            summary.min = other.summary.min;
            summary.max = other.summary.max;
        } else {
            summary.min = std::min(summary.min, other.summary.min);
            summary.max = std::max(summary.max, other.summary.max);
        }
        sum += other.sum;
        sum_of_squares += other.sum_of_squares;
        summary.n += other.summary.n;
    }

    /// Fills mean, variance (mean of squares minus squared mean), standard deviation and range.
    /// An empty set gives zeros.
    const Stats<F>& complete_summary() noexcept
    {
        if (summary.n == 0) {
            summary.mean = summary.variance = summary.stddev = summary.range = F(0);
        } else {
            const F n = static_cast<F>(summary.n);
            summary.mean = sum / n;
            summary.variance = sum_of_squares / n - summary.mean * summary.mean;
            summary.stddev = std::sqrt(std::max(summary.variance, F(0)));
            summary.range = summary.max - summary.min;
        }
        summary.median = std::numeric_limits<F>::quiet_NaN();
        return summary;
    }
};

namespace normed_space {

/// Error statistics over pairs (a, b) of vectors, typically (curve point, sample).
/// The difference vector is a - b.
template <typename F, typename V, typename Dot>
struct CumulSampleErrors
{
    V sum_diff{};
    F sum_dist = F(0);
    F sum_sq_dist = F(0);
    std::size_t n = 0;
    F max_dist = F(0);

    void clear() noexcept { *this = CumulSampleErrors(); }

    void add_sample(const V& a, const V& b) noexcept
    {
        const V d = a - b;
        const F sq = Dot()(d, d);
        const F dist = std::sqrt(sq);
        sum_diff += d;
        sum_dist += dist;
        sum_sq_dist += sq;
        max_dist = std::max(max_dist, dist);
        n++;
    }

    /// Adds the pairs (a[k], b[k]). The ranges must have the same length: std::invalid_argument
    /// "Input iterables should have the same length (a>b)" or "(a<b)" otherwise.
    template <typename RangeA, typename RangeB>
    void add_samples(const RangeA& a, const RangeB& b)
    {
        const auto na = static_cast<std::size_t>(std::distance(std::begin(a), std::end(a)));
        const auto nb = static_cast<std::size_t>(std::distance(std::begin(b), std::end(b)));
        if (na > nb) { throw std::invalid_argument("Input iterables should have the same length (a>b)"); }
        if (na < nb) { throw std::invalid_argument("Input iterables should have the same length (a<b)"); }
        auto ib = std::begin(b);
        for (auto ia = std::begin(a); ia != std::end(a); ++ia, ++ib) { add_sample(*ia, *ib); }
    }

    V mean_diff() const noexcept { return n ? sum_diff / static_cast<F>(n) : V{}; }
    F mean_dist() const noexcept { return n ? sum_dist / static_cast<F>(n) : F(0); }
    F rms_dist() const noexcept { return n ? std::sqrt(sum_sq_dist / static_cast<F>(n)) : F(0); }
};

}  // namespace normed_space
}  // namespace lin::stats

namespace stdutils::stats {

/// A half-open interval [lower, upper) used as a histogram key; a missing bound is unbounded.
template <typename F>
struct IntervalKey
{
    F lower = F(0);
    bool has_lower = false;
    F upper = F(0);
    bool has_upper = false;

    friend bool operator==(const IntervalKey&, const IntervalKey&) = default;
    /// Orders intervals from the lowest: no lower bound first, then by lower bound.
    friend bool operator<(const IntervalKey& a, const IntervalKey& b) noexcept
    {
        if (a.has_lower != b.has_lower) { return !a.has_lower; }
        if (a.has_lower && a.lower != b.lower) { return a.lower < b.lower; }
        if (a.has_upper != b.has_upper) { return a.has_upper; }
        return a.has_upper && a.upper < b.upper;
    }
    friend std::ostream& operator<<(std::ostream& out, const IntervalKey& k)
    {
        out << '[';
        if (k.has_lower) { out << k.lower; } else { out << "-inf"; }
        out << ", ";
        if (k.has_upper) { out << k.upper; } else { out << "+inf"; }
        return out << ')';
    }
};

/// The interval of `boundaries` (sorted ascending) that holds v: up to the first boundary
/// above v. A value below the first boundary has no lower bound; a value at or above the
/// last one has no upper bound. A NaN is above no boundary and falls in the last interval.
template <typename F, typename Range>
IntervalKey<F> interval_key(F v, const Range& boundaries)
{
    IntervalKey<F> key;
    const auto first = std::begin(boundaries);
    const auto last = std::end(boundaries);
    auto it = std::find_if(first, last, [v](F b) { return b > v; });
    if (it != first) {
        key.has_lower = true;
        key.lower = *std::prev(it);
    }
    if (it != last && !std::isnan(v)) {
        key.has_upper = true;
        key.upper = *it;
    }
    return key;
}

/// Counts per key, and their total.
template <typename Key>
struct Histogram
{
    std::map<Key, std::size_t> counts;
    std::size_t total = 0;

    void add(const Key& key, std::size_t count = 1)
    {
        counts[key] += count;
        total += count;
    }
    std::size_t count(const Key& key) const
    {
        const auto it = counts.find(key);
        return it == counts.end() ? 0 : it->second;
    }
    void merge(const Histogram& other)
    {
        for (const auto& [key, c] : other.counts) { counts[key] += c; }
        total += other.total;
    }
};

}  // namespace stdutils::stats
