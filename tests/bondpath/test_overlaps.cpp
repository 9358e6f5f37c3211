// The atomic overlap matrices and the indices, checked by what holds for every partition of
// space: the matrices of the regions add up to the unit matrix, each region's electrons are
// lambda + 1/2 sum delta, nothing changes when the orbitals of one occupation rotate among
// themselves, and the symmetric halves of H2 share exactly one electron pair. The regions are
// made here, with a quadrature of the tests' own (Becke's fuzzy cells, or the half-spaces of
// a plane), and fed to the integrand as the basins' blocks would be, from several threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bondpath/basins/basins.hpp"
#include "bondpath/basins/overlaps.hpp"
#include "bondpath/cli/load.hpp"
#include "bondpath/report/atoms_files.hpp"
#include "bondpath/report/delocalisation.hpp"
#include "bondpath/report/graph_files.hpp"
#include "bondpath/topology/graph.hpp"
#include "bondpath/topology/rings.hpp"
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

// The same rule held to what the quadrature's error in the first allows: lambda(A) + delta(A)/2
// - N(A) = sum_mn W_mn S_mn(A) (T_mn - delta_mn), T = sum_B S(B), so it is within
// max |T - 1| sum_mn |W_mn S_mn(A)| (and the rounding of N(A)'s own sum).
void expect_population_rule_within_the_quadrature(const AtomicOverlaps& s, const Delocalisation& d,
                                                  const std::vector<double>& n) {
    double error = 0.0;
    for (std::size_t k = 0; k < s.orbitals.sets.size(); ++k) {
        const std::size_t size = s.orbitals.sets[k].size();
        for (std::size_t i = 0; i < size; ++i)
            for (std::size_t j = 0; j < size; ++j) {
                double sum = 0.0;
                for (std::size_t a = 0; a < s.matrices.size(); ++a) sum += s.at(a, k, i, j);
                error = std::max(error, std::abs(sum - (i == j ? 1.0 : 0.0)));
            }
    }
    for (std::size_t a = 0; a < d.basins; ++a) {
        double weighted = 0.0;
        for (std::size_t k = 0; k < s.orbitals.sets.size(); ++k)
            for (std::size_t e = 0; e < s.matrices[a][k].size(); ++e)
                weighted += std::abs(s.orbitals.sets[k].weights[e] * s.matrices[a][k][e]);
        EXPECT_NEAR(d.localisation[a] + d.shared_half(a), n[a], error * weighted + 1e-9) << a;
    }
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

namespace delocalisation_tests {

struct Graph {
    wfn::Wavefunction w;
    bondpath::Molecule mol;
    bondpath::MolecularGraph g;
};

Graph graph_of(const std::string& file) {
    Graph e{testdata::example(file), {}, {}};
    e.mol = bondpath::molecule_of(e.w);
    e.g = bondpath::find_molecular_graph(wfn::OrbitalDensity(e.w), e.mol, {});
    return e;
}

std::vector<std::string> split(const std::string& text, char at) {
    std::vector<std::string> out(1);
    for (const char c : text)
        if (c == at)
            out.emplace_back();
        else
            out.back() += c;
    return out;
}

// Benzene's files of the shared electrons, from the matrices of its fuzzy atoms (the writers do
// not care how the regions were made): every pair once with its distance and whether a bond
// path joins it, each bond's delta as the last column of the bond tables (the rest of each row
// as without it), the ring's para pairs found by geometry (each carbon's farthest carbon), and
// the matrices read back from their file give the same indices by the rule the file states.
TEST(DelocalisationFiles, BenzenePairsBondsRingAndMatrices) {
    const Graph e = graph_of("benzene.wfn");
    ASSERT_EQ(e.g.maxima.size(), 12u);
    ASSERT_EQ(e.g.bonds.size(), 12u);
    ASSERT_EQ(e.g.rings.size(), 1u);
    const wfn::OrbitalDensity density(e.w);
    const AtomicOverlaps s = overlaps_of(density, fuzzy_cells(e.w, 30, 12));
    const Delocalisation d = bondpath::delocalisation_indices(s);

    const std::vector<std::string> rows =
        split(bondpath::delocalisation_csv(e.g, e.mol, d, false), '\n');
    ASSERT_EQ(rows.size(), 1u + 66u + 1u);  // the header, the pairs, the end of the last line
    EXPECT_EQ(rows[0], "atom1,atom2,distance_bohr,bonded,delocalisation_index");
    std::map<std::string, std::size_t> atom;
    for (std::size_t a = 0; a < e.mol.atoms.size(); ++a) atom[e.mol.atoms[a].label] = a;
    int bonded = 0;
    std::set<std::pair<std::size_t, std::size_t>> seen;
    for (std::size_t r = 1; r + 1 < rows.size(); ++r) {
        const std::vector<std::string> f = split(rows[r], ',');
        ASSERT_EQ(f.size(), 5u) << rows[r];
        const std::size_t a = atom.at(f[0]), b = atom.at(f[1]);
        EXPECT_TRUE(seen.insert({std::min(a, b), std::max(a, b)}).second);
        const double apart = wfn::distance(e.mol.atoms[a].position, e.mol.atoms[b].position);
        EXPECT_NEAR(std::stod(f[2]), apart, 1e-8);
        // Benzene's bonds: C-C 2.64 and C-H 2.05 bohr, and no other pair as near.
        EXPECT_EQ(f[3], apart < 2.8 ? "1" : "0") << rows[r];
        bonded += f[3] == "1";
        EXPECT_NEAR(std::stod(f[4]), d.delta(a, b), 1e-10 * d.delta(a, b));
    }
    EXPECT_EQ(bonded, 12);

    const bondpath::SharedElectrons shared = bondpath::shared_electrons(e.g, e.mol, d);
    const std::vector<std::string> plain = split(bondpath::bonds_csv(e.g, e.mol, false), '\n');
    const std::vector<std::string> with =
        split(bondpath::bonds_csv(e.g, e.mol, false, {}, &shared), '\n');
    ASSERT_EQ(plain.size(), with.size());
    EXPECT_EQ(with[0], plain[0] + ",delocalisation_index");
    for (std::size_t r = 1; r + 1 < with.size(); ++r) {
        ASSERT_EQ(with[r].substr(0, plain[r].size() + 1), plain[r] + ",");
        const std::vector<std::string> f = split(with[r], ',');
        const std::size_t a = atom.at(f[1]), b = atom.at(f[2]);
        EXPECT_NEAR(std::stod(f.back()), d.delta(a, b), 1e-10 * d.delta(a, b));
    }
    // bonds.txt: the rows of the bond table as they were, with delta after them.
    const std::string text =
        bondpath::bonds_text(e.g, e.mol, "benzene.wfn", false, "", {}, &shared);
    const auto bond_rows = [](const std::string& t) {
        const std::vector<std::string> lines = split(t, '\n');
        std::size_t k = 0;
        while (k < lines.size() && lines[k] != " Bonds: 12") ++k;
        return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(k + 1),
                                        lines.begin() + static_cast<std::ptrdiff_t>(k + 14));
    };
    const std::vector<std::string> before =
        bond_rows(bondpath::bonds_text(e.g, e.mol, "benzene.wfn", false));
    const std::vector<std::string> after = bond_rows(text);
    EXPECT_EQ(after[0], before[0] + "                   delta");
    // The values right under the head: the class padded to "shared, polar", delta in 16.
    for (std::size_t r = 1; r < before.size(); ++r)
        EXPECT_EQ(after[r].size(), after[0].size()) << after[r];
    for (std::size_t r = 1; r < before.size(); ++r) {
        ASSERT_EQ(after[r].substr(0, before[r].size()), before[r]);
        const std::size_t a = atom.at(split(after[r].substr(1, after[r].find(' ', 1) - 1), '-')[0]);
        const std::size_t b = atom.at(split(after[r].substr(1, after[r].find(' ', 1) - 1), '-')[1]);
        EXPECT_NEAR(std::stod(after[r].substr(after[r].rfind(' '))), d.delta(a, b), 1e-6);
    }

    ASSERT_EQ(shared.rings.size(), 1u);
    const bondpath::RingDelocalisation& ring = shared.rings[0];
    EXPECT_EQ(ring.ring.ring_point, 0u);
    ASSERT_EQ(ring.ring.atoms.size(), 6u);
    double para = 0.0;
    std::set<std::size_t> carbons;
    for (std::size_t a = 0; a < e.mol.atoms.size(); ++a)
        if (e.mol.atoms[a].atomic_number == 6) carbons.insert(a);
    EXPECT_EQ(std::set<std::size_t>(ring.ring.atoms.begin(), ring.ring.atoms.end()), carbons);
    for (const std::size_t a : carbons) {
        std::size_t far = a;
        for (const std::size_t b : carbons)
            if (wfn::distance(e.mol.atoms[a].position, e.mol.atoms[b].position) >
                wfn::distance(e.mol.atoms[a].position, e.mol.atoms[far].position))
                far = b;
        para += d.delta(a, far) / 6.0;  // each para pair twice
    }
    EXPECT_NEAR(ring.pdi, para, 1e-12);
    EXPECT_NE(text.find("PDI  six-membered ring"), std::string::npos);
    EXPECT_NE(text.find(" pair, the indices from the orbitals of a closed-shell determinant."),
              std::string::npos);

    // The matrices' file, read back as another tool would, by its header's rule.
    std::istringstream in(bondpath::atomic_overlaps_text(e.g, e.mol, s, "benzene.wfn", false));
    std::string line, word;
    std::vector<std::vector<double>> occupations;
    std::vector<std::vector<std::vector<double>>> lower;  // [basin][set] row-major triangle
    std::string form;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream l(line);
        l >> word;
        if (word == "form") form = line.substr(5);
        if (word == "occupations") {
            occupations.emplace_back();
            double n;
            while (l >> n) occupations.back().push_back(n);
        }
        if (word == "basin") lower.emplace_back();
        if (word == "matrix") {
            lower.back().emplace_back();
            for (std::size_t i = 0; i < occupations[lower.back().size() - 1].size(); ++i) {
                std::getline(in, line);
                std::istringstream row(line);
                double v;
                while (row >> v) lower.back().back().push_back(v);
            }
        }
    }
    EXPECT_EQ(form, "closed-shell determinant");
    ASSERT_EQ(lower.size(), 12u);
    ASSERT_EQ(occupations.size(), 1u);
    const std::size_t n = occupations[0].size();
    EXPECT_EQ(n, 21u);
    const auto element = [&](std::size_t a, std::size_t i, std::size_t j) {
        if (j > i) std::swap(i, j);
        return lower[a][0][i * (i + 1) / 2 + j];
    };
    for (std::size_t a = 0; a < 12; ++a) {
        ASSERT_EQ(lower[a][0].size(), n * (n + 1) / 2);
        EXPECT_EQ(element(a, 3, 7), s.at(a, 0, 3, 7));  // shortest digits read back exactly
        for (std::size_t b = a + 1; b < 12; ++b) {
            double delta = 0.0;
            for (std::size_t i = 0; i < n; ++i)
                for (std::size_t j = 0; j < n; ++j)
                    delta += 2.0 * 2.0 * element(a, i, j) * element(b, i, j);
            EXPECT_NEAR(delta, d.delta(a, b), 1e-12);
        }
    }
}

// Rings of other sizes and none: cyclopropane's three-membered ring holds its ring point, and
// neither it nor decane has a six-membered one.
TEST(DelocalisationFiles, RingsOfTheBondGraph) {
    const Graph c = graph_of("cyclopropane.wfn");
    ASSERT_EQ(c.g.rings.size(), 1u);
    const std::vector<bondpath::BondRing> three = bondpath::bond_rings(c.g, c.mol, 3);
    ASSERT_EQ(three.size(), 1u);
    for (const std::size_t a : three[0].atoms) EXPECT_EQ(c.mol.atoms[a].atomic_number, 6);
    EXPECT_TRUE(bondpath::bond_rings(c.g, c.mol, 6).empty());
    const Graph d = graph_of("decane.wfn");
    EXPECT_TRUE(bondpath::bond_rings(d.g, d.mol, 6).empty());
    EXPECT_THROW(bondpath::bond_rings(d.g, d.mol, 2), std::invalid_argument);
}

}  // namespace delocalisation_tests

namespace delocalisation_tests {

// Every file of the other programs (beside the repository; skipped where absent): its form,
// and the sum rules over the fuzzy cells cut by a plane. A model core's electrons (an ECP
// file's) count as localised, so the population rule holds for them by construction and
// checks the orbitals' share elsewhere.
TEST(Delocalisation, SumRulesOnOtherProgramsFiles) {
    if (!std::filesystem::is_directory(OTHER_PROGRAMS_DIR))
        GTEST_SKIP() << "no " << OTHER_PROGRAMS_DIR;
    int checked = 0;
    std::set<OrbitalForm> forms;
    for (const auto& entry : std::filesystem::directory_iterator(OTHER_PROGRAMS_DIR)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".wfn" && ext != ".wfx" && ext != ".molden" && ext != ".fchk") continue;
        SCOPED_TRACE(entry.path().filename().string());
        wfn::Wavefunction w;
        try {
            w = read(entry.path().string());
        } catch (const wfn::FormatError&) {
            continue;
        }
        const wfn::OrbitalDensity density(w);
        const Partition cells = cut_by_a_plane(fuzzy_cells(w, 60, 20));
        const AtomicOverlaps s = overlaps_of(density, cells);
        forms.insert(s.orbitals.form);
        expect_unit_sum(s, 1e-5);
        const std::vector<double> n = populations(density, cells);
        std::vector<double> extra(n.size(), 0.0);
        const Delocalisation plain = bondpath::delocalisation_indices(s);
        if (!w.edf_primitives.empty())
            for (std::size_t a = 0; a < n.size(); ++a)
                extra[a] = n[a] - plain.orbital_population[a];
        expect_population_rule(bondpath::delocalisation_indices(s, extra), n, 1e-5);
        ++checked;
    }
    EXPECT_GE(checked, 16);
    // Closed and open shells, restricted and not, and natural orbitals are among them.
    EXPECT_EQ(forms.size(), 4u);
}

}  // namespace delocalisation_tests

namespace delocalisation_tests {

// Over the real basins (integrate_basins at its default settings), with the overlaps taken as
// its extra integrand: H2's two basins share one pair, and water's matrices add up to 1 and
// give its basins' own populations (from the density) through the indices.
TEST(Delocalisation, SumRulesOverTheBasins) {
    for (const std::string& path :
         {std::string(GRAPH_FILES_DIR) + "/psi4/h2-rhf-631gss.fchk",
          std::string(SAME_CALCULATION_DIR) + "/water-631gs-cart.nwchem.wfn"}) {
        SCOPED_TRACE(path);
        const bondpath::LoadedMolecule m = bondpath::load_molecule(path, "");
        const wfn::OrbitalDensity density(m.w);
        const bondpath::MolecularGraph g = bondpath::find_molecular_graph(density, m.mol, {});
        bondpath::OverlapIntegrand integrand(density, g.maxima.size());
        const bondpath::Basins basins =
            bondpath::integrate_basins(density, density, m.mol, g, {}, nullptr, &integrand);
        const AtomicOverlaps s = integrand.result();
        expect_unit_sum(s, 1e-5);
        const Delocalisation d = bondpath::delocalisation_indices(s);
        std::vector<double> n;
        for (const bondpath::BasinIntegrals& b : basins.basins) n.push_back(b.population);
        expect_population_rule_within_the_quadrature(s, d, n);
        // atoms.csv with the two columns: lambda and delta/2 after the rest, adding up to the
        // population in the row's own column.
        bondpath::AtomsTable table = bondpath::atoms_table(basins, m.mol, g, m.w, std::nullopt);
        table.extra = bondpath::atom_delocalisation_columns(d);
        const std::vector<std::string> rows = split(bondpath::atoms_csv(table, false), '\n');
        ASSERT_EQ(rows.size(), g.maxima.size() + 2);
        EXPECT_TRUE(rows[0].ends_with(",dipole,localisation_index,shared_half")) << rows[0];
        for (std::size_t a = 0; a < g.maxima.size(); ++a) {
            const std::vector<std::string> f = split(rows[a + 1], ',');
            EXPECT_NEAR(std::stod(f[f.size() - 2]) + std::stod(f.back()), std::stod(f[1]), 2e-5);
        }
        if (g.maxima.size() == 2) {
            // Mirror images: S(A) = S(B) = T/2, T their sum (1 to the quadrature, above), so
            // delta = 4 (T/2)^2 = T^2 and lambda = T^2/2, whatever the quadrature's error in T.
            const double t = s.at(0, 0, 0, 0) + s.at(1, 0, 0, 0);
            EXPECT_NEAR(s.at(0, 0, 0, 0), s.at(1, 0, 0, 0), 1e-6);
            EXPECT_NEAR(d.delta(0, 1), t * t, 1e-6);
            EXPECT_NEAR(d.localisation[0], t * t / 2, 1e-6);
            EXPECT_NEAR(d.localisation[1], t * t / 2, 1e-6);
            EXPECT_NEAR(d.delta(0, 1), 1.0, 3e-5);
        } else {
            // The hydrogens are mirror images; each O-H bond shares well over half a pair.
            ASSERT_EQ(g.maxima.size(), 3u);
            EXPECT_NEAR(d.delta(0, 1), d.delta(0, 2), 1e-5);
            EXPECT_GT(d.delta(0, 1), 0.5);
            EXPECT_LT(d.delta(0, 1), 1.0);
        }
    }
}

}  // namespace delocalisation_tests
