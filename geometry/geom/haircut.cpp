#include "geometry/geom/haircut.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>

// =============================================================================================
// Reordering: core first, then every tree node after its parent
// =============================================================================================

namespace graphs::organized_ternary {

namespace {
/// Sorts three slots ascending (the null index, the largest value, last).
template <typename I>
void sort_slots(std::array<I, 3>& s) noexcept
{
    if (s[1] < s[0]) { std::swap(s[0], s[1]); }
    if (s[2] < s[1]) { std::swap(s[1], s[2]); }
    if (s[1] < s[0]) { std::swap(s[0], s[1]); }
}
}  // namespace

template <typename D, typename I>
void reindex(typename geom::ternary::EnrichedData<D>::template Ternary<I>& graph)
{
    constexpr I null = null_index<I>;
    auto& nodes = graph.nodes;
    const std::size_t n = nodes.size();

    // a. Degrees; a graph without any edge is dropped whole.
    std::vector<int> degree(n, 0);
    bool any_edge = false;
    for (std::size_t i = 0; i < n; i++) {
        for (const I nb : nodes[i].neighbours) { degree[i] += nb != null ? 1 : 0; }
        any_edge = any_edge || degree[i] > 0;
    }
    if (!any_edge) {
        nodes.clear();
        graph.nb_core_nodes = 0;
        return;
    }

    // b. Peel the leaves. Each removed node hands its last link to the one live neighbour left,
    //    which becomes a leaf in turn when that was its second-to-last link.
    std::vector<int> live = degree;
    std::vector<std::uint8_t> removed(n, 0);
    std::vector<I> queue;
    queue.reserve(n);
    for (std::size_t i = 0; i < n; i++) {
        if (degree[i] == 1) { queue.push_back(static_cast<I>(i)); }
    }
    const std::size_t initial_queue_size = queue.size();
    I last_branching = null;  // the last degree-3 node that became a leaf
    std::vector<I> removal_order;
    removal_order.reserve(n);
    for (std::size_t head = 0; head < queue.size(); head++) {
        const I v = queue[head];
        if (removed[v]) { continue; }
        for (const I nb : nodes[v].neighbours) {
            if (nb == null || removed[nb]) { continue; }
            if (--live[nb] == 1) {
                queue.push_back(nb);
                if (degree[nb] == 3) { last_branching = nb; }
            }
            break;
        }
        removed[v] = 1;
        removal_order.push_back(v);
    }

    // c. The core: the nodes never removed.
    std::vector<I> core;
    for (std::size_t i = n; i-- > 0;) {
        if (!removed[i]) { core.push_back(static_cast<I>(i)); }  // descending old index
    }

    // d. The new order.
    std::vector<I> order;
    const I last_placed = core.size() == 1 ? core.front() : (core.empty() ? removal_order.back() : null);
    if (core.size() <= 1 && degree[last_placed] == 2) {
        // A path-like tree: breadth-first from its last branching node, or from an end.
        const I start = last_branching != null ? last_branching : (initial_queue_size > 0 ? queue[initial_queue_size - 1] : null);
        order = geom::ternary::traverse_bfs(nodes, start);
    } else {
        order = core;
        order.insert(order.end(), removal_order.rbegin(), removal_order.rend());
    }

    // e. Renumber, drop what the order left out, sort the slots (null last).
    std::vector<I> new_index(n, null);
    for (std::size_t j = 0; j < order.size(); j++) { new_index[order[j]] = static_cast<I>(j); }
    std::vector<typename geom::ternary::EnrichedData<D>::template Ternary<I>::Node> reordered;
    reordered.reserve(order.size());
    for (const I old : order) {
        auto node = nodes[old];
        for (I& nb : node.neighbours) { nb = nb == null ? null : new_index[nb]; }
        sort_slots(node.neighbours);
        reordered.push_back(node);
    }
    nodes = std::move(reordered);
    graph.nb_core_nodes = static_cast<I>(std::max<std::size_t>(core.size(), 1));
}

}  // namespace graphs::organized_ternary

// =============================================================================================
// The haircut
// =============================================================================================

namespace geom::haircut {

namespace {

template <typename F, typename I>
struct WalkedBranch
{
    I start;
    I end;
    F weight;
};

template <typename I>
int nb_filled(const std::array<I, 3>& slots) noexcept
{
    return (slots[0] != graphs::null_index<I>) + (slots[1] != graphs::null_index<I>) + (slots[2] != graphs::null_index<I>);
}

}  // namespace

template <typename F, typename I>
Output<F, I> compute_weighted(const graphs::TernaryGraph<I>& graph, const std::vector<NodeWeight<F>>& weights, const Parameters<F>& params)
{
    // 1. The working graph.
    Graph<F, I> g;
    g.nodes.reserve(graph.nodes.size());
    for (std::size_t i = 0; i < graph.nodes.size(); i++) {
        const NodeWeight<F> w = i < weights.size() ? weights[i] : NodeWeight<F>{};
        g.nodes.push_back({graph.nodes[i].index, graph.nodes[i].neighbours, w});
    }
    return compute_on<F, I>(std::move(g), params);
}

template <typename F, typename I>
Output<F, I> compute_on(Graph<F, I>&& g, const Parameters<F>& params)
{
    constexpr I null = graphs::null_index<I>;
    Output<F, I> output;
    for (auto& node : g.nodes) { node.data.count = 1; }

    // 2. Core first, tree nodes after their parent.
    graphs::organized_ternary::reindex<NodeWeight<F>, I>(g);
    const I k = g.nb_core_nodes;
    auto& nodes = g.nodes;
    if (k == 0) { return output; }
    const I n = static_cast<I>(nodes.size());

    // 3. Subtree weights, from the leaves up.
    for (I c = 0; c < k; c++) { nodes[c].data.count = -1; }
    for (I i = n; i-- > k;) {
        const I parent = ternary::ternary_node_has_unique_parent(nodes, i);
        if (parent != null && parent >= k) {
            nodes[parent].data.area += nodes[i].data.area;
            nodes[parent].data.count += nodes[i].data.count;
        }
    }

    // 4. One branch per tree neighbour of the core; light ones are cut unless the core is a
    //    single node (a tree's root).
    std::vector<WalkedBranch<F, I>> branches;
    for (I c = 0; c < k; c++) {
        auto& slots = nodes[c].neighbours;
        for (I& f : slots) {
            if (f == null || f < k) { continue; }
            const F w = nodes[f].data.area;
            if (k > 1 && w < params.min_area) {
                f = null;
            } else {
                branches.push_back({f, null, w});
            }
        }
        // The filled slots to the front, in their order.
        std::size_t filled = 0;
        for (std::size_t k = 0; k < slots.size(); k++) {
            if (slots[k] != null) { slots[filled++] = slots[k]; }
        }
        for (; filled < slots.size(); filled++) { slots[filled] = null; }
    }

    // 5. Walk each branch towards its tip (branches found meanwhile are walked too).
    for (std::size_t b = 0; b < branches.size(); b++) {
        if (branches[b].end != null) { continue; }
        I cur = branches[b].start;
        while (true) {
            auto& slots = nodes[cur].neighbours;
            const int h = nb_filled(slots);
            if (h == 3) {
                // Parent in slot 0, children in slots 1 and 2; the heavier child goes to slot 1.
                if (nodes[slots[2]].data.area > nodes[slots[1]].data.area) { std::swap(slots[1], slots[2]); }
                const F a_big = nodes[slots[1]].data.area;
                const F a_small = nodes[slots[2]].data.area;
                if (a_small <= params.hbwrt * a_big) {
                    const I side = slots[2];
                    if (a_small < params.min_area) {
                        slots[2] = null;
                    } else {
                        branches.push_back({side, null, a_small});
                    }
                    cur = slots[1];
                    continue;
                }
                branches[b].end = cur;
                const F m = (a_small + a_big) / F(2);
                if (m < params.min_area) {
                    slots[1] = slots[2] = null;
                } else {
                    const I c1 = slots[1];
                    const I c2 = slots[2];
                    branches.push_back({c1, null, m});
                    branches.push_back({c2, null, m});
                }
                break;
            }
            if (h == 2) {
                cur = slots[1];
                continue;
            }
            branches[b].end = cur;
            break;
        }
    }

    // 6. Heaviest first.
    std::stable_sort(branches.begin(), branches.end(), [](const auto& a, const auto& b) { return a.weight > b.weight; });

    // 7. Core nodes, then each branch as a chain along slot 1.
    std::vector<I> position(n, null);
    std::vector<I> order;
    order.reserve(n);
    for (I c = 0; c < k; c++) {
        position[c] = static_cast<I>(order.size());
        order.push_back(c);
    }
    for (const auto& br : branches) {
        output.branches.push_back({static_cast<std::uint32_t>(order.size()), br.weight});
        I cur = br.start;
        while (cur != null && position[cur] == null) {
            position[cur] = static_cast<I>(order.size());
            order.push_back(cur);
            if (cur == br.end) { break; }
            cur = nodes[cur].neighbours[1];
        }
    }
    if (!order.empty()) { output.branches.push_back({static_cast<std::uint32_t>(order.size()), F(0)}); }
    output.nodes.reserve(order.size());
    for (const I old : order) {
        typename graphs::TernaryGraph<I>::IdxNode node{nodes[old].index, nodes[old].neighbours};
        for (I& nb : node.neighbours) { nb = nb == null ? null : position[nb]; }
        output.nodes.push_back(node);
    }
    return output;
}

template Output<double, unsigned> compute_weighted(const graphs::TernaryGraph<unsigned>&, const std::vector<NodeWeight<double>>&, const Parameters<double>&);
template Output<double, unsigned> compute_on<double, unsigned>(Graph<double, unsigned>&&, const Parameters<double>&);

}  // namespace geom::haircut
