#include "geometry/delaunay/divide_and_conquer.h"

#include "geometry/delaunay/exact_predicates.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace delaunay {

namespace {

using V = shapes::Vect2d<double>;
constexpr unsigned none = std::numeric_limits<unsigned>::max();

// Floating-point filters with Shewchuk's a priori error bounds (the first stage of his adaptive
// predicates): when |det| exceeds the bound, its sign is the exact sign. Otherwise, and when the
// terms are so small that the bound's rounding model no longer holds, the exact predicate
// decides.
constexpr double eps = 0x1p-53;
constexpr double orientation_bound = (3.0 + 16.0 * eps) * eps;
constexpr double in_circle_bound = (10.0 + 96.0 * eps) * eps;
constexpr double smallest_filtered = 1e-250;

inline int sign(double v) { return (v > 0.0) - (v < 0.0); }

inline int orient(const V& a, const V& b, const V& c)
{
    const double left = (a.x - c.x) * (b.y - c.y);
    const double right = (a.y - c.y) * (b.x - c.x);
    const double det = left - right;
    double sum;
    if (left > 0.0) {
        if (right <= 0.0) { return sign(det); }
        sum = left + right;
    } else if (left < 0.0) {
        if (right >= 0.0) { return sign(det); }
        sum = -left - right;
    } else {
        return sign(det);  // det = -right, exactly
    }
    const double bound = orientation_bound * sum;
    if ((det >= bound || -det >= bound) && sum > smallest_filtered) { return sign(det); }
    return exact::orientation(a.x, a.y, b.x, b.y, c.x, c.y);
}

inline bool lex_less(const V& p, const V& q) { return p.x < q.x || (p.x == q.x && p.y < q.y); }

// The sign of the in-circle determinant of a counterclockwise (a, b, c) and d, when it is zero,
// after lifting every point by an infinitesimal that grows with its (x, y) rank: the largest
// of the four points decides first, and when its cofactor (an orientation of the three others)
// vanishes, the next one. d lifted the most lies outside; a, b or c lifted the most puts d
// inside exactly when d replaces it in a counterclockwise triangle. The perturbed test never
// answers "on the circle", so cocircular points are triangulated in one way only, the same
// whatever the order of the computation; it is the rule of CGAL's Delaunay triangulation,
// which makes the two triangulators agree face for face. When d is one of a, b, c (the merge
// asks about a candidate's neighbour, which may be an end of the base), it reads as outside.
inline int perturbed_in_circle(const V& a, const V& b, const V& c, const V& d)
{
    const V* points[4] = {&a, &b, &c, &d};
    std::sort(points, points + 4, [](const V* p, const V* q) { return lex_less(*p, *q); });
    for (int i = 3; i > 0; i--) {
        const V& p = *points[i];
        if (p == d) { return -1; }
        int o = 0;
        if (p == c && (o = orient(a, b, d)) != 0) { return o; }
        if (p == b && (o = orient(a, d, c)) != 0) { return o; }
        if (p == a && (o = orient(d, b, c)) != 0) { return o; }
    }
    return -1;
}

inline int circle(const V& a, const V& b, const V& c, const V& d)
{
    if (d == a || d == b || d == c) { return -1; }  // what the perturbation answers, without the exact stage
    const double adx = a.x - d.x, ady = a.y - d.y;
    const double bdx = b.x - d.x, bdy = b.y - d.y;
    const double cdx = c.x - d.x, cdy = c.y - d.y;
    const double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy;
    const double cdxady = cdx * ady, adxcdy = adx * cdy;
    const double adxbdy = adx * bdy, bdxady = bdx * ady;
    const double alift = adx * adx + ady * ady;
    const double blift = bdx * bdx + bdy * bdy;
    const double clift = cdx * cdx + cdy * cdy;
    const double det = alift * (bdxcdy - cdxbdy) + blift * (cdxady - adxcdy) + clift * (adxbdy - bdxady);
    const double permanent = (std::abs(bdxcdy) + std::abs(cdxbdy)) * alift + (std::abs(cdxady) + std::abs(adxcdy)) * blift +
                             (std::abs(adxbdy) + std::abs(bdxady)) * clift;
    const double bound = in_circle_bound * permanent;
    if ((det > bound || -det > bound) && permanent > smallest_filtered) { return sign(det); }
    const int exact_sign = exact::in_circle(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y);
    return exact_sign != 0 ? exact_sign : perturbed_in_circle(a, b, c, d);
}

// The two orders of the cuts: (x, y) for a vertical cut, (y, -x) for a horizontal one.
enum class Axis
{
    X,
    Y
};

// An input point and its index in the input.
struct Site
{
    V point;
    unsigned id;
};

// The quad-edge structure: edge k has four quarters 4k .. 4k + 3 (the edge, its dual, the edge
// reversed, the dual reversed). Each quarter stores its next edge counterclockwise around its
// origin (onext); the primal quarters also store their origin vertex.
class Mesh
{
public:
    /// The vertices of the mesh are the positions in `sites` (distinct points), which the
    /// triangulation reorders: each half it works on is a contiguous range, so the points it
    /// reads, like the edges it makes, stay close together in memory.
    explicit Mesh(std::vector<Site> sites) : m_sites(std::move(sites))
    {
        m_next.reserve(4 * (3 * m_sites.size() + 8));
        m_org.reserve(4 * (3 * m_sites.size() + 8));
    }

    unsigned nb_vertices() const noexcept { return static_cast<unsigned>(m_sites.size()); }

    static unsigned rot(unsigned e) noexcept { return (e & ~3u) | ((e + 1) & 3u); }
    static unsigned sym(unsigned e) noexcept { return e ^ 2u; }
    static unsigned inv_rot(unsigned e) noexcept { return (e & ~3u) | ((e + 3) & 3u); }
    unsigned onext(unsigned e) const noexcept { return m_next[e]; }
    unsigned oprev(unsigned e) const noexcept { return rot(m_next[rot(e)]); }
    unsigned lnext(unsigned e) const noexcept { return rot(m_next[inv_rot(e)]); }
    unsigned rprev(unsigned e) const noexcept { return m_next[sym(e)]; }
    unsigned org(unsigned e) const noexcept { return m_org[e]; }
    unsigned dest(unsigned e) const noexcept { return m_org[sym(e)]; }
    const V& org_point(unsigned e) const noexcept { return m_sites[m_org[e]].point; }
    const V& dest_point(unsigned e) const noexcept { return m_sites[m_org[sym(e)]].point; }

    unsigned make_edge(unsigned a, unsigned b)
    {
        const auto e = static_cast<unsigned>(m_next.size());
        m_next.insert(m_next.end(), {e, e + 3, e + 2, e + 1});
        m_org.insert(m_org.end(), {a, none, b, none});
        return e;
    }

    void splice(unsigned a, unsigned b) noexcept
    {
        const unsigned alpha = rot(m_next[a]);
        const unsigned beta = rot(m_next[b]);
        std::swap(m_next[a], m_next[b]);
        std::swap(m_next[alpha], m_next[beta]);
    }

    /// A new edge from the destination of a to the origin of b, in the face left of both.
    unsigned connect(unsigned a, unsigned b)
    {
        const unsigned e = make_edge(dest(a), org(b));
        splice(e, lnext(a));
        splice(sym(e), b);
        return e;
    }

    void remove(unsigned e) noexcept
    {
        splice(e, oprev(e));
        splice(sym(e), oprev(sym(e)));
        m_org[e] = m_org[sym(e)] = none;  // no longer part of the mesh
    }

    bool left_of(const V& p, unsigned e) const { return orient(p, org_point(e), dest_point(e)) > 0; }
    bool right_of(const V& p, unsigned e) const { return orient(p, dest_point(e), org_point(e)) > 0; }

    /// Triangulates the distinct vertices [first, last) (at least two; reordered in place).
    /// Returns the counterclockwise hull edge out of the vertex first in the order of `report`
    /// and the clockwise hull edge out of the last one.
    ///
    /// The cuts alternate between vertical and horizontal (Dwyer): each half is split at the
    /// median of the other axis than its parent's, so the halves stay roughly square instead
    /// of thinning into strips, and far fewer edges are made and then deleted by the merges.
    /// The merge itself only asks orientation and in-circle questions, which do not change
    /// when the plane is turned a quarter, so a horizontal cut is the vertical cut of the
    /// points turned a quarter clockwise (the order (y, -x)).
    std::pair<unsigned, unsigned> triangulate(unsigned first, unsigned last, Axis report)
    {
        const unsigned n = last - first;
        const auto sites = m_sites.begin();
        if (n <= 3) {
            std::sort(sites + first, sites + last, [report](const Site& a, const Site& b) { return before(a.point, b.point, report); });
        }
        if (n == 2) {
            const unsigned a = make_edge(first, first + 1);
            return {a, sym(a)};
        }
        if (n == 3) {
            const unsigned a = make_edge(first, first + 1);
            const unsigned b = make_edge(first + 1, first + 2);
            splice(sym(a), b);
            const int turn = orient(m_sites[first].point, m_sites[first + 1].point, m_sites[first + 2].point);
            if (turn > 0) {
                connect(b, a);
                return {a, sym(b)};
            }
            if (turn < 0) {
                const unsigned c = connect(b, a);
                return {sym(c), c};
            }
            return {a, sym(b)};  // collinear: a chain of two edges
        }
        const Axis cut = report == Axis::X ? Axis::Y : Axis::X;
        const unsigned middle = first + n / 2;
        std::nth_element(sites + first, sites + middle, sites + last, [cut](const Site& a, const Site& b) { return before(a.point, b.point, cut); });
        auto [ldo, ldi] = triangulate(first, middle, cut);
        auto [rdi, rdo] = triangulate(middle, last, cut);

        // The lower common tangent of the two hulls.
        for (;;) {
            if (left_of(org_point(rdi), ldi)) {
                ldi = lnext(ldi);
            } else if (right_of(org_point(ldi), rdi)) {
                rdi = rprev(rdi);
            } else {
                break;
            }
        }
        unsigned basel = connect(sym(rdi), ldi);
        if (org(ldi) == org(ldo)) { ldo = sym(basel); }
        if (org(rdi) == org(rdo)) { rdo = basel; }

        // Merge upwards: each step adds the cross edge from one end of the base to the
        // candidate on the left or right side whose circle through the base is empty, after
        // deleting the side's edges that the candidate's circle shows are not Delaunay.
        const auto valid = [&](unsigned e) { return right_of(dest_point(e), basel); };
        for (;;) {
            unsigned lcand = onext(sym(basel));
            if (valid(lcand)) {
                while (circle(dest_point(basel), org_point(basel), dest_point(lcand), dest_point(onext(lcand))) > 0) {
                    const unsigned t = onext(lcand);
                    remove(lcand);
                    lcand = t;
                }
            }
            unsigned rcand = oprev(basel);
            if (valid(rcand)) {
                while (circle(dest_point(basel), org_point(basel), dest_point(rcand), dest_point(oprev(rcand))) > 0) {
                    const unsigned t = oprev(rcand);
                    remove(rcand);
                    rcand = t;
                }
            }
            const bool left_valid = valid(lcand);
            const bool right_valid = valid(rcand);
            if (!left_valid && !right_valid) { break; }
            if (!left_valid || (right_valid && circle(dest_point(lcand), org_point(lcand), org_point(rcand), dest_point(rcand)) > 0)) {
                basel = connect(rcand, sym(basel));
            } else {
                basel = connect(sym(basel), sym(lcand));
            }
        }
        return extremes(rdo, report);
    }

    /// The hull edges out of the first and the last vertex in the order of `axis` (as returned
    /// by triangulate), found by a walk around the outer face from the clockwise hull edge
    /// `outer` (the outer face on its left). Each step goes from an edge to the next one, out
    /// of its destination; a vertex inside a collinear chain is passed twice but is never
    /// first or last.
    std::pair<unsigned, unsigned> extremes(unsigned outer, Axis axis) const
    {
        unsigned into_first = outer, out_of_last = lnext(outer);
        for (unsigned e = lnext(outer);; e = lnext(e)) {
            if (before(dest_point(e), dest_point(into_first), axis)) { into_first = e; }
            if (before(org_point(out_of_last), org_point(e), axis)) { out_of_last = e; }
            if (e == outer) { break; }
        }
        return {sym(into_first), out_of_last};
    }

    /// The triangles: the faces of three edges that turn counterclockwise (the outer face, when
    /// it has three edges, turns clockwise).
    std::vector<graphs::Triangle<unsigned>> faces() const
    {
        std::vector<graphs::Triangle<unsigned>> out;
        out.reserve(m_next.size() / 6);
        std::vector<bool> seen(m_next.size(), false);
        for (unsigned e = 0; e < m_next.size(); e += 2) {  // the primal quarters
            if (seen[e] || m_org[e] == none) { continue; }
            const unsigned f1 = lnext(e);
            const unsigned f2 = lnext(f1);
            seen[e] = true;
            if (lnext(f2) != e) { continue; }
            seen[f1] = seen[f2] = true;
            if (orient(org_point(e), org_point(f1), org_point(f2)) > 0) { out.push_back({m_sites[org(e)].id, m_sites[org(f1)].id, m_sites[org(f2)].id}); }
        }
        return out;
    }

private:
    static bool before(const V& p, const V& q, Axis axis) noexcept
    {
        if (axis == Axis::X) { return p.x < q.x || (p.x == q.x && p.y < q.y); }
        return p.y < q.y || (p.y == q.y && p.x > q.x);
    }

    std::vector<Site> m_sites;
    std::vector<unsigned> m_next;
    std::vector<unsigned> m_org;
};

}  // namespace

int orientation(const V& a, const V& b, const V& c) { return orient(a, b, c); }

int in_circle(const V& a, const V& b, const V& c, const V& d) { return circle(a, b, c, d); }

std::vector<graphs::Triangle<unsigned>> divide_and_conquer_triangulation(const std::vector<V>& points)
{
    // Finite points by (x, y); of equal points the lowest index stands for them all.
    std::vector<Site> sites;
    sites.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); i++) {
        if (std::isfinite(points[i].x) && std::isfinite(points[i].y)) { sites.push_back({points[i], static_cast<unsigned>(i)}); }
    }
    std::sort(sites.begin(), sites.end(), [](const Site& a, const Site& b) {
        if (a.point.x != b.point.x) { return a.point.x < b.point.x; }
        if (a.point.y != b.point.y) { return a.point.y < b.point.y; }
        return a.id < b.id;
    });
    sites.erase(std::unique(sites.begin(), sites.end(), [](const Site& a, const Site& b) { return a.point == b.point; }), sites.end());
    if (sites.size() < 3) { return {}; }

    Mesh mesh(std::move(sites));
    mesh.triangulate(0, mesh.nb_vertices(), Axis::Y);  // the first cut is vertical: the sites are in its order already
    return mesh.faces();
}

}  // namespace delaunay
