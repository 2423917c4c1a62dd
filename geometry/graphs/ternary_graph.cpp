#include "geometry/graphs/ternary_graph.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace graphs {

template <typename I>
UnionFind<I>::UnionFind(std::size_t n) : elts(n)
{
    for (std::size_t i = 0; i < n; i++) { elts[i] = {static_cast<I>(i), I{1}}; }
}

template <typename I>
I UnionFind<I>::find(I i) const
{
    while (elts[i].parent != i) { i = elts[i].parent; }
    return i;
}

template <typename I>
I UnionFind<I>::unite(I a, I b)
{
    I ra = find(a);
    I rb = find(b);
    if (ra == rb) { return ra; }
    if (elts[ra].size < elts[rb].size) { std::swap(ra, rb); }
    elts[rb].parent = ra;
    elts[ra].size = static_cast<I>(elts[ra].size + elts[rb].size);
    return ra;
}

// 1. Three neighbour slots per vertex.
// 2. Each edge fills one slot at both ends (a fourth neighbour is an error).
// 3. The connected components, numbered in the order of their lowest vertex: a traversal from
//    each vertex with a neighbour and no component yet labels its whole component. (A union-find
//    over the edges gives the same components; the traversal visits each vertex once instead of
//    following parent chains for every edge.)
// 4. Vertices with a neighbour, in ascending order, go to the graph of their component.
// 5. Neighbours are rewritten from vertex indices to node indices within the graph.
template <typename I>
std::vector<TernaryGraph<I>> extract_ternary_graphs(const std::vector<Edge<I>>& edges)
{
    constexpr I null = null_index<I>;
    std::vector<TernaryGraph<I>> graphs;
    if (edges.empty()) { return graphs; }
    I max_vertex = 0;
    for (const auto& [f, g] : edges) { max_vertex = std::max({max_vertex, f, g}); }
    const std::size_t nb_vertices = static_cast<std::size_t>(max_vertex) + 1;

    // Steps 1 and 2. Slots fill in order, so a vertex's count of neighbours is its first free
    // slot. (A loop takes two slots of its vertex.)
    std::vector<std::array<I, 3>> neighbours(nb_vertices, {null, null, null});
    std::vector<std::uint8_t> degree(nb_vertices, 0);
    for (const auto& [f, g] : edges) {
        if (degree[f] + (f == g ? 1 : 0) >= 3 || degree[g] >= 3) {
            throw std::invalid_argument("extract_ternary_graphs: A vertex among [" + std::to_string(f) + ", " + std::to_string(g) + "] has a degree > 3");
        }
        neighbours[f][degree[f]++] = g;
        neighbours[g][degree[g]++] = f;
    }

    // Step 3
    std::vector<I> graph_of(nb_vertices, null);
    std::vector<std::size_t> graph_size;
    std::vector<I> stack;
    for (std::size_t v = 0; v < nb_vertices; v++) {
        if (neighbours[v][0] == null || graph_of[v] != null) { continue; }
        const auto g = static_cast<I>(graph_size.size());
        graph_size.push_back(0);
        graph_of[v] = g;
        stack.push_back(static_cast<I>(v));
        while (!stack.empty()) {
            const I u = stack.back();
            stack.pop_back();
            graph_size[g]++;
            for (const I n : neighbours[u]) {
                if (n != null && graph_of[n] == null) {
                    graph_of[n] = g;
                    stack.push_back(n);
                }
            }
        }
    }

    // Step 4
    graphs.resize(graph_size.size());
    for (std::size_t g = 0; g < graphs.size(); g++) { graphs[g].nodes.reserve(graph_size[g]); }
    std::vector<I> local_index(nb_vertices, null);
    for (std::size_t v = 0; v < nb_vertices; v++) {
        if (graph_of[v] == null) { continue; }
        auto& nodes = graphs[graph_of[v]].nodes;
        local_index[v] = static_cast<I>(nodes.size());
        nodes.push_back({static_cast<I>(v), neighbours[v]});
    }

    // Step 5
    for (auto& graph : graphs) {
        for (auto& node : graph.nodes) {
            for (I& n : node.neighbours) {
                if (n != null) { n = local_index[n]; }
            }
        }
    }
    return graphs;
}

template struct UnionFind<unsigned int>;
template std::vector<TernaryGraph<unsigned int>> extract_ternary_graphs(const std::vector<Edge<unsigned int>>&);

}  // namespace graphs
