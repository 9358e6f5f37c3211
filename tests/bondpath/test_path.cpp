// The path tracer on model densities whose maxima are placed by hand: a nuclear maximum a
// little off its nucleus (as minimal Gaussian bases give) is where the path arrives; a
// maximum far from any nucleus ends the path with a message. Every case answers at once, in
// a bounded number of evaluations: a path that runs into a maximum must not creep on at ever
// smaller steps. Real files whose hydrogen maxima lie off the nuclei, likewise.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bondpath/cli/counted_field.hpp"
#include "bondpath/cli/program.hpp"
#include "bondpath/topology/critical_point.hpp"
#include "bondpath/topology/path.hpp"
#include "tests/scratch_dir.hpp"

namespace {

using bondpath::Atom;
using bondpath::Molecule;
using wfn::DensityPoint;
using wfn::Vec3;
using wfn::operator-;

// A sum of spherical Gaussians c exp(-a |r - R|^2), with exact derivatives.
class Blobs : public wfn::DensityField {
  public:
    struct Blob {
        Vec3 centre;
        double a, c;
    };
    explicit Blobs(std::vector<Blob> blobs) : blobs_(std::move(blobs)) {}
    DensityPoint evaluate_as(const Vec3& x, wfn::Evaluation) const override {
        DensityPoint p;
        for (const Blob& b : blobs_) {
            const Vec3 d = x - b.centre;
            const double e = b.c * std::exp(-b.a * wfn::dot(d, d));
            p.rho += e;
            for (std::size_t i = 0; i < 3; ++i) {
                p.gradient[i] += -2.0 * b.a * d[i] * e;
                for (std::size_t j = 0; j < 3; ++j)
                    p.hessian[i][j] +=
                        (4.0 * b.a * b.a * d[i] * d[j] - (i == j ? 2.0 * b.a : 0.0)) * e;
            }
        }
        return p;
    }

  private:
    std::vector<Blob> blobs_;
};

Molecule two_atoms() {
    Molecule m;
    m.atoms.push_back(Atom{"A1", 6, 12.0, 1.4, {0.0, 0.0, -1.5}});
    m.atoms.push_back(Atom{"B2", 6, 12.0, 1.4, {0.0, 0.0, 1.5}});
    return m;
}

struct Traced {
    std::size_t points = 0;
    Vec3 last{};
    std::string error;
};

// A bcp and one path of a two-atom model take some hundreds of evaluations; a path that
// creeps at a maximum until its bound takes tens of thousands.
constexpr std::size_t evaluations = 3000;

Traced trace(const Blobs& blobs, const Molecule& mol, std::size_t target) {
    Traced t;
    const bondpath::CountedField field(blobs, evaluations);
    try {
        const bondpath::CriticalPoint bcp = bondpath::find_bond_critical_point(field, mol, 0, 1);
        t.points =
            bondpath::trace_bond_path(field, mol, bcp, 0, 1, target, 0.05,
                                      [&](const bondpath::PathPoint& p) { t.last = p.position; });
    } catch (const bondpath::NoBondPath& e) {
        t.error = e.what();
    } catch (const bondpath::EvaluationLimit& e) {
        t.error = e.what();
    }
    return t;
}

TEST(PathTracer, EndsAtAMaximumNearItsNucleusAndSaysWhereAnyOtherMaximumIs) {
    // The maximum of B's blob sits `offset` bohr from B toward A.
    struct Case {
        const char* what;
        double offset;
        const char* error;  // empty: the path reaches B
    } cases[] = {
        {"maximum on the nucleus", 0.0, ""},
        {"maximum 0.3 bohr off the nucleus", 0.3, ""},
        {"maximum 0.9 bohr off the nucleus", 0.9,
         "no bond path between A1 and B2: the gradient path toward B2 ends at a maximum of "
         "the density at (0.0000, 0.0000, 0.5997) bohr, 0.900 bohr from the nearest nucleus, "
         "B2 (a non-nuclear attractor)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Blobs field({{{0.0, 0.0, -1.5}, 2.0, 1.0}, {{0.0, 0.0, 1.5 - c.offset}, 2.0, 1.0}});
        const Traced back = trace(field, two_atoms(), 0);
        EXPECT_EQ(back.error, "");
        const Traced forward = trace(field, two_atoms(), 1);
        EXPECT_EQ(forward.error, c.error);
        if (*c.error == '\0') {
            // The last point lies within a step of the maximum (the one before it, when the
            // maximum falls on a step), or within 0.1 bohr plus a step of B.
            const double to_max = wfn::distance(forward.last, {0.0, 0.0, 1.5 - c.offset});
            const double to_b = wfn::distance(forward.last, {0.0, 0.0, 1.5});
            EXPECT_TRUE(to_max < 0.05 + 1e-9 || to_b < 0.15 + 1e-9) << to_max << " " << to_b;
            // The points are spaced by the step: the bcp, then one per step of the arc from the
            // bcp (the minimum between the blobs, at -offset/2) to where the path ends.
            const double arc = wfn::distance(forward.last, {0.0, 0.0, -0.5 * c.offset});
            EXPECT_NEAR(static_cast<double>(forward.points), 1.0 + arc / 0.05, 1e-3);
        }
    }
}

// Every lookup of an atom says "none" with one value, no_index, as the molecular graph stores
// it: a maximum too far from any nucleus to be its own, a point that no path has brought to a
// nucleus, a molecule without atoms, and a settled search that found no maximum or a
// non-nuclear one. An index that is merely out of range (the atom count) would pass for an
// atom of a larger molecule.
TEST(AtomLookups, NoAtomIsNoIndexEverywhere) {
    const Molecule mol = two_atoms();
    const Molecule none;
    const Vec3 far{0.0, 4.0, 0.0};
    const Vec3 near_b{0.0, 0.3, 1.5};
    struct Case {
        const char* what;
        std::size_t got, expected;
    } cases[] = {
        {"maximum 4 bohr off the axis", bondpath::atom_of_maximum(mol, far), bondpath::no_index},
        {"maximum 0.3 bohr from B2", bondpath::atom_of_maximum(mol, near_b), 1},
        {"maximum of a molecule without atoms", bondpath::atom_of_maximum(none, far),
         bondpath::no_index},
        {"nearest atom of a molecule without atoms", bondpath::nearest_atom(none, far),
         bondpath::no_index},
        {"nearest atom", bondpath::nearest_atom(mol, far), 0},
        {"path 4 bohr from both nuclei", bondpath::arrived_at_nucleus(mol, far),
         bondpath::no_index},
        {"path at B2", bondpath::arrived_at_nucleus(mol, {0.0, 0.05, 1.5}), 1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;

    // A blob far from both nuclei: its maximum is found and belongs to no atom; a search from
    // between the nuclei of two blobs settles on their saddle, no maximum, and no atom.
    const Blobs apart({{{0.0, 6.0, 0.0}, 2.0, 1.0}});
    const bondpath::SettledMaximum lone = bondpath::settle_at_maximum(
        apart, mol, {0.0, 5.8, 0.0}, bondpath::bond_point_limits(0.05, {0.0, 5.8, 0.0}, 1.0));
    EXPECT_TRUE(lone.found);
    EXPECT_EQ(lone.atom, bondpath::no_index);
    const Blobs pair({{{0.0, 0.0, -1.5}, 2.0, 1.0}, {{0.0, 0.0, 1.5}, 2.0, 1.0}});
    const bondpath::SettledMaximum saddle = bondpath::settle_at_maximum(
        pair, mol, {0.0, 0.0, 0.01}, bondpath::bond_point_limits(0.05, {0.0, 0.0, 0.01}, 1.0));
    EXPECT_FALSE(saddle.found);
    EXPECT_EQ(saddle.atom, bondpath::no_index);
    EXPECT_EQ(bondpath::SettledMaximum{}.atom, bondpath::no_index);
}

// What a report is written from, found before the writer sees it: the bcp of two equal
// blobs lies at their midpoint, and by symmetry both paths run along the axis, a point every
// spacing from the bcp, each ending within 0.1 bohr plus a step of its nucleus. A request that
// no report can be made of is refused before the density is evaluated even once.
TEST(TraceBond, GivesTheBcpAndBothPathsOrRefusesTheRequestUnevaluated) {
    const Blobs blobs({{{0.0, 0.0, -1.5}, 2.0, 1.0}, {{0.0, 0.0, 1.5}, 2.0, 1.0}});
    const Molecule mol = two_atoms();
    const double h = 0.05;
    const bondpath::TracedPaths t = bondpath::trace_bond(blobs, mol, 0, 1, h);
    EXPECT_LT(wfn::norm(t.bcp.position), 1e-9);
    for (const auto* path : {&t.back, &t.forward}) {
        const double sign = path == &t.back ? -1.0 : 1.0;
        ASSERT_GT(path->size(), 10u);
        for (std::size_t k = 0; k < path->size(); ++k) {
            const Vec3 expected{0.0, 0.0, sign * h * static_cast<double>(k)};
            EXPECT_LT(wfn::distance((*path)[k].position, expected), 1e-8) << k;
            EXPECT_NEAR((*path)[k].arc, h * static_cast<double>(k), 1e-8) << k;
        }
        const double to_nucleus = 1.5 - std::abs(path->back().position[2]);
        EXPECT_GE(to_nucleus, bondpath::path_end_distance - 1e-9);
        EXPECT_LE(to_nucleus, bondpath::path_end_distance + h + 1e-9);
    }

    const bondpath::CountedField unevaluated(blobs, 0);
    struct Case {
        std::size_t a, b;
        double spacing;
        const char* error;
    } cases[] = {
        {0, 0, h, "a bond needs two different atoms"},
        {0, 2, h, "the bond names an atom that the molecule does not have"},
        {0, 1, 0.0, "the point spacing must lie between 1e-8 and 0.2 bohr"},
        {0, 1, 0.5, "the point spacing must lie between 1e-8 and 0.2 bohr"},
    };
    for (const Case& c : cases) {
        try {
            bondpath::trace_bond(unevaluated, mol, c.a, c.b, c.spacing);
            ADD_FAILURE() << "no error: " << c.error;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
        EXPECT_EQ(unevaluated.count(), 0u) << c.error;
    }
}

// Psi4's own files (examples/same-calculation) whose hydrogen has its maximum of the density
// some tenths of a bohr off the nucleus: the path toward it stops there at once. It took 70000
// evaluations while it crept on at the maximum until the bound of its steps.
TEST(PathTracer, RealPathsEndAtAHydrogenMaximumOffItsNucleusAtOnce) {
    const ScratchDir dir;
    for (const char* file : {"hf-ccpvqz-cart.psi4.fchk", "water-ccpvtz-pure.psi4.fchk"}) {
        SCOPED_TRACE(file);
        const std::string path = std::string(SAME_CALCULATION_DIR) + "/" + file;
        bondpath::Request r;
        std::ostringstream out, err;
        ASSERT_FALSE(bondpath::parse_command_line(
            {path, "1", "2", "--output", (dir.path() / "qx_pro.out").string()}, r, out, err));
        const bondpath::LoadedMolecule l = bondpath::load_molecule(path, "");
        const wfn::OrbitalDensity density(l.w);
        const bondpath::CountedField field(density, evaluations);
        ASSERT_EQ(bondpath::run_request(r, l, density, field, out, err), 0) << err.str();
        // The maximum near H2, found by Newton-Raphson from its nucleus: the forward profile
        // ends within a step of it.
        const Vec3& h = l.mol.atoms[1].position;
        const bondpath::NewtonResult m =
            bondpath::newton_search(density, h, bondpath::bond_point_limits(0.05, h, 0.5));
        ASSERT_TRUE(m.converged);
        EXPECT_GT(wfn::distance(m.position, h), bondpath::path_end_distance);
        std::istringstream report(dir.read("qx_pro.out"));
        Vec3 last{};  // of "The point is  x y z" (bohr), the report's last
        for (std::string line; std::getline(report, line);)
            if (line.rfind("The point is", 0) == 0)
                std::istringstream(line.substr(12)) >> last[0] >> last[1] >> last[2];
        EXPECT_LT(wfn::distance(last, m.position), 0.05 + 1e-6);
    }
}

}  // namespace
