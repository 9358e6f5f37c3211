// The plane map checked against the density itself, evaluated here point by point with the
// single-point engine (the map's grid comes from the block evaluator): every contour point lies
// on its level to within the bound of linear interpolation along its cell edge; every gradient
// path is tangent to grad rho; every interatomic-surface trace starts at its bcp and separates
// the basins of its bond's two atoms, its points ascending to the bcp; map.dat reads back to the
// density at its nodes; and the command's usage errors and folder rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "bondpath/maps/contours.hpp"
#include "bondpath/maps/plane_map.hpp"
#include "bondpath/topology/graph.hpp"
#include "tests/scratch_dir.hpp"
#include "tests/wavefunction/example_files.hpp"
#include "wavefunction/density/density.hpp"

namespace plane_map_tests {

using bondpath::MapLine;
using bondpath::MapLineKind;
using bondpath::MapPoint;
using bondpath::PlaneMap;
using bondpath::Vec3;
using wfn::operator+;
using wfn::operator-;
using wfn::operator*;

// The molecules of the map tests, each in a mirror plane of its own: there the in-plane
// gradient is the whole gradient, and the map's lines are the density's own gradient paths.
struct Case {
    const char* file;
    const char* atoms[3];
};
const Case cases[] = {
    {"water-dimer.wfn", {"O1", "H2", "O4"}},  // the plane of the hydrogen bond
    {"formaldehyde.wfn", {"O2", "C1", "H3"}},
    {"benzene.wfn", {"C1", "C3", "C5"}},
};

struct Made {
    wfn::Wavefunction w;
    bondpath::Molecule mol;
    wfn::OrbitalDensity density;
    bondpath::MolecularGraph graph;
    PlaneMap map;

    Made(const Case& c, std::size_t resolution, double step = 0.05)
        : w(testdata::example(c.file)), mol(bondpath::molecule_of(w)), density(w) {
        graph = bondpath::find_molecular_graph(density, mol, {});
        std::size_t index[3];
        for (int k = 0; k < 3; ++k)
            index[k] = static_cast<std::size_t>(
                std::find_if(mol.atoms.begin(), mol.atoms.end(),
                             [&](const bondpath::Atom& a) { return a.label == c.atoms[k]; }) -
                mol.atoms.begin());
        bondpath::MapOptions options;
        options.resolution = resolution;
        options.step = step;
        map = bondpath::make_plane_map(density, density, mol, graph, index[0], index[1], index[2],
                                       options);
    }
    Vec3 at(const MapPoint& p) const { return map.plane.at(p.x, p.y); }
};

double laplacian(const wfn::DensityPoint& p) {
    return p.hessian[0][0] + p.hessian[1][1] + p.hessian[2][2];
}

// Where a contour point lies, found from its coordinates alone: on a grid line of constant x
// (a vertical edge) or of constant y (a horizontal one), the edge's two nodes and its fraction.
struct OnEdge {
    Vec3 from, to;
    double t;
    bool found;
};
OnEdge edge_of(const PlaneMap& map, const MapPoint& p) {
    const bondpath::MapGrid& g = map.grid;
    const double fi = (p.x - g.extent.x0) / g.spacing, fj = (p.y - g.extent.y0) / g.spacing;
    const double ri = std::round(fi), rj = std::round(fj);
    OnEdge e{};
    if (std::abs(fi - ri) < 1e-7) {  // a vertical edge, at column ri
        const double j0 = std::min(std::floor(fj), static_cast<double>(g.ny) - 2.0);
        e.from = map.plane.at(g.x(static_cast<std::size_t>(ri)), g.y(static_cast<std::size_t>(j0)));
        e.to =
            map.plane.at(g.x(static_cast<std::size_t>(ri)), g.y(static_cast<std::size_t>(j0) + 1));
        e.t = fj - j0;
        e.found = true;
    } else if (std::abs(fj - rj) < 1e-7) {
        const double i0 = std::min(std::floor(fi), static_cast<double>(g.nx) - 2.0);
        e.from = map.plane.at(g.x(static_cast<std::size_t>(i0)), g.y(static_cast<std::size_t>(rj)));
        e.to =
            map.plane.at(g.x(static_cast<std::size_t>(i0) + 1), g.y(static_cast<std::size_t>(rj)));
        e.t = fi - i0;
        e.found = true;
    }
    return e;
}

// The bound of linear interpolation at fraction t of an edge: t (1 - t) h^2 / 2 times the
// largest second derivative along the edge, taken from second differences of 33 samples (and
// half as much again, for what the samples miss).
template <typename F>
double interpolation_bound(const OnEdge& e, double h, F value) {
    constexpr int n = 32;
    double f[n + 1];
    for (int k = 0; k <= n; ++k)
        f[k] = value(e.from + (static_cast<double>(k) / n) * (e.to - e.from));
    const double d = h / n;
    double most = 0.0;
    for (int k = 1; k < n; ++k)
        most = std::max(most, std::abs(f[k - 1] - 2.0 * f[k] + f[k + 1]) / (d * d));
    return 1.5 * 0.5 * e.t * (1.0 - e.t) * h * h * most;
}

TEST(PlaneMap, ContourPointsLieOnTheirLevelWithinTheInterpolationBound) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Made m(c, 120);
        const double h = m.map.grid.spacing;
        std::size_t checked = 0, told = 0;
        // rho at every level, the Laplacian at both signs of every level: every 5th point.
        for (int field = 0; field < 3; ++field)
            for (const double level : m.map.levels) {
                const double value_level = field == 2 ? -level : level;
                const std::vector<double>& values =
                    field == 0 ? m.map.values.rho : m.map.values.laplacian;
                const auto f = [&](const Vec3& x) {
                    const wfn::DensityPoint p = m.density.evaluate(x);
                    return field == 0 ? p.rho : laplacian(p);
                };
                std::size_t k = 0;
                for (const bondpath::Polyline& line :
                     bondpath::contour_lines(m.map.grid, values, value_level))
                    for (const MapPoint& p : line.points) {
                        if (k++ % 5 != 0) continue;
                        const OnEdge e = edge_of(m.map, p);
                        ASSERT_TRUE(e.found)
                            << "a contour point off every grid line at " << p.x << ", " << p.y;
                        ASSERT_GE(e.t, -1e-9);
                        ASSERT_LE(e.t, 1.0 + 1e-9);
                        const double deviation = std::abs(f(m.at(p)) - value_level);
                        const double bound =
                            interpolation_bound(e, h, f) + 1e-10 * std::abs(value_level);
                        EXPECT_LE(deviation, bound)
                            << (field == 0 ? "rho" : "Laplacian") << " level " << value_level
                            << " at (" << p.x << ", " << p.y << ")";
                        ++checked;
                        // The same point a quarter of a cell along its edge breaks the bound.
                        const Vec3 moved = m.at(p) + 0.25 * (e.to - e.from);
                        if (std::abs(f(moved) - value_level) > bound) ++told;
                    }
            }
        EXPECT_GT(checked, 1000u);
        // The bound tells a point on its level from one a quarter of a cell off it (but where
        // the line runs nearly along its edge, and the move keeps it near the level).
        EXPECT_GT(told, checked * 3 / 4);
    }
}

TEST(PlaneMap, GradientPathsAreTangentToTheGradient) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Points 0.01 bohr apart: a chord between a point's neighbours follows the tangent
        // there to about a hundredth of a degree, but where the path turns round a critical
        // point closer than a few steps.
        const Made m(c, 60, 0.01);
        const auto near_point = [&](const Vec3& x) {
            for (const bondpath::MapCriticalPoint& q : m.map.points)
                if (wfn::distance(q.position, x) < 0.05) return true;
            return false;
        };
        std::size_t paths = 0, points = 0;
        double worst = 0.0;
        for (const MapLine& line : m.map.lines) {
            if (line.kind != MapLineKind::gradient_path) continue;
            ++paths;
            // The nucleus, then the start 0.1 bohr off it, then the traced points; the last is
            // where the path stopped, closer to the one before than a step.
            for (std::size_t k = 2; k + 2 < line.points.size(); ++k) {
                const Vec3 chord = m.at(line.points[k + 1]) - m.at(line.points[k - 1]);
                const Vec3 g = m.density.evaluate(m.at(line.points[k])).gradient;
                if (near_point(m.at(line.points[k]))) continue;
                // Paths descend from the nuclei: the chord runs against the gradient.
                const double cosine = -wfn::dot(chord, g) / (wfn::norm(chord) * wfn::norm(g));
                const double angle = std::acos(std::min(1.0, cosine)) * 180.0 / std::numbers::pi;
                worst = std::max(worst, angle);
                ++points;
            }
        }
        EXPECT_EQ(paths, 24 * m.map.atoms_in_plane.size());
        EXPECT_GT(points, 100 * paths / 10);
        EXPECT_LT(worst, 1.0) << "degrees between a path and -grad rho";
    }
}

// An independent ascent: fixed RK4 steps of `step` bohr on the unit gradient, ended within
// 0.1 bohr of a nucleus. The closest approach to `near` (bohr) and the nucleus reached, or the
// atom count when none.
struct Ascent {
    std::size_t atom;
    double closest;
};
Ascent ascend(const Made& m, Vec3 x, const Vec3& near) {
    const auto u = [&](const Vec3& p) {
        const Vec3 g = m.density.evaluate_gradient(p).gradient;
        return (1.0 / wfn::norm(g)) * g;
    };
    Ascent a{m.mol.atoms.size(), wfn::distance(x, near)};
    constexpr double step = 0.01;
    for (int k = 0; k < 4000; ++k) {
        for (std::size_t i = 0; i < m.mol.atoms.size(); ++i)
            if (wfn::distance(x, m.mol.atoms[i].position) < 0.1) {
                a.atom = i;
                return a;
            }
        const Vec3 k1 = u(x), k2 = u(x + (step / 2) * k1), k3 = u(x + (step / 2) * k2),
                   k4 = u(x + step * k3);
        x = x + (step / 6) * (k1 + 2.0 * k2 + 2.0 * k3 + k4);
        a.closest = std::min(a.closest, wfn::distance(x, near));
    }
    return a;
}

TEST(PlaneMap, SurfaceTracesStartAtTheirBcpAndSeparateItsTwoBasins) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Made m(c, 40);
        std::size_t traces = 0, checked = 0;
        for (const MapLine& line : m.map.lines) {
            if (line.kind != MapLineKind::surface_trace) continue;
            ++traces;
            const bondpath::Bond& bond = m.graph.bonds.at(line.bond);
            SCOPED_TRACE(line.of);
            ASSERT_GT(line.points.size(), 3u);
            EXPECT_LT(wfn::distance(m.at(line.points[0]), bond.bcp.position), 1e-9);
            EXPECT_LT(wfn::distance(m.at(line.points[1]), bond.bcp.position), 0.01);
            // Points down the trace, one every 0.5 bohr: each ascends to the bcp, and a step
            // to either side of the trace, within the plane, ascends to one atom of the bond
            // on one side and to the other on the other.
            for (std::size_t k = 10; k + 1 < line.points.size(); k += 10) {
                const Vec3 x = m.at(line.points[k]);
                if (m.density.evaluate(x).rho < 2e-3) break;
                const Vec3 tangent = m.at(line.points[k + 1]) - m.at(line.points[k - 1]);
                Vec3 side = wfn::cross(m.map.plane.normal, tangent);
                side = (0.03 / wfn::norm(side)) * side;
                const Ascent on = ascend(m, x, bond.bcp.position);
                EXPECT_LT(on.closest, 0.1) << "point " << k << " does not ascend to the bcp";
                const std::size_t one = ascend(m, x + side, bond.bcp.position).atom;
                const std::size_t other = ascend(m, x - side, bond.bcp.position).atom;
                EXPECT_TRUE((one == bond.a && other == bond.b) ||
                            (one == bond.b && other == bond.a))
                    << "point " << k << ": the sides ascend to atoms " << one << " and " << other;
                ++checked;
            }
        }
        EXPECT_EQ(traces % 2, 0u);
        EXPECT_GE(traces, 6u);
        EXPECT_GE(checked, traces);
    }
}

TEST(PlaneMap, BondPathsAndPointsOfThePlaneAreTheGraphs) {
    const Made m(cases[0], 40);  // the water dimer: O1-H2, O1-H3 and the hydrogen bond H2-O4
    std::vector<std::string> bonds;
    for (const MapLine& line : m.map.lines)
        if (line.kind == MapLineKind::bond_path) bonds.push_back(line.of);
    std::sort(bonds.begin(), bonds.end());
    EXPECT_EQ(bonds, (std::vector<std::string>{"H2-O4", "O1-H2", "O1-H3"}));
    // H5 and H6 stand 1.43 bohr off the plane: neither they nor their bcps are in it.
    std::size_t nuclei = 0, bcps = 0;
    for (const bondpath::MapCriticalPoint& p : m.map.points) {
        EXPECT_LE(std::abs(m.map.plane.height(p.position)), bondpath::in_plane_distance);
        nuclei += p.kind == bondpath::MapPointKind::nucleus;
        bcps += p.kind == bondpath::MapPointKind::bond;
    }
    EXPECT_EQ(nuclei, 4u);
    EXPECT_EQ(bcps, 3u);
}

// map.dat read as docs/files.md describes it: the frame from its head, then x y rho laplacian
// per node; the values there are the density's at origin + x (x axis) + y (y axis).
TEST(PlaneMap, MapDatReadsBackToTheDensityAtItsNodes) {
    ScratchDir dir;
    const std::string file = testdata::example_path("water-dimer.wfn");
    const testdata::Outcome run =
        testdata::run_bondpath({file, "--map", "O1,H2,O4", "--map-resolution", "40"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(dir.names(), std::vector<std::string>{"map-O1-H2-O4"});
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir.path() / "map-O1-H2-O4"))
        files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"map-laplacian.svg", "map-lines.dat",
                                               "map-points.dat", "map-rho.svg", "map.dat"}));

    std::istringstream in(testdata::written_text(dir.file("map-O1-H2-O4/map.dat")));
    Vec3 frame[4];
    const char* names[4] = {"# origin (bohr):", "# x axis:", "# y axis:", "# normal:"};
    std::string line;
    std::size_t nodes = 0, rows = 1;
    const wfn::Wavefunction w = testdata::example("water-dimer.wfn");
    const wfn::OrbitalDensity density(w);
    while (std::getline(in, line)) {
        if (line.empty()) {
            ++rows;
            continue;
        }
        if (line[0] == '#') {
            for (int k = 0; k < 4; ++k)
                if (line.rfind(names[k], 0) == 0) {
                    std::istringstream v(line.substr(std::string(names[k]).size()));
                    v >> frame[k][0] >> frame[k][1] >> frame[k][2];
                }
            continue;
        }
        double x = 0, y = 0, rho = 0, lap = 0;
        std::istringstream(line) >> x >> y >> rho >> lap;
        if (nodes++ % 37 != 0) continue;
        const wfn::DensityPoint p = density.evaluate(frame[0] + x * frame[1] + y * frame[2]);
        // x and y are written as floats: the point is the node to 1e-6 bohr or so, which
        // moves the Laplacian by up to 1e-6 e/bohr^5 where it changes by 1 e/bohr^6.
        EXPECT_NEAR(rho, p.rho, 1e-5 * p.rho + 1e-12);
        EXPECT_NEAR(lap, laplacian(p), 1e-3 * std::abs(laplacian(p)) + 1e-6);
    }
    EXPECT_NEAR(wfn::dot(frame[1], frame[2]), 0.0, 1e-12);
    EXPECT_NEAR(wfn::norm(wfn::cross(frame[1], frame[2]) - frame[3]), 0.0, 1e-12);
    EXPECT_EQ(nodes % rows, 0u);
    EXPECT_EQ(nodes / rows, 40u) << "nodes along the longer side";
}

TEST(PlaneMap, UsageErrorsTouchNoFolder) {
    struct Bad {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const std::string dimer = testdata::example_path("water-dimer.wfn");
    const std::string ethyne = testdata::example_path("ethyne.wfn");
    const Bad bad[] = {
        {{ethyne, "--map", "H3,C1,C2"}, 2, "lie on one line"},
        {{dimer, "--map", "O1,H2,O1"}, 2, "names O1 twice"},
        {{dimer, "--map", "O1,H2,N7"}, 2, "no atom 'N7'"},
        {{dimer, "--map", "O1,H2"}, 2, "--map takes three atoms"},
        {{dimer, "--map", "O1,H2,O4", "--all"}, 2, "--all and --map"},
        {{dimer, "O1", "H2", "--map", "O1,H2,O4"}, 2, "not ATOM1 ATOM2"},
        {{dimer, "--map", "O1,H2,O4", "--map-extent", "1,2"}, 2, "one number (a margin) or four"},
        {{dimer, "--map", "O1,H2,O4", "--map-extent", "3,1,0,2"}, 2, "smaller to larger"},
        {{dimer, "--map", "O1,H2,O4", "--map-levels", "0.1,-1"}, 2, "positive numbers"},
        {{dimer, "--map", "O1,H2,O4", "--map-resolution", "2"}, 2, "--map-resolution"},
        {{dimer, "O1", "H2", "--map-paths", "8"}, 2, "--map-paths goes with --map"},
    };
    for (const Bad& b : bad) {
        ScratchDir dir;
        const testdata::Outcome run = testdata::run_bondpath(b.args);
        EXPECT_EQ(run.status, b.status) << b.message << ": " << run.err;
        EXPECT_NE(run.err.find(b.message), std::string::npos) << run.err;
        EXPECT_TRUE(dir.names().empty()) << b.message;
    }
}

TEST(PlaneMap, TheFolderIsTheMapsOwn) {
    ScratchDir dir;
    const std::string file = testdata::example_path("formaldehyde.wfn");
    const std::vector<std::string> args = {file, "--map",        "O2",    "C1",
                                           "H3", "--output-dir", "plane", "--map-resolution",
                                           "30", "--map-paths",  "4"};
    std::filesystem::create_directory(dir.path() / "plane");
    dir.write("plane/notes.txt", "mine");
    dir.write("plane/map-rho.png", "an old picture");
    const testdata::Outcome refused = testdata::run_bondpath(args);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("notes.txt"), std::string::npos) << refused.err;
    EXPECT_EQ(dir.read("plane/map-rho.png"), "an old picture");
    EXPECT_FALSE(dir.exists("plane/map.dat"));

    std::filesystem::remove(dir.path() / "plane/notes.txt");
    const testdata::Outcome made = testdata::run_bondpath(args);
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_TRUE(dir.exists("plane/map.dat"));
    // An earlier map's picture goes with it: no PNG stays beside SVGs that it does not show.
    EXPECT_FALSE(dir.exists("plane/map-rho.png"));
    std::vector<std::string> args_forced = args;
    dir.write("plane/notes.txt", "mine");
    args_forced.push_back("--force");
    const testdata::Outcome forced = testdata::run_bondpath(args_forced);
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(dir.read("plane/notes.txt"), "mine");
    EXPECT_NE(forced.out.find("left as it was: notes.txt"), std::string::npos) << forced.out;
}

}  // namespace plane_map_tests
