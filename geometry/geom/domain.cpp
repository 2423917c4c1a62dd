#include "geometry/geom/domain.h"

#include <algorithm>

namespace geom {

template <typename F, typename I>
Domain<F, I> trim(const Domain<F, I>& domain, F min_weight)
{
    constexpr I null = graphs::null_index<I>;
    // The branches are sorted by descending weight and closed by a zero weight, so "lighter
    // than min_weight or zero" holds on a suffix of the list: bisect for its first entry.
    const auto& br = domain.branches;
    const auto found = std::partition_point(br.begin(), br.end(), [min_weight](const Branch<F>& b) {
        return !(b.weight < min_weight || b.weight == F(0));
    });
    if (found == br.end() || std::next(found) == br.end()) { return domain; }

    Domain<F, I> result;
    const std::uint32_t c = found->first;
    result.nodes.assign(domain.nodes.begin(), domain.nodes.begin() + std::min<std::size_t>(c, domain.nodes.size()));
    for (auto& node : result.nodes) {
        for (I& nb : node.neighbours) {
            if (nb != null && nb >= c) { nb = null; }
        }
        std::sort(node.neighbours.begin(), node.neighbours.end());
    }
    result.branches.assign(br.begin(), found);
    result.branches.push_back({c, F(0)});
    result.is_outer = domain.is_outer;
    result.area = domain.area;
    result.is_marked = domain.is_marked;
    return result;
}

template Domain<double, unsigned> trim(const Domain<double, unsigned>&, double);

}  // namespace geom
