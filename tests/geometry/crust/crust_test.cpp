/*
 * Tests the colour crust: boundary curves of known shapes are sampled, triangulated with the
 * reference Delaunay triangulator, and each face is coloured by whether its circumcentre lies
 * inside the shape. The tests check that the output's closed curves follow the boundaries, visit
 * each sample once and nest holes and islands in a NestedSet, and that domains partition the
 * faces. run_crust builds the point list and runs the algorithm, and expect_consistent checks the
 * invariants every test shares.
 */
#include "geometry/crust/crust.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using V = shapes::Vect2d<double>;
using Out = crust::Output<double, unsigned>;
using Mesh = shapes::DelaunayDualMesh2d<double, unsigned>;
using Inside = std::function<bool(const V&)>;

// A shape: its sampled boundary curves and the test of a point being inside it.
struct Shape
{
    // One list of samples per boundary curve, in the order they join the point list.
    std::vector<std::vector<V>> boundaries;
    // Inside test used to colour the faces.
    Inside inside;
};

constexpr double pi = std::numbers::pi;

// n samples of a closed parametric curve at slightly irregular parameters.
std::vector<V> sample(std::size_t n, unsigned seed, const std::function<V(double)>& curve)
{
    // Fixed seed, so each shape gives the same samples and the same mesh on every run.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    std::vector<V> pts;
    // Sample k sits at parameter (k + j) steps with j in [-0.3, 0.3], so neighbours stay at least
    // 0.4 steps apart and the samples keep their order along the curve.
    for (std::size_t k = 0; k < n; k++) { pts.push_back(curve(2 * pi * (static_cast<double>(k) + jitter(rng)) / static_cast<double>(n))); }
    return pts;
}

std::function<V(double)> circle(V c, double r)
{
    return [=](double t) { return c + V(std::cos(t), std::sin(t)) * r; };
}
bool in_circle(const V& p, V c, double r) { return (p - c).norm() < r; }

// Samples a closed polygon along its sides, at most `step` apart.
std::vector<V> sample_polygon(const std::vector<V>& corners, double step)
{
    std::vector<V> pts;
    for (std::size_t k = 0; k < corners.size(); k++) {
        const V a = corners[k];
        const V b = corners[(k + 1) % corners.size()];
        // A side is cut into ceil(length / step) parts: the square's side of 8 with step 0.1 gives
        // 80 points. The end corner is left out because it starts the next side.
        const int n = static_cast<int>(std::ceil((b - a).norm() / step));
        for (int j = 0; j < n; j++) { pts.push_back(a + (b - a) * (static_cast<double>(j) / n)); }
    }
    return pts;
}

bool in_polygon(const V& p, const std::vector<V>& poly)
{
    bool in = false;
    // Even-odd test with a ray to the right of p; j trails i, so the closing side from the last
    // corner to the first is tested first.
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        // A horizontal side fails the first test, so the division by its zero height is never
        // evaluated.
        if ((poly[i].y > p.y) != (poly[j].y > p.y) &&
            p.x < (poly[j].x - poly[i].x) * (p.y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x) {
            in = !in;
        }
    }
    return in;
}

// Runs the colour crust on the shape's samples plus four far corner points; a face is coloured
// 1 when its circumcentre is inside the shape.
struct CrustRun
{
    // Samples of every boundary in order, then the four corners when added.
    std::vector<V> points;
    // Each log entry as its code, a space and the message.
    std::vector<std::string> logs;
    Out out;
    // The tests read the output's geometry as a DelaunayDualMesh2d.
    const Mesh& mesh() const { return std::get<Mesh>(out.geometry); }
};

CrustRun run_crust(const Shape& shape, bool border = true)
{
    CrustRun run;
    // Concatenated in boundary order, so sample k of the first boundary is vertex k, which the
    // tests check against the curve's vertices.
    for (const auto& b : shape.boundaries) { run.points.insert(run.points.end(), b.begin(), b.end()); }
    if (border) {
        // Corners at plus or minus 10 enclose every shape, and they come last so they shift no
        // sample's index.
        for (const V corner : {V(-10, -10), V(10, -10), V(10, 10), V(-10, 10)}) { run.points.push_back(corner); }
    }
    stdutils::io::LogFn log = [&run](int code, std::string_view m) { run.logs.push_back(std::to_string(code) + " " + std::string(m)); };
    auto dt = delaunay::get_hardcoded_ref_impl<double, unsigned>(&log);
    // Id 1 is the colour crust, as the factory test checks.
    auto algo = crust::get_hardcoded_impl<double>(1, &log);
    // Degenerate faces have no meaningful circumcentre and stay 0. The returned 0 is the colour of
    // the outside of the hull, as the random test shows by comparing hull edges with it.
    algo->setup(dt.get(), [&](Mesh& mesh) -> unsigned char {
        for (auto& fd : mesh.face_data) { fd.color = (!fd.is_degenerate && shape.inside(fd.circumcenter)) ? 1 : 0; }
        return 0;
    });
    run.out = algo->run({run.points}, nullptr);
    return run;
}

// The vertex sequence of a closed curve, first vertex not repeated.
std::vector<unsigned> cycle_vertices(const Out::Curve& curve)
{
    std::vector<unsigned> seq;
    // A closed curve of n edges gives n start vertices, one per edge.
    for (const auto& elt : curve.path.elts) { seq.push_back(elt.start()); }
    return seq;
}

// Checks the output's invariants: valid nesting, curves made of mesh edges chained end to end,
// curve domain lists ascending and adjacent, every face in at most one domain, outer domains
// first.
void expect_consistent(const CrustRun& run)
{
    const auto& out = run.out;
    const auto& m = run.mesh().manifold;
    ASSERT_TRUE(out.curves.is_valid());
    for (const auto& curve : out.curves.elements) {
        const auto& elts = curve.path.elts;
        for (std::size_t k = 0; k < elts.size(); k++) {
            const auto& me = m.edges[elts[k].edge.index];
            // A path edge may run either way along its mesh edge, so endpoints are compared as
            // unordered pairs.
            EXPECT_EQ(std::minmax(me.source, me.target), std::minmax(elts[k].edge.source, elts[k].edge.target));
            if (k > 0) { EXPECT_EQ(elts[k - 1].end(), elts[k].start()); }
        }
        EXPECT_TRUE(std::is_sorted(curve.domains.begin(), curve.domains.end()));
        // No domain is listed twice on one curve.
        EXPECT_TRUE(std::adjacent_find(curve.domains.begin(), curve.domains.end()) == curve.domains.end());
    }
    // Counts the domains holding each face; no face may have more than one.
    std::vector<int> seen(m.nb_faces(), 0);
    bool inner_seen = false;
    for (const auto& d : out.domains) {
        if (!d.is_outer) { inner_seen = true; }
        // Once an inner domain is seen, an outer one fails the check.
        EXPECT_FALSE(inner_seen && d.is_outer) << "outer domain after an inner one";
        for (const auto& node : d.skeleton.nodes) { seen[node.index]++; }
    }
    for (const int s : seen) { EXPECT_LE(s, 1); }
}

// Children of element i (or the roots for i = size).
std::vector<std::size_t> children(const stdutils::NestedSet<Out::Curve>& ns, std::size_t i)
{
    std::vector<std::size_t> out;
    // The size itself is the index used to ask for the roots.
    if (i == ns.size()) {
        ns.for_each_root([&](std::size_t j) { out.push_back(j); });
    } else {
        ns.for_each_child(i, [&](std::size_t j) { out.push_back(j); });
    }
    return out;
}

TEST(Crust, CircleGivesOneRootCurveAndTwoDomains)
{
    const std::size_t n = 200;
    const Shape disc{{sample(n, 1, circle({0, 0}, 3))}, [](const V& p) { return in_circle(p, {0, 0}, 3); }};
    const CrustRun run = run_crust(disc);
    expect_consistent(run);
    ASSERT_EQ(run.out.curves.size(), 1u);
    const auto& curve = run.out.curves.elements[0];
    EXPECT_TRUE(curve.path.closed);
    // 200 samples on one closed curve give exactly 200 edges.
    EXPECT_EQ(curve.path.elts.size(), n);
    auto seq = cycle_vertices(curve);
    std::sort(seq.begin(), seq.end());
    for (unsigned k = 0; k < n; k++) { EXPECT_EQ(seq[k], k); }  // each sample once
    ASSERT_EQ(run.out.domains.size(), 2u);
    EXPECT_TRUE(run.out.domains[0].is_outer);
    EXPECT_FALSE(run.out.domains[1].is_outer);
    // The circle borders the outer domain 0 and the disc's domain 1.
    EXPECT_EQ(curve.domains, (std::vector<unsigned>{0, 1}));
    EXPECT_TRUE(run.logs.empty());
}

TEST(Crust, AnnulusNestsTheInnerCircle)
{
    const Shape ring{{sample(160, 2, circle({0, 0}, 4)), sample(90, 3, circle({0.3, 0}, 2))},
                     [](const V& p) { return in_circle(p, {0, 0}, 4) && !in_circle(p, {0.3, 0}, 2); }};
    const CrustRun run = run_crust(ring);
    expect_consistent(run);
    ASSERT_EQ(run.out.curves.size(), 2u);
    // Read as one past the last element under each curve, {2, 2} puts the inner circle under the
    // outer one with nothing under it.
    EXPECT_EQ(run.out.curves.ends, (std::vector<std::size_t>{2, 2}));
    EXPECT_EQ(run.out.curves.elements[0].path.elts.size(), 160u);
    EXPECT_EQ(run.out.curves.elements[1].path.elts.size(), 90u);
    // Outside, the ring between the circles, and the inner hole.
    EXPECT_EQ(run.out.domains.size(), 3u);
}

// Smooth closed curves, densely sampled: one closed curve visiting each sample once.
TEST(Crust, SmoothCurvesVisitEachSampleOnce)
{
    const auto ellipse = [](double t) { return V(5 * std::cos(t), 2 * std::sin(t)); };
    // A five-pointed star with rounded tips: r(t) = 3 + 1.2 cos(5t).
    const auto star = [](double t) { return V(std::cos(t), std::sin(t)) * (3 + 1.2 * std::cos(5 * t)); };
    struct Case
    {
        const char* name;
        std::function<V(double)> curve;
        Inside inside;
        std::size_t n;
    };
    const Case cases[] = {
        {"ellipse", ellipse, [](const V& p) { return (p.x / 5) * (p.x / 5) + (p.y / 2) * (p.y / 2) < 1; }, 300},
        {"star", star, [](const V& p) { return p.norm() < 3 + 1.2 * std::cos(5 * std::atan2(p.y, p.x)); }, 600},
        {"small circle", circle({1, -2}, 0.5), [](const V& p) { return in_circle(p, {1, -2}, 0.5); }, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses seed 5.
        const CrustRun run = run_crust({{sample(c.n, 5, c.curve)}, c.inside});
        expect_consistent(run);
        ASSERT_EQ(run.out.curves.size(), 1u);
        const auto& curve = run.out.curves.elements[0];
        EXPECT_TRUE(curve.path.closed);
        auto seq = cycle_vertices(curve);
        std::sort(seq.begin(), seq.end());
        EXPECT_EQ(seq.size(), c.n);
        EXPECT_TRUE(std::adjacent_find(seq.begin(), seq.end()) == seq.end());
        // n distinct sorted values all below n can only be 0 to n-1, so each sample is visited
        // exactly once.
        EXPECT_LT(seq.back(), c.n);
    }
}

// A disc with two holes, one holding an island, and a separate small disc.
TEST(Crust, HolesAndIslandsNestCorrectly)
{
    const Shape shape{{sample(300, 7, circle({-2, 0}, 5)),     // 0: outer disc
                       sample(100, 8, circle({-4, 0}, 1.5)),   // 1: first hole
                       sample(120, 9, circle({0, 0}, 2)),      // 2: second hole
                       sample(50, 10, circle({0, 0}, 0.8)),    // 3: island in the second hole
                       sample(60, 11, circle({6, 6}, 1))},     // 4: separate disc
                      [](const V& p) {
                          return (in_circle(p, {-2, 0}, 5) && !in_circle(p, {-4, 0}, 1.5) && !in_circle(p, {0, 0}, 2)) ||
                                 in_circle(p, {0, 0}, 0.8) || in_circle(p, {6, 6}, 1);
                      }};
    const CrustRun run = run_crust(shape);
    expect_consistent(run);
    const auto& ns = run.out.curves;
    ASSERT_EQ(ns.size(), 5u);
    // Identify each curve by its number of samples.
    auto size_of = [&](std::size_t i) { return ns.elements[i].path.elts.size(); };
    // Multisets because the order of children is not checked.
    auto sizes = [&](const std::vector<std::size_t>& idx) {
        std::multiset<std::size_t> s;
        for (const auto i : idx) { s.insert(size_of(i)); }
        return s;
    };
    const auto roots = children(ns, ns.size());
    EXPECT_EQ(sizes(roots), (std::multiset<std::size_t>{300, 60}));
    for (const auto r : roots) {
        if (size_of(r) == 60) {
            EXPECT_TRUE(children(ns, r).empty());
            continue;
        }
        const auto holes = children(ns, r);
        EXPECT_EQ(sizes(holes), (std::multiset<std::size_t>{100, 120}));
        // Only the 120-sample hole holds the 50-sample island.
        for (const auto h : holes) { EXPECT_EQ(sizes(children(ns, h)), size_of(h) == 120 ? std::multiset<std::size_t>{50} : std::multiset<std::size_t>{}); }
    }
    for (const auto& c : ns.elements) { EXPECT_TRUE(c.path.closed); }
    EXPECT_TRUE(run.logs.empty());
}

// Polygons with sharp corners (a square with a triangular hole, a thin L): closed curves,
// correctly nested.
TEST(Crust, PolygonsWithSharpCornersGiveClosedNestedCurves)
{
    const std::vector<V> square{{-4, -4}, {4, -4}, {4, 4}, {-4, 4}};
    const std::vector<V> triangle{{-2, -2}, {2, -1.5}, {-1, 2.5}};
    // The L's arm is 1 wide, so it is sampled at half the square's step.
    const std::vector<V> ell{{5, -6}, {8, -6}, {8, -5}, {6, -5}, {6, 0}, {5, 0}};
    const Shape shape{{sample_polygon(square, 0.1), sample_polygon(triangle, 0.1), sample_polygon(ell, 0.05)},
                      [&](const V& p) { return (in_polygon(p, square) && !in_polygon(p, triangle)) || in_polygon(p, ell); }};
    const CrustRun run = run_crust(shape);
    expect_consistent(run);
    const auto& ns = run.out.curves;
    ASSERT_EQ(ns.size(), 3u);
    for (const auto& c : ns.elements) { EXPECT_TRUE(c.path.closed); }
    const auto roots = children(ns, ns.size());
    ASSERT_EQ(roots.size(), 2u);
    std::size_t nested = 0;
    for (const auto r : roots) { nested += children(ns, r).size(); }
    // Only the triangle hangs under a root; the L is a root with nothing under it.
    EXPECT_EQ(nested, 1u);
}

TEST(Crust, DegenerateClouds)
{
    // All faces of the background colour: no curve, one outer domain holding every face.
    const Shape empty_shape{{sample(30, 12, circle({0, 0}, 2))}, [](const V&) { return false; }};
    CrustRun run = run_crust(empty_shape);
    expect_consistent(run);
    EXPECT_TRUE(run.out.curves.empty());
    ASSERT_EQ(run.out.domains.size(), 1u);
    EXPECT_TRUE(run.out.domains[0].is_outer);
    // The single outer domain holds every face of the mesh.
    EXPECT_EQ(run.out.domains[0].skeleton.nodes.size(), run.mesh().manifold.nb_faces());

    // Fewer than three points: empty mesh, no curve, no domain (the triangulator warns).
    run = run_crust({{{V(0, 0), V(1, 1)}}, [](const V&) { return true; }}, false);
    EXPECT_EQ(run.mesh().manifold.nb_faces(), 0u);
    EXPECT_TRUE(run.out.curves.empty());
    EXPECT_TRUE(run.out.domains.empty());
    // Code 2 is logged with the triangulator's message.
    EXPECT_EQ(run.logs, (std::vector<std::string>{"2 Not enough points to triangulate. The output will be empty."}));

    // Every sample given twice: the second copies get no face, the curve visits each sample
    // once through its first copy.
    auto twice = sample(80, 13, circle({0, 0}, 2));
    const std::size_t n = twice.size();
    // Copies take indices n to 2n-1, and the corners follow them.
    twice.insert(twice.end(), twice.begin(), twice.end());
    run = run_crust({{twice}, [](const V& p) { return in_circle(p, {0, 0}, 2); }});
    expect_consistent(run);
    ASSERT_EQ(run.out.curves.size(), 1u);
    auto seq = cycle_vertices(run.out.curves.elements[0]);
    std::sort(seq.begin(), seq.end());
    ASSERT_EQ(seq.size(), n);
    // Only the first copies 0 to n-1 are visited.
    for (unsigned k = 0; k < n; k++) { EXPECT_EQ(seq[k], k); }

    // No triangulator: the output stays empty.
    crust::CrustFromColor<double> algo;
    EXPECT_TRUE(algo.run({{V(0, 0), V(1, 0), V(0, 1)}}, nullptr).domains.empty());
}

TEST(Crust, RunsAreReproducibleAndFillIntermediateSteps)
{
    const Shape ring{{sample(160, 2, circle({0, 0}, 4)), sample(90, 3, circle({0.3, 0}, 2))},
                     [](const V& p) { return in_circle(p, {0, 0}, 4) && !in_circle(p, {0.3, 0}, 2); }};
    const CrustRun a = run_crust(ring);
    const CrustRun b = run_crust(ring);
    ASSERT_EQ(a.out.curves.size(), b.out.curves.size());
    for (std::size_t k = 0; k < a.out.curves.size(); k++) {
        EXPECT_EQ(a.out.curves.elements[k].path.elts, b.out.curves.elements[k].path.elts);
        EXPECT_EQ(a.out.curves.elements[k].domains, b.out.curves.elements[k].domains);
    }
    EXPECT_EQ(a.out.curves.ends, b.out.curves.ends);

    auto dt = delaunay::get_hardcoded_ref_impl<double, unsigned>(nullptr);
    crust::IntermediateSteps<double, unsigned> steps;
    // Called with an empty colour function, so every face keeps colour 0.
    const auto out = crust::crust_n_skeleton_generalized<double>({a.points}, &steps, dt.get(), {},
                                                                 &crust::details::crust_from_color_predicate<double, unsigned>, nullptr);
    ASSERT_TRUE(steps.triangles && steps.edges);
    // The triangle step holds as many faces as the output mesh.
    EXPECT_EQ(steps.triangles->faces.size(), std::get<Mesh>(out.geometry).manifold.nb_faces());
    // With one colour no edge separates two colours, so no crust edge is recorded.
    EXPECT_TRUE(steps.edges->edges.empty());  // no colour function: every face has colour 0
}

// Random clouds with random face colours give arbitrary curve graphs (junctions of any degree,
// dead ends at the hull): the output stays consistent and uses every curve edge once.
TEST(Crust, RandomColoursGiveConsistentOutput)
{
    // Fixed seed, so every round is the same on each run; each round has 200 to 499 points.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-5.0, 5.0);
    for (int round = 0; round < 20; round++) {
        std::vector<V> pts(200 + rng() % 300);
        for (auto& p : pts) { p = {u(rng), u(rng)}; }
        CrustRun run;
        run.points = pts;
        auto dt = delaunay::get_hardcoded_ref_impl<double, unsigned>(nullptr);
        crust::CrustFromColor<double> algo;
        std::size_t nb_crust_edges = 0;
        // Counts the edges whose two sides differ in colour, a hull edge's outside taking the
        // background colour, as the most edges curves can use.
        algo.setup(dt.get(), [&](Mesh& mesh) -> unsigned char {
            for (auto& fd : mesh.face_data) { fd.color = static_cast<unsigned char>(rng() % 2); }
            const auto background = static_cast<unsigned char>(rng() % 2);
            for (const auto& e : mesh.manifold.edges) {
                const auto c1 = e.face1 == graphs::null_index<unsigned> ? background : mesh.face_data[e.face1].color;
                nb_crust_edges += mesh.face_data[e.face0].color != c1 ? 1 : 0;
            }
            return background;
        });
        run.out = algo.run({pts}, nullptr);
        SCOPED_TRACE(round);
        expect_consistent(run);
        std::size_t in_curves = 0;
        for (const auto& c : run.out.curves.elements) { in_curves += c.path.elts.size(); }
        EXPECT_LE(in_curves, nb_crust_edges);  // dropped curves (no adjacent domain) are logged
        std::set<unsigned> edge_ids;
        for (const auto& c : run.out.curves.elements) {
            // A mesh edge in two curves would fail the insert.
            for (const auto& e : c.path.elts) { EXPECT_TRUE(edge_ids.insert(e.edge.index).second); }
        }
    }
}

// build_curve_hierarchy is called directly with curve 0 as the only root, curve 0 marked used and
// domain 0 marked visited. Each curve hangs under the first reached curve sharing a domain, and
// its own subtree is filled before its next sibling.
TEST(CrustHierarchy, CurvesHangUnderTheFirstCurveSharingADomain)
{
    // Curve 0 is the root (domains 0, 1); 1 and 2 share domain 1 with it; 3 shares domain 2
    // with 1; 4 touches only domain 5, which no reached curve visits.
    std::vector<Out::Curve> curves(5);
    const std::vector<std::vector<unsigned>> domains{{0, 1}, {1, 2}, {1, 3}, {2}, {5}};
    for (std::size_t k = 0; k < 5; k++) {
        curves[k].domains = domains[k];
        // Each curve gets one edge whose index is k, so the output order can be read back from it.
        curves[k].path.elts.push_back({{static_cast<unsigned>(k), static_cast<unsigned>(k + 1), static_cast<unsigned>(k)}, false});
    }
    stdutils::NestedSet<Out::Curve> out;
    std::vector<bool> used{true, false, false, false, false};
    std::vector<bool> visited{true, false, false, false, false, false};
    crust::details::build_curve_hierarchy<double, unsigned>(std::move(curves), out, {0}, used, visited);
    std::vector<unsigned> order;
    for (const auto& c : out.elements) { order.push_back(c.path.elts[0].edge.index); }
    // Curve 3 sits under curve 1 before curve 2 follows, and curve 4 is left out.
    EXPECT_EQ(order, (std::vector<unsigned>{0, 1, 3, 2}));
    // Curve 0 holds all four, curve 1 holds curve 3, and curve 2 holds nothing.
    EXPECT_EQ(out.ends, (std::vector<std::size_t>{4, 3, 3, 4}));
    // Curve 4 is never reached, so it stays unused.
    EXPECT_FALSE(used[4]);
}

TEST(CrustFactory, UnknownIdIsLogged)
{
    std::vector<std::string> logs;
    stdutils::io::LogFn log = [&](int code, std::string_view m) { logs.push_back(std::to_string(code) + " " + std::string(m)); };
    // An unsupported id gives nullptr and one code-1 entry.
    EXPECT_EQ(crust::get_hardcoded_impl<double>(2, &log), nullptr);
    EXPECT_EQ(logs, (std::vector<std::string>{"1 Countour algo [2] is not supported"}));
    const auto algo = crust::get_hardcoded_impl<double>(1, &log);
    ASSERT_NE(algo, nullptr);
    // The factory's algorithm for id 1 reports id 1, supports skeletons and is colour based.
    EXPECT_EQ(algo->id(), 1u);
    EXPECT_TRUE(algo->support_skeleton());
    EXPECT_TRUE(algo->color_based());
}

}  // namespace
