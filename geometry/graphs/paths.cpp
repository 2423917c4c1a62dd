#include "geometry/graphs/paths.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>
#include <utility>

namespace graphs {

template <typename I, template <typename> class E>
void EdgePath<I, E>::reverse()
{
    std::reverse(elts.begin(), elts.end());
    for (Elt& elt : elts) { elt.reversed = !elt.reversed; }
}

template <typename I, template <typename> class E>
bool stitch(EdgePath<I, E>& a, EdgePath<I, E>& b)
{
    if (a.elts.empty() || b.elts.empty() || a.last_vertex() != b.first_vertex()) { return false; }
    a.elts.insert(a.elts.end(), b.elts.begin(), b.elts.end());
    b.elts.clear();
    b.closed = false;
    a.closed = a.first_vertex() == a.last_vertex();
    return true;
}

// Maximal paths through degree-2 vertices.
//  1. Degrees of the vertices met in the edges (a self-loop counts twice), in ascending vertex
//     order, then partitioned so that the vertices of degree != 2 come first: paths start at
//     junctions and dead ends, and only pure cycles are left for the degree-2 starts.
//  2. Adjacency lists in edge order (self-loops left out), each with a count of live entries;
//     a used entry is swapped behind the live ones.
//  3. From each start vertex s, while it has live edges: walk, consuming the edges, until the
//     walk returns to s (closed path) or reaches a vertex of degree != 2.
template <typename I>
std::vector<EdgePath<I>> extract_paths(const std::vector<IndexedEdge<I>>& edges)
{
    std::vector<EdgePath<I>> result;
    if (edges.empty()) { return result; }
    I max_vertex = 0;
    for (const auto& e : edges) { max_vertex = std::max({max_vertex, e.source, e.target}); }
    const std::size_t nb_vertices = static_cast<std::size_t>(max_vertex) + 1;

    std::vector<std::size_t> degree(nb_vertices, 0);
    for (const auto& e : edges) {
        degree[e.source]++;
        degree[e.target]++;
    }
    std::vector<I> starts;
    for (std::size_t v = 0; v < nb_vertices; v++) {
        if (degree[v] > 0) { starts.push_back(static_cast<I>(v)); }
    }
    {
        std::size_t i = 0;
        std::size_t j = starts.size();
        while (i < j) {
            if (degree[starts[i]] != 2) {
                i++;
                continue;
            }
            do { j--; } while (j > i && degree[starts[j]] == 2);
            if (j == i) { break; }
            std::swap(starts[i], starts[j]);
            i++;
        }
    }

    struct Adjacent
    {
        I vertex;
        std::size_t edge;
    };
    std::vector<std::size_t> offset(nb_vertices + 1, 0);
    for (const auto& e : edges) {
        if (e.source == e.target) { continue; }
        offset[e.source + 1]++;
        offset[e.target + 1]++;
    }
    for (std::size_t v = 0; v < nb_vertices; v++) { offset[v + 1] += offset[v]; }
    std::vector<Adjacent> adjacency(offset[nb_vertices]);
    std::vector<std::size_t> live(nb_vertices, 0);
    for (std::size_t k = 0; k < edges.size(); k++) {
        const auto& e = edges[k];
        if (e.source == e.target) { continue; }
        adjacency[offset[e.source] + live[e.source]++] = {e.target, k};
        adjacency[offset[e.target] + live[e.target]++] = {e.source, k};
    }
    auto remove_entry = [&](I v, std::size_t k) {
        std::swap(adjacency[k], adjacency[offset[v] + live[v] - 1]);
        live[v]--;
    };

    for (const I s : starts) {
        while (live[s] > 0) {
            EdgePath<I> path;
            I c = s;
            while (live[c] > 0) {
                const Adjacent next = adjacency[offset[c]];
                const auto& e = edges[next.edge];
                path.elts.push_back({e, c != e.source});
                remove_entry(c, offset[c]);
                // The twin entry: same edge, seen from the other side (matching the edge too
                // keeps parallel edges apart).
                const I m = next.vertex;
                for (std::size_t k = offset[m]; k < offset[m] + live[m]; k++) {
                    if (adjacency[k].vertex == c && adjacency[k].edge == next.edge) {
                        remove_entry(m, k);
                        break;
                    }
                }
                c = m;
                if (c == s) {
                    path.closed = true;
                    break;
                }
                if (degree[c] != 2) { break; }
            }
            result.push_back(std::move(path));
        }
    }
    return result;
}

namespace details {

template <typename I>
ClosedPathFinder<I>::ClosedPathFinder(const std::vector<OpenPath>& paths) : m_nb_paths(paths.size())
{
    m_slots.reserve(2 * paths.size());
    for (std::size_t i = 0; i < paths.size(); i++) {
        m_slots.push_back({i, paths[i].first, paths[i].last, paths[i].length});
        m_slots.push_back({i, paths[i].last, paths[i].first, paths[i].length});
    }
    // Ties on (from, length) are broken by path index then direction, for a reproducible order.
    std::sort(m_slots.begin(), m_slots.end(), [](const Path& a, const Path& b) {
        if (a.from != b.from) { return a.from < b.from; }
        if (a.length != b.length) { return a.length < b.length; }
        if (a.path != b.path) { return a.path < b.path; }
        return a.to < b.to;
    });
    for (std::size_t s = 0; s < m_slots.size(); s++) {
        if (m_endpoints.empty() || m_endpoints.back().vertex != m_slots[s].from) {
            m_endpoints.push_back({m_slots[s].from, I{0}, s});
        }
        m_endpoints.back().count++;
    }
    auto endpoint_of = [&](I vertex) {
        const auto it = std::lower_bound(m_endpoints.begin(), m_endpoints.end(), vertex,
                                         [](const Endpoint& ep, I v) { return ep.vertex < v; });
        assert(it != m_endpoints.end() && it->vertex == vertex);
        return static_cast<I>(it - m_endpoints.begin());
    };
    for (Path& slot : m_slots) {
        slot.from = endpoint_of(slot.from);
        slot.to = endpoint_of(slot.to);
    }
}

template <typename I>
void ClosedPathFinder<I>::remove_path(I endpoint, std::size_t path)
{
    Endpoint& ep = m_endpoints[endpoint];
    const auto first = m_slots.begin() + static_cast<std::ptrdiff_t>(ep.first);
    const auto last = first + static_cast<std::ptrdiff_t>(ep.count);
    const auto it = std::find_if(first, last, [path](const Path& p) { return p.path == path; });
    if (it == last) { throw std::logic_error("ClosedPathFinder: path missing from its endpoint"); }
    it->path = unused_slot;
    std::rotate(it, it + 1, last);
    ep.count--;
}

template <typename I>
void ClosedPathFinder<I>::sift_slot(I endpoint, std::size_t slot)
{
    const Endpoint& ep = m_endpoints[endpoint];
    const std::size_t end = ep.first + ep.count;
    while (slot + 1 < end && m_slots[slot + 1].length < m_slots[slot].length) {
        std::swap(m_slots[slot], m_slots[slot + 1]);
        slot++;
    }
}

template <typename I>
bool ClosedPathFinder<I>::close_single(I endpoint, const EmitFn& emit)
{
    Endpoint& ep = m_endpoints[endpoint];
    Path& slot = m_slots[ep.first];
    const std::size_t path = slot.path;
    remove_path(slot.to, path);
    emit(path);
    slot.path = unused_slot;
    ep.count = 0;
    return true;
}

template <typename I>
bool ClosedPathFinder<I>::join_pair(I endpoint, const EmitFn& emit, const JoinFn& join)
{
    Endpoint& ep = m_endpoints[endpoint];
    const Path p = m_slots[ep.first];
    const Path q = m_slots[ep.first + 1];
    join(p.path, q.path, ep.vertex);
    if (p.to == q.to) {
        emit(p.path);
        remove_path(p.to, p.path);
        remove_path(p.to, q.path);
    } else {
        // p now runs from p.to to q.to: it replaces p at p.to and q at q.to.
        const std::size_t length = p.length + q.length;
        auto replace = [&](I at, std::size_t old_path, I new_to) {
            const Endpoint& other = m_endpoints[at];
            for (std::size_t s = other.first; s < other.first + other.count; s++) {
                if (m_slots[s].path != old_path) { continue; }
                m_slots[s].path = p.path;
                m_slots[s].to = new_to;
                m_slots[s].length = length;
                sift_slot(at, s);
                return;
            }
            throw std::logic_error("ClosedPathFinder: path missing from its endpoint");
        };
        replace(p.to, p.path, q.to);
        replace(q.to, q.path, p.to);
    }
    m_slots[ep.first].path = unused_slot;
    m_slots[ep.first + 1].path = unused_slot;
    ep.count = 0;
    return true;
}

template <typename I>
bool ClosedPathFinder<I>::close_cycle_at(I endpoint, const EmitFn& emit, const JoinFn& join)
{
    const DFSTree tree = build_dfs_tree(endpoint);
    auto node_endpoint = [&](std::size_t node) { return node == 0 ? endpoint : m_slots[tree.nodes[node].slot].to; };
    for (const DFSNode& closing : tree.closing) {
        if (m_slots[closing.slot].to != endpoint) { continue; }
        // The cycle: root -> ... -> closing.parent (tree paths) -> root (closing path). Collect it
        // backwards, each path with the endpoint it starts from in the cycle's direction.
        struct Collected
        {
            std::size_t path;
            I from;
            I to;
        };
        std::vector<Collected> cycle{{m_slots[closing.slot].path, node_endpoint(closing.parent), endpoint}};
        for (std::size_t node = closing.parent; node != 0; node = tree.nodes[node].parent) {
            const std::size_t parent = tree.nodes[node].parent;
            cycle.push_back({m_slots[tree.nodes[node].slot].path, node_endpoint(parent), node_endpoint(node)});
            if (node_endpoint(parent) == endpoint) { break; }
        }
        for (std::size_t k = 1; k < cycle.size(); k++) {
            join(cycle[k].path, cycle[k - 1].path, m_endpoints[cycle[k - 1].from].vertex);
        }
        emit(cycle.back().path);
        for (const Collected& c : cycle) {
            remove_path(c.from, c.path);
            remove_path(c.to, c.path);
        }
        return true;
    }
    // No cycle through this endpoint: its paths come out open.
    Endpoint& ep = m_endpoints[endpoint];
    if (ep.count == 0) { return false; }
    for (std::size_t s = ep.first; s < ep.first + ep.count; s++) {
        const std::size_t path = m_slots[s].path;
        remove_path(m_slots[s].to, path);
        emit(path);
        m_slots[s].path = unused_slot;
    }
    ep.count = 0;
    return true;
}

template <typename I>
typename ClosedPathFinder<I>::DFSTree ClosedPathFinder<I>::build_dfs_tree(I root) const
{
    DFSTree tree;
    tree.root = root;
    tree.nodes.push_back({unused_slot, unused_slot});
    std::vector<bool> visited(m_endpoints.size(), false);
    std::vector<bool> seen(m_nb_paths, false);
    std::vector<DFSNode> stack;
    auto push_slots = [&](std::size_t node, I endpoint) {
        const Endpoint& ep = m_endpoints[endpoint];
        for (std::size_t s = ep.first; s < ep.first + ep.count; s++) { stack.push_back({node, s}); }
    };
    visited[root] = true;
    push_slots(0, root);
    while (!stack.empty()) {
        const DFSNode top = stack.back();
        stack.pop_back();
        const Path& slot = m_slots[top.slot];
        if (seen[slot.path]) { continue; }
        seen[slot.path] = true;
        if (visited[slot.to]) {
            tree.closing.push_back(top);
        } else {
            visited[slot.to] = true;
            tree.nodes.push_back(top);
            push_slots(tree.nodes.size() - 1, slot.to);
        }
    }
    return tree;
}

// Search modes, applied to every endpoint in index order during one scan:
//  1. an endpoint with one live path: the path is a dead end, emit it open;
//  2. an endpoint with two live paths: join them (a cycle when both lead to the same endpoint);
//  3. an endpoint with more live paths: close the first cycle through it found by a DFS, or
//     emit its paths open when there is none.
// A scan that changed anything is followed by a scan in mode 1; a scan without change moves to
// the next mode; mode 3 without change ends the search (every endpoint then has no live path).
template <typename I>
void ClosedPathFinder<I>::find_paths(const EmitFn& emit, const JoinFn& join)
{
    int mode = 1;
    while (true) {
        bool changed = false;
        for (std::size_t e = 0; e < m_endpoints.size(); e++) {
            const I endpoint = static_cast<I>(e);
            const I count = m_endpoints[e].count;
            if (mode == 1 && count == 1) {
                changed |= close_single(endpoint, emit);
            } else if (mode == 2 && count == 2) {
                changed |= join_pair(endpoint, emit, join);
            } else if (mode == 3 && count > 2) {
                changed |= close_cycle_at(endpoint, emit, join);
            }
        }
        if (changed) {
            mode = 1;
        } else if (mode == 3) {
            break;
        } else {
            mode++;
        }
    }
}

}  // namespace details

template <typename I>
std::vector<EdgePath<I>> extract_paths_maximize_cycles(const std::vector<IndexedEdge<I>>& edges)
{
    std::vector<EdgePath<I>> paths = extract_paths(edges);
    std::vector<EdgePath<I>> result;
    std::vector<std::size_t> open;
    using Finder = details::ClosedPathFinder<I>;
    std::vector<typename Finder::OpenPath> ends;
    for (std::size_t i = 0; i < paths.size(); i++) {
        if (paths[i].closed) {
            result.push_back(std::move(paths[i]));
        } else {
            open.push_back(i);
            ends.push_back({paths[i].first_vertex(), paths[i].last_vertex(), paths[i].elts.size()});
        }
    }
    if (open.empty()) { return result; }
    Finder finder(ends);
    finder.find_paths(
        [&](std::size_t p) { result.push_back(std::move(paths[open[p]])); },
        [&](std::size_t p, std::size_t q, I vertex) {
            EdgePath<I>& a = paths[open[p]];
            EdgePath<I>& b = paths[open[q]];
            if (a.first_vertex() == vertex) { a.reverse(); }
            if (b.last_vertex() == vertex) { b.reverse(); }
            if (!stitch(a, b)) { throw std::logic_error("extract_paths_maximize_cycles: paths do not meet"); }
        });
    return result;
}

template struct EdgePath<unsigned int, IndexedEdge>;
template class details::ClosedPathFinder<unsigned int>;
template bool stitch(EdgePath<unsigned int, IndexedEdge>&, EdgePath<unsigned int, IndexedEdge>&);
template std::vector<EdgePath<unsigned int>> extract_paths(const std::vector<IndexedEdge<unsigned int>>&);
template std::vector<EdgePath<unsigned int>> extract_paths_maximize_cycles(const std::vector<IndexedEdge<unsigned int>>&);

}  // namespace graphs
