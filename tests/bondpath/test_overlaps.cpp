// The atomic overlap matrices and the indices, checked by what holds for every partition of
// space: the matrices of the regions add up to the unit matrix, each region's electrons are
// lambda + 1/2 sum delta, nothing changes when the orbitals of one occupation rotate among
// themselves, and the symmetric halves of H2 share exactly one electron pair. The regions are
// made here, with a quadrature of the tests' own (Becke's fuzzy cells, or the half-spaces of
// a plane), and fed to the integrand as the basins' blocks would be, from several threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "bondpath/topology/overlaps.hpp"
#include "wavefunction/becke_quadrature.hpp"
#include "wavefunction/density/block_density.hpp"
#include "wavefunction/density/core_density.hpp"
#include "wavefunction/example_files.hpp"
#include "wavefunction/formats/read.hpp"

// A namespace of its own: the unity build puts other tests' files beside this one.
namespace delocalisation_tests {

using bondpath::AtomicOverlaps;
using bondpath::Delocalisation;
using bondpath::OrbitalForm;
using wfn::Vec3;

// The points and weights of each region.
struct Partition {
    std::vector<std::vector<Vec3>> points;
    std::vector<std::vector<double>> weights;
};

// Becke's fuzzy cells of the nuclei: one region per nucleus.
Partition fuzzy_cells(const wfn::Wavefunction& w, int radial, int polar) {
    Partition p;
    p.points.resize(w.nuclei.size());
    p.weights.resize(w.nuclei.size());
    testdata::becke_cells(w.nuclei, radial, polar, [&](std::size_t a, const Vec3& x, double wt) {
        p.points[a].push_back(x);
        p.weights[a].push_back(wt);
    });
    return p;
}

// The two half-spaces z < 0 and z > 0 (a point on the plane counts half to each), integrated
// with the whole Becke grid.
Partition half_spaces(const wfn::Wavefunction& w, int radial, int polar) {
    Partition p;
    p.points.resize(2);
    p.weights.resize(2);
    testdata::becke_grid(w.nuclei, radial, polar, [&](const Vec3& x, double wt) {
        for (std::size_t side = 0; side < 2; ++side) {
            const double share = x[2] == 0.0 ? 0.5 : (x[2] > 0.0) == (side == 1) ? 1.0 : 0.0;
            if (share == 0.0) continue;
            p.points[side].push_back(x);
            p.weights[side].push_back(share * wt);
        }
    });
    return p;
}

// Each region cut in two by a plane that no symmetry of the molecules maps onto itself: the
// regions of a molecule's symmetric partition have matrices with zeros where orbitals of
// different symmetry meet, which would hide a fault in their pairs' weights.
Partition cut_by_a_plane(const Partition& p) {
    const Vec3 normal{0.267261241912424, 0.534522483824849, 0.801783725737273};  // (1,2,3)/|.|
    Partition out;
    for (std::size_t r = 0; r < p.points.size(); ++r)
        for (const int side : {0, 1}) {
            out.points.emplace_back();
            out.weights.emplace_back();
            for (std::size_t k = 0; k < p.points[r].size(); ++k)
                if ((wfn::dot(normal, p.points[r][k]) > 0.1) == (side == 1)) {
                    out.points.back().push_back(p.points[r][k]);
                    out.weights.back().push_back(p.weights[r][k]);
                }
        }
    return out;
}

// The matrices of the regions, their blocks of 64 points dealt out round the regions to three
// threads, so that each thread's sums move from region to region.
AtomicOverlaps overlaps_of(const wfn::OrbitalDensity& density, const Partition& p) {
    bondpath::OverlapIntegrand integrand(density, p.points.size());
    const unsigned threads = 3;
    integrand.start(threads);
    struct Block {
        std::size_t region, first, count;
    };
    std::vector<Block> blocks;
    std::size_t longest = 0;
    for (const auto& points : p.points) longest = std::max(longest, points.size());
    for (std::size_t first = 0; first < longest; first += 64)
        for (std::size_t r = 0; r < p.points.size(); ++r)
            if (first < p.points[r].size())
                blocks.push_back({r, first, std::min<std::size_t>(64, p.points[r].size() - first)});
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (std::size_t b = t; b < blocks.size(); b += threads) {
                const Block& k = blocks[b];
                bondpath::BasinBlock block;
                block.basin = k.region;
                block.points = std::span<const Vec3>(p.points[k.region].data() + k.first, k.count);
                block.weights =
                    std::span<const double>(p.weights[k.region].data() + k.first, k.count);
                integrand.add(block, t);
            }
        });
    for (std::thread& w : workers) w.join();
    return integrand.result();
}

// The electrons of each region by the density itself (the block evaluator's rho, not the
// orbitals' matrices).
std::vector<double> populations(const wfn::OrbitalDensity& density, const Partition& p) {
    std::vector<double> out;
    for (std::size_t r = 0; r < p.points.size(); ++r) {
        const wfn::DensityValues v =
            wfn::evaluate_points(density, p.points[r], wfn::Derivatives::none);
        double n = 0.0;
        for (std::size_t k = 0; k < v.rho.size(); ++k) n += p.weights[r][k] * v.rho[k];
        out.push_back(n);
    }
    return out;
}

// sum over the regions of S = 1, set by set and element by element.
void expect_unit_sum(const AtomicOverlaps& s, double tolerance) {
    for (std::size_t k = 0; k < s.orbitals.sets.size(); ++k) {
        const std::size_t n = s.orbitals.sets[k].size();
        double worst = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j) {
                double sum = 0.0;
                for (std::size_t a = 0; a < s.matrices.size(); ++a) sum += s.at(a, k, i, j);
                worst = std::max(worst, std::abs(sum - (i == j ? 1.0 : 0.0)));
            }
        EXPECT_LT(worst, tolerance) << s.orbitals.sets[k].name;
    }
}

// N(A) = lambda(A) + 1/2 sum_{B != A} delta(A,B), N(A) from the density: exact where the
// regions' matrices add up to 1, so to the quadrature's error in that sum, times N.
void expect_population_rule(const Delocalisation& d, const std::vector<double>& n,
                            double tolerance) {
    double electrons = 0.0, indices = 0.0;
    for (std::size_t a = 0; a < d.basins; ++a) {
        EXPECT_NEAR(d.localisation[a] + d.shared_half(a), n[a], tolerance) << a;
        electrons += n[a];
        indices += d.localisation[a] + d.shared_half(a);
        for (std::size_t b = 0; b < d.basins; ++b) EXPECT_EQ(d.delta(a, b), d.delta(b, a));
    }
    EXPECT_NEAR(indices, electrons, tolerance * static_cast<double>(d.basins));
}

wfn::Wavefunction read(const std::string& path) {
    wfn::Wavefunction w = wfn::read_wavefunction_file(path);
    wfn::add_core_densities(w);
    return w;
}

// H2 (RHF, any basis): the mid-plane is the zero-flux surface, each half holds half of the
// one orbital, so S = 1/2 in each, delta = 4 (1/2)(1/2) = 1 and lambda = 2 (1/2)^2 = 1/2.
TEST(Delocalisation, HydrogenMoleculeSharesOnePairExactly) {
    for (const char* file : {"h2-rhf-631gss.fchk", "h2-rhf-ccpvtz.fchk"}) {
        SCOPED_TRACE(file);
        const wfn::Wavefunction w = read(std::string(GRAPH_FILES_DIR) + "/psi4/" + file);
        const wfn::OrbitalDensity density(w);
        const Partition halves = half_spaces(w, 60, 20);
        const AtomicOverlaps s = overlaps_of(density, halves);
        ASSERT_EQ(s.orbitals.sets.size(), 1u);
        ASSERT_EQ(s.orbitals.sets[0].size(), 1u);
        EXPECT_EQ(s.orbitals.form, OrbitalForm::closed_shell);
        EXPECT_NEAR(s.at(0, 0, 0, 0), 0.5, 1e-7);
        EXPECT_NEAR(s.at(1, 0, 0, 0), 0.5, 1e-7);
        const Delocalisation d = bondpath::delocalisation_indices(s);
        EXPECT_NEAR(d.delta(0, 1), 1.0, 1e-6);
        EXPECT_NEAR(d.localisation[0], 0.5, 1e-6);
        EXPECT_NEAR(d.localisation[1], 0.5, 1e-6);
        EXPECT_NEAR(d.shared_half(0), 0.5, 1e-6);
        expect_population_rule(d, populations(density, halves), 1e-7);
    }
}

// The orbitals of one set and one occupation turned among themselves, pair after pair (they
// make the same density and the same determinant); `turned` counts the pairs.
wfn::Wavefunction rotated(wfn::Wavefunction w, int& turned) {
    double angle = 0.3;
    turned = 0;
    for (std::size_t i = 0; i < w.orbitals.size(); ++i)
        for (std::size_t j = i + 1; j < w.orbitals.size(); ++j) {
            wfn::Orbital& a = w.orbitals[i];
            wfn::Orbital& b = w.orbitals[j];
            if (a.occupation == 0.0 || a.spin != b.spin || a.occupation != b.occupation) continue;
            const double c = std::cos(angle), s = std::sin(angle);
            for (std::size_t f = 0; f < a.coefficients.size(); ++f) {
                const double x = a.coefficients[f], y = b.coefficients[f];
                a.coefficients[f] = c * x + s * y;
                b.coefficients[f] = -s * x + c * y;
            }
            angle += 0.37;
            ++turned;
        }
    return w;
}

// A closed-shell determinant written as alpha and beta orbitals of occupation 1, as an
// unrestricted file would give it.
wfn::Wavefunction as_unrestricted(const wfn::Wavefunction& w) {
    wfn::Wavefunction u = w;
    u.orbitals.clear();
    for (const wfn::Spin spin : {wfn::Spin::alpha, wfn::Spin::beta})
        for (const wfn::Orbital& o : w.orbitals) {
            if (o.occupation == 0.0) continue;
            wfn::Orbital one = o;
            one.occupation = 1.0;
            one.spin = spin;
            u.orbitals.push_back(one);
        }
    return u;
}

// A restricted open shell that its file gives as alpha and beta sets of the same orbitals (as
// Psi4 writes one): one set of both spins, the beta ones doubly occupied, the rest singly.
wfn::Wavefunction as_restricted_open_shell(const wfn::Wavefunction& w) {
    std::vector<const wfn::Orbital*> alpha, beta;
    for (const wfn::Orbital& o : w.orbitals)
        if (o.occupation != 0.0) (o.spin == wfn::Spin::alpha ? alpha : beta).push_back(&o);
    EXPECT_LT(beta.size(), alpha.size());
    for (std::size_t i = 0; i < beta.size(); ++i)
        EXPECT_EQ(beta[i]->coefficients, alpha[i]->coefficients);
    wfn::Wavefunction r = w;
    r.orbitals.clear();
    for (std::size_t i = 0; i < alpha.size(); ++i) {
        wfn::Orbital o = *alpha[i];
        o.spin = wfn::Spin::both;
        o.occupation = i < beta.size() ? 2.0 : 1.0;
        r.orbitals.push_back(o);
    }
    return r;
}

std::string folder(const char* name) {
    const std::string n(name);
    if (n == "fchk") return FCHK_DIR;
    if (n == "same") return SAME_CALCULATION_DIR;
    return WAVEFUNCTIONS_DIR;
}

struct FormCase {
    const char* folder;
    const char* file;
    OrbitalForm form;
    std::size_t sets;
};

// Each form of the orbitals: the sum rules over the fuzzy cells, and the indices unchanged by a
// rotation of the orbitals of one occupation among themselves, while the matrices change.
TEST(Delocalisation, SumRulesAndRotationsForEveryForm) {
    const FormCase cases[] = {
        {"examples", "formaldehyde.wfn", OrbitalForm::closed_shell, 1},
        {"same", "nh2-uhf-ccpvtz-cart.psi4.fchk", OrbitalForm::unrestricted, 2},
        {"fchk", "water_cation_rohf_psi4.fchk", OrbitalForm::unrestricted, 2},
        {"fchk", "water_dfmp2_psi4.fchk", OrbitalForm::natural_orbitals, 1},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.file);
        const wfn::Wavefunction w = read(folder(c.folder) + "/" + c.file);
        const wfn::OrbitalDensity density(w);
        const Partition cells = cut_by_a_plane(fuzzy_cells(w, 70, 26));
        const AtomicOverlaps s = overlaps_of(density, cells);
        EXPECT_EQ(s.orbitals.form, c.form);
        EXPECT_EQ(s.orbitals.sets.size(), c.sets);
        expect_unit_sum(s, 1e-5);
        const Delocalisation d = bondpath::delocalisation_indices(s);
        expect_population_rule(d, populations(density, cells), 1e-5);

        int pairs = 0;
        const wfn::OrbitalDensity turned(rotated(w, pairs));
        const AtomicOverlaps t = overlaps_of(turned, cells);
        double moved = 0.0;
        for (std::size_t a = 0; a < s.matrices.size(); ++a)
            for (std::size_t k = 0; k < s.matrices[a].size(); ++k)
                for (std::size_t e = 0; e < s.matrices[a][k].size(); ++e)
                    moved = std::max(moved, std::abs(s.matrices[a][k][e] - t.matrices[a][k][e]));
        // The rotation did turn the orbitals, where any share an occupation (natural orbitals
        // of a correlated density have all theirs apart).
        EXPECT_EQ(moved > 1e-3, pairs > 0) << moved;
        EXPECT_EQ(pairs > 0, c.form != OrbitalForm::natural_orbitals);
        const Delocalisation e = bondpath::delocalisation_indices(t);
        for (std::size_t a = 0; a < d.basins; ++a) {
            EXPECT_NEAR(e.localisation[a], d.localisation[a], 1e-10);
            for (std::size_t b = 0; b < d.basins; ++b)
                EXPECT_NEAR(e.delta(a, b), d.delta(a, b), 1e-10);
        }
    }
}

// A determinant's restricted form (one set, pair weights 2, or 1 and 2 for a restricted open
// shell) gives the indices of the same determinant as separate alpha and beta sets.
TEST(Delocalisation, RestrictedFormsAgreeWithTheirSpinSets) {
    for (const bool open : {false, true}) {
        const wfn::Wavefunction file =
            open ? read(std::string(FCHK_DIR) + "/water_cation_rohf_psi4.fchk")
                 : read(std::string(WAVEFUNCTIONS_DIR) + "/formaldehyde.wfn");
        SCOPED_TRACE(file.title);
        const wfn::Wavefunction restricted = open ? as_restricted_open_shell(file) : file;
        const wfn::Wavefunction spins = open ? file : as_unrestricted(file);
        const Partition cells = cut_by_a_plane(fuzzy_cells(file, 40, 16));
        const AtomicOverlaps r = overlaps_of(wfn::OrbitalDensity(restricted), cells);
        const AtomicOverlaps u = overlaps_of(wfn::OrbitalDensity(spins), cells);
        EXPECT_EQ(r.orbitals.form,
                  open ? OrbitalForm::restricted_open_shell : OrbitalForm::closed_shell);
        EXPECT_EQ(r.orbitals.sets.size(), 1u);
        EXPECT_EQ(u.orbitals.form, OrbitalForm::unrestricted);
        EXPECT_EQ(u.orbitals.sets.size(), 2u);
        const Delocalisation dr = bondpath::delocalisation_indices(r);
        const Delocalisation du = bondpath::delocalisation_indices(u);
        for (std::size_t a = 0; a < dr.basins; ++a) {
            EXPECT_NEAR(du.localisation[a], dr.localisation[a], 1e-11);
            for (std::size_t b = 0; b < dr.basins; ++b)
                EXPECT_NEAR(du.delta(a, b), dr.delta(a, b), 1e-11);
        }
    }
}

// Natural orbitals of occupations 2 and 0 are a closed-shell determinant: the Mueller weights
// sqrt(2 * 2) are its 2; of occupations 1.5 and 0.5 (half of the electrons of each pair moved),
// the pair's exchange is sqrt(1.5 * 0.5), below the 2 x 1 of the occupations' product.
TEST(Delocalisation, MuellerWeightsOfTheOccupations) {
    const double occupations[] = {2.0, 1.5, 0.5, -1e-4};
    const wfn::Spin spins[] = {wfn::Spin::both, wfn::Spin::both, wfn::Spin::both, wfn::Spin::both};
    const bondpath::OrbitalSets sets = bondpath::orbital_sets(occupations, spins);
    EXPECT_EQ(sets.form, OrbitalForm::natural_orbitals);
    ASSERT_EQ(sets.sets.size(), 1u);
    const std::vector<double>& w = sets.sets[0].weights;
    EXPECT_DOUBLE_EQ(w[0], 2.0);
    EXPECT_DOUBLE_EQ(w[1], std::sqrt(3.0));
    EXPECT_DOUBLE_EQ(w[1 * 4 + 2], std::sqrt(0.75));
    EXPECT_DOUBLE_EQ(w[3 * 4 + 3], -1e-4);  // its own electrons, however few
    EXPECT_DOUBLE_EQ(w[0 * 4 + 3], 0.0);
    const double closed[] = {2.0, 2.0};
    const wfn::Spin both[] = {wfn::Spin::both, wfn::Spin::both};
    EXPECT_EQ(bondpath::orbital_sets(closed, both).form, OrbitalForm::closed_shell);
    EXPECT_EQ(bondpath::orbital_sets(closed, both).sets[0].weights, std::vector<double>(4, 2.0));
}

TEST(Delocalisation, RefusesBlocksOutsideItsBasinsAndThreads) {
    const wfn::Wavefunction w = testdata::example("ethene.wfn");
    const wfn::OrbitalDensity density(w);
    bondpath::OverlapIntegrand integrand(density, 2);
    integrand.start(2);
    const std::vector<Vec3> points(3, Vec3{});
    const std::vector<double> weights(3, 1.0), two(2, 1.0);
    bondpath::BasinBlock block{2, points, weights};
    EXPECT_THROW(integrand.add(block, 0), std::invalid_argument);
    block.basin = 1;
    EXPECT_THROW(integrand.add(block, 2), std::invalid_argument);
    block.weights = two;
    EXPECT_THROW(integrand.add(block, 0), std::invalid_argument);
}

}  // namespace delocalisation_tests
