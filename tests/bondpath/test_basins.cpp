// The atomic basins against what must hold whatever the method: H2's two basins hold one
// electron each (they are mirror images), the populations add up to the electrons, L(Omega)
// vanishes for a zero-flux surface, equivalent atoms hold equal charges; and a slow brute-force
// route, sharing nothing with the integrator (a plain radial scan of each ray, every point
// decided by Euler steps up the gradient), gives the same populations within its own error.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "bondpath/basins/basins.hpp"
#include "bondpath/cli/load.hpp"
#include "bondpath/topology/graph.hpp"
#include "bondpath/topology/parallel.hpp"
#include "tests/scratch_dir.hpp"
#include "tests/wavefunction/becke_quadrature.hpp"
#include "tests/wavefunction/example_files.hpp"
#include "wavefunction/density/density.hpp"

namespace {

using bondpath::BasinIntegrals;
using bondpath::Basins;
using wfn::operator+;
using wfn::operator-;
using wfn::operator*;

struct BasinRun {
    bondpath::LoadedMolecule l;
    bondpath::MolecularGraph graph;
    Basins basins;
};

BasinRun integrated(const std::string& path, const bondpath::BasinOptions& options = {}) {
    BasinRun r{bondpath::load_molecule(path, ""), {}, {}};
    const wfn::OrbitalDensity density(r.l.w);
    r.graph = bondpath::find_molecular_graph(density, r.l.mol, {});
    r.basins = bondpath::integrate_basins(density, density, r.l.mol, r.graph, options);
    return r;
}

double electrons(const BasinRun& r) {
    double z = 0.0;
    for (const wfn::Nucleus& n : r.l.w.nuclei) z += n.atomic_number;
    return z - r.l.w.net_charge.value_or(0.0);
}

const std::string water = std::string(SAME_CALCULATION_DIR) + "/water-631gs-cart.nwchem.wfn";

// Water at the default settings, integrated once for the tests that read it.
const BasinRun& water_run() {
    static const BasinRun r = integrated(water);
    return r;
}

TEST(Basins, H2HoldsOneElectronInEachBasin) {
    const BasinRun r = integrated(std::string(GRAPH_FILES_DIR) + "/psi4/h2-hf-631gss.fchk");
    ASSERT_EQ(r.basins.basins.size(), 2u);
    for (const BasinIntegrals& b : r.basins.basins) {
        EXPECT_NEAR(b.population, 1.0, 1e-5);
        EXPECT_NEAR(b.lagrangian, 0.0, 1e-5);
        EXPECT_EQ(b.undecided, 0u);
    }
    // Mirror images: the first moments point away from each other along the bond.
    const wfn::Vec3 axis = r.l.mol.atoms[1].position - r.l.mol.atoms[0].position;
    const wfn::Vec3 m0 = r.basins.basins[0].first_moment, m1 = r.basins.basins[1].first_moment;
    EXPECT_NEAR(wfn::dot(m0, axis), -wfn::dot(m1, axis), 1e-6);
    EXPECT_NEAR(r.basins.basins[0].volume_001, r.basins.basins[1].volume_001, 1e-6);
}

TEST(Basins, WaterSumsToItsElectronsWithZeroFluxSurfaces) {
    const BasinRun& r = water_run();
    ASSERT_EQ(r.basins.basins.size(), 3u);
    double n = 0.0;
    for (const BasinIntegrals& b : r.basins.basins) {
        n += b.population;
        EXPECT_LT(std::abs(b.lagrangian), 1e-4) << r.l.mol.atoms[b.atom].label;
        EXPECT_NEAR(b.k_kinetic - b.g_kinetic, b.lagrangian, 1e-10);
        EXPECT_GT(b.volume_001, b.volume_002);
        EXPECT_EQ(b.rays_at_limit, 0u);
    }
    EXPECT_NEAR(n, electrons(r), 1e-4);
    // The hydrogens are equivalent by the molecule's mirror plane.
    EXPECT_NEAR(r.basins.basins[1].population, r.basins.basins[2].population, 1e-6);
    EXPECT_NEAR(r.basins.basins[1].volume_001, r.basins.basins[2].volume_001, 1e-5);
    // Oxygen draws charge from the hydrogens.
    EXPECT_LT(r.basins.basins[0].population, 9.5);
    EXPECT_GT(r.basins.basins[0].population, 8.8);
}

// The populations by a route of the test's own: each of its rays scanned at fixed steps, each
// point decided by midpoint-rule steps of 0.02 bohr up the unit gradient until it is within
// 0.3 bohr of a nucleus, the points inside summed by the midpoint rule. Its error, that of the
// scan's steps at the surface and of its few rays, is some 1e-4 electrons (Euler steps of 0.02
// bohr put the surface so far off that they lose 2e-3).
TEST(Basins, AgreeWithABruteForceScan) {
    const BasinRun& r = water_run();
    const wfn::OrbitalDensity density(r.l.w);
    const std::vector<wfn::Vec3> nuclei = {r.l.mol.atoms[0].position, r.l.mol.atoms[1].position,
                                           r.l.mol.atoms[2].position};
    auto decide = [&](wfn::Vec3 x) -> int {
        auto up = [&](const wfn::Vec3& y) {
            const wfn::Vec3 g = density.evaluate_gradient(y).gradient;
            return (1.0 / std::max(wfn::norm(g), 1e-300)) * g;
        };
        for (int step = 0; step < 5000; ++step) {
            for (int k = 0; k < 3; ++k)
                if (wfn::distance(x, nuclei[k]) < 0.3) return k;
            x = x + 0.02 * up(x + 0.01 * up(x));  // the midpoint rule
        }
        return -1;
    };
    // The basin of H2, around its nucleus, out to 6 bohr.
    const int atom = 1, theta = 12, steps = 300;
    const double dr = 6.0 / steps;
    std::vector<double> x, w;
    testdata::gauss_legendre(theta, x, w);
    std::vector<double> part(theta * 2 * theta, 0.0);
    bondpath::parallel_for(part.size(), 0, [&](std::size_t i) {
        const std::size_t it = i / (2 * theta), ip = i % (2 * theta);
        const double c = x[it], s = std::sqrt(1.0 - c * c);
        const double phi = (ip + 0.5) * std::numbers::pi / theta;
        const wfn::Vec3 u{s * std::cos(phi), s * std::sin(phi), c};
        double sum = 0.0;
        for (int j = 0; j < steps; ++j) {
            const double rr = (j + 0.5) * dr;
            const wfn::Vec3 p = nuclei[atom] + rr * u;
            if (rr < 0.3 || decide(p) == atom) sum += density.evaluate(p).rho * rr * rr * dr;
        }
        part[i] = sum * w[it] * std::numbers::pi / theta;
    });
    double brute = 0.0;
    for (double p : part) brute += p;
    EXPECT_NEAR(r.basins.basins[atom].population, brute, 5e-4);
}

TEST(Basins, EquivalentAtomsHoldEqualCharges) {
    bondpath::BasinOptions coarse;
    coarse.theta = 24;  // equivalence holds at any resolution: each basin has its own frame
    const BasinRun r = integrated(testdata::example_path("ethene.wfn"), coarse);
    ASSERT_EQ(r.basins.basins.size(), 6u);
    const auto& b = r.basins.basins;
    EXPECT_NEAR(b[0].population, b[1].population, 1e-5);
    for (int i = 3; i < 6; ++i) EXPECT_NEAR(b[2].population, b[i].population, 1e-5);
}

TEST(Basins, ABasinPastTheLimitIsReported) {
    bondpath::BasinOptions near;
    near.limit = 3.0;
    near.theta = 12;
    const BasinRun r = integrated(water, near);
    std::size_t at_limit = 0;
    for (const BasinIntegrals& b : r.basins.basins) at_limit += b.rays_at_limit;
    EXPECT_GT(at_limit, 0u);
}

// A maximum where the density has none (here: a pseudo-atom put at a bond point) has no basin:
// every sphere round it sends gradient paths to other maxima. The failure names it.
TEST(Basins, AMaximumWithoutABasinIsNamed) {
    const bondpath::LoadedMolecule l = bondpath::load_molecule(water, "");
    const wfn::OrbitalDensity density(l.w);
    bondpath::MolecularGraph g = bondpath::find_molecular_graph(density, l.mol, {});
    ASSERT_FALSE(g.bonds.empty());
    bondpath::Maximum fake;
    fake.cp = g.bonds[0].bcp;
    g.maxima.push_back(fake);
    bondpath::BasinOptions o;
    o.theta = 8;
    try {
        bondpath::integrate_basins(density, density, l.mol, g, o);
        FAIL() << "no failure";
    } catch (const bondpath::BasinFailure& e) {
        EXPECT_NE(std::string(e.what()).find("NNA1"), std::string::npos) << e.what();
    }
}

// bondpath --all --atoms: atoms.csv under its header, one row per basin whose columns are the
// integrator's; atoms.txt's sums; the summary's line.
TEST(Basins, AllWithAtomsWritesTheAtomsFiles) {
    ScratchDir dir;
    const testdata::Outcome o = testdata::run_bondpath(
        {water, "--all", "--atoms", "--atoms-theta", "24", "--output-dir", "w", "--threads", "4"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("atoms: 3 basins"), std::string::npos) << o.out;
    std::vector<std::string> atoms;
    double n = 0.0, q = 0.0;
    {
        // Closed before the next run: Windows cannot replace a file that is open.
        std::ifstream csv("w/atoms.csv");
        std::string header, line;
        std::getline(csv, header);
        EXPECT_EQ(header,
                  "atom,population,charge,lagrangian,k_kinetic,g_kinetic,energy,volume_0.001,"
                  "volume_0.002,dipole,localisation_index,shared_half");
        while (std::getline(csv, line)) {
            std::istringstream row(line);
            std::string field;
            std::vector<std::string> f;
            while (std::getline(row, field, ',')) f.push_back(field);
            ASSERT_EQ(f.size(), 12u) << line;
            atoms.push_back(f[0]);
            n += std::stod(f[1]);
            q += std::stod(f[2]);
            EXPECT_FALSE(f[6].empty()) << "the .wfn states E";
            // N(A) = lambda(A) + delta(A)/2, the localised and the shared electrons: exact where
            // the overlap matrices sum to 1, here within this coarse grid's error of that sum.
            EXPECT_NEAR(std::stod(f[10]) + std::stod(f[11]), std::stod(f[1]), 3e-4);
        }
    }
    EXPECT_EQ(atoms, (std::vector<std::string>{"O1", "H2", "H3"}));
    EXPECT_NEAR(n, 10.0, 1e-3);
    EXPECT_NEAR(q, 0.0, 1e-3);
    EXPECT_TRUE(std::filesystem::exists("w/delocalisation.csv"));
    EXPECT_TRUE(std::filesystem::exists("w/atomic_overlaps.txt"));
    EXPECT_TRUE(std::filesystem::exists("w/atoms.txt"));
    // The atoms' files are the run's own: a second run replaces them, and one without --atoms
    // leaves none of an earlier one's behind.
    ASSERT_EQ(testdata::run_bondpath({water, "--all", "--atoms", "--atoms-theta", "16",
                                      "--output-dir", "w", "--threads", "4"})
                  .status,
              0);
    ASSERT_EQ(testdata::run_bondpath({water, "--all", "--output-dir", "w"}).status, 0);
    for (const char* f : {"atoms.csv", "atoms.txt", "delocalisation.csv", "atomic_overlaps.txt"})
        EXPECT_FALSE(std::filesystem::exists(std::string("w/") + f)) << f;
    // Without --all, --atoms is a usage error.
    EXPECT_EQ(testdata::run_bondpath({water, "O1", "H2", "--atoms"}).status, 2);
}

// Every basin of other programs' files (Gaussian's checkpoints, ghost atoms, Turbomole's
// Molden, an ECP with its model core, a restricted open shell, h functions), at a coarse grid
// that keeps the test short: the basins complete and sum to the electrons (model cores
// included) within that grid's error, and the open shell's spin populations to 2S. LiH+ is
// left out: its diffuse hydrogen takes a minute even at this grid.
TEST(Basins, EveryBasinOfTheOtherProgramsFiles) {
    const struct {
        const char* file;
        double spin;  // N_alpha - N_beta; NaN for a closed shell
    } cases[] = {
        {"water_sto3g_hf_g03.fchk", NAN},      {"water_ccpvdz_pure_hf_g03.fchk", NAN},
        {"water_dimer_ghost.fchk", NAN},       {"nh3_turbomole.molden", NAN},
        {"monosilicic_acid_hf_lan.fchk", NAN}, {"ch3_rohf_sto3g_g03.fchk", 1.0},
        {"he_spdfgh_orbital.wfn", NAN},
    };
    for (const auto& c : cases) {
        const std::string path = testdata::other_program_file(c.file);
        if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
        SCOPED_TRACE(c.file);
        const bondpath::LoadedMolecule l = bondpath::load_molecule(path, "");
        const wfn::OrbitalDensity density(l.w);
        const bondpath::MolecularGraph g = bondpath::find_molecular_graph(density, l.mol, {});
        const bondpath::SpinDensity spin = bondpath::spin_density_of(l.w);
        bondpath::BasinOptions o;
        o.theta = 24;
        const Basins b = bondpath::integrate_basins(density, density, l.mol, g, o,
                                                    spin.density ? &*spin.density : nullptr);
        ASSERT_EQ(b.basins.size(), g.maxima.size());
        double n = 0.0, s = 0.0;
        for (const BasinIntegrals& a : b.basins) {
            EXPECT_GT(a.population, 0.0);
            EXPECT_EQ(a.rays_at_limit, 0u);
            n += a.population;
            s += a.spin_population;
        }
        double electrons = -l.w.net_charge.value_or(0.0);
        for (const wfn::Nucleus& nu : l.w.nuclei) electrons += nu.atomic_number;
        EXPECT_NEAR(n, electrons, 5e-3);
        EXPECT_EQ(b.spin, !std::isnan(c.spin));
        if (!std::isnan(c.spin)) {
            EXPECT_NEAR(s, c.spin, 5e-3);
        }
    }
}

}  // namespace
