// Conformance over real files that other programs wrote (../shared/other-programs/, next to
// the repository; a test skips, naming the file, where one is absent): one sweep, a table of
// the files, reads each with its writer's conventions, checks its orbitals and electron count,
// the engine against a plain sum and its bond critical point and bond paths; then what single
// files show (spin sets, model cores, ghost atoms, minimal bases).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bondpath/cli/program.hpp"
#include "bondpath/topology/critical_point.hpp"
#include "bondpath/topology/graph.hpp"
#include "example_files.hpp"
#include "primitive_sums.hpp"
#include "tests/scratch_dir.hpp"
#include "wavefunction/check/self_check.hpp"
#include "wavefunction/density/core_density.hpp"
#include "wavefunction/density/density.hpp"
#include "wavefunction/formats/read.hpp"

namespace {

namespace fs = std::filesystem;
using testdata::other_program_file;

struct Case {
    const char* file;
    std::size_t atoms;
    double electrons;
    // The reader's notes on the file: the writer and its conventions where the file leaves
    // them to be found out, the kind of checkpoint and density.
    const char* conventions;
    const char* atom1;  // the bond to trace; nullptr: a file with one atom
    const char* atom2;
    double rho_min, rho_max;  // e/bohr^3 at the bcp
    // The atom of the bond (1 or 2) that its bcp lies nearer, the less electronegative one;
    // 0 where the file's bond is not judged so.
    int nearer;
    // The same calculation's density by Psi4 at points of its own (tests/wavefunction/fchk/),
    // "" where there is none.
    const char* psi4_density;
};

// The bcp densities are bracketed by what such bonds have at these levels. The geometries are
// the files' own: the three ammonia files share one with a short N-H bond (0.80 Angstrom),
// so they must agree with each other; the two water files have short (0.86 Angstrom) and
// long (1.2 Angstrom) O-H bonds; monosilicic acid gets its silicon's 10 core electrons back
// as a model core when bondpath reads it, and its Si-O bond the small density and positive
// Laplacian of a polar bond; CuH's proton sits 0.62 Angstrom from the copper, inside
// its core density, and has no maximum of its own, so there is no bcp (rho_max 0). A file
// stands once for each bond traced in it.
const Case cases[] = {
    {"h2o_sto3g.wfn", 3, 10, "", "O1", "H2", 0.30, 0.40, 2, ""},
    {"he_spdfgh_orbital.wfn", 1, 2, "g functions in Gaussian's .wfn order (xxxx yyyy zzzz ...)",
     nullptr, nullptr, 0, 0, 0, ""},
    {"lih_cation_uhf.wfn", 2, 3, "", "Li1", "H2", 0.01, 0.05, 0, ""},
    {"lih_cation_uhf.wfx", 2, 3, "", "Li1", "H2", 0.01, 0.05, 0, ""},
    {"lih_cation_cisd.wfn", 2, 3, "", "Li1", "H2", 0.01, 0.05, 0, ""},
    {"nh3_orca.molden", 4, 10,
     "ORCA (title 'Molden file created by orca_2mkl for Bas'): primitive norms in the "
     "coefficients",
     "N1", "H2", 0.5773, 0.5775, 2, ""},
    {"nh3_turbomole.molden", 4, 10,
     "Turbomole (coordinates without a digit before the point): normalised primitives, "
     "Cartesian components each normalised times sqrt((2l-1)!!)",
     "N1", "H2", 0.5773, 0.5775, 2, ""},
    {"nh3_molpro2012.molden", 4, 10,
     "Molpro ([Molpro variables]): normalised primitives, Cartesian components each normalised",
     "N1", "H2", 0.5773, 0.5775, 2, ""},
    {"psi4_cuh_cc_pvqz_pure.molden", 2, 30, "Psi4 ('[Atoms] (AU)'): normalised primitives", "Cu1",
     "H2", 0, 0, 0, ""},
    {"water_sto3g_hf_g03.fchk", 3, 10, "formatted checkpoint; restricted", "O1", "H2", 0.25, 0.40,
     2, "water_sto3g_hf_g03.psi4.rho"},
    {"water_ccpvdz_pure_hf_g03.fchk", 3, 10, "formatted checkpoint; restricted", "O1", "H2", 0.44,
     0.50, 2, "water_ccpvdz_pure_hf_g03.psi4.rho"},
    {"water_hf_sto3g_qchem5.2.fchk", 3, 10, "formatted checkpoint written by Q-Chem; restricted",
     "O1", "H2", 0.18, 0.24, 2, ""},
    {"nitrogen-mp2.fchk", 1, 7,
     "formatted checkpoint; unrestricted; natural orbitals of the MP2 density", nullptr, nullptr, 0,
     0, 0, ""},
    {"monosilicic_acid_hf_lan.fchk", 9, 40,
     "formatted checkpoint; ECP on Si1: the density there is valence-only; restricted", "Si1", "O2",
     0.08, 0.14, 1, ""},
    {"monosilicic_acid_hf_lan.fchk", 9, 40,
     "formatted checkpoint; ECP on Si1: the density there is valence-only; restricted", "O2", "H6",
     0.30, 0.40, 2, ""},
    {"ch3_rohf_sto3g_g03.fchk", 4, 9,
     "formatted checkpoint; restricted open shell; 'Total SCF Density' not used: it holds the "
     "alpha density alone, as Gaussian 03 writes it for a restricted open shell",
     "C1", "H2", 0.24, 0.29, 0, ""},
    {"water_dimer_ghost.fchk", 6, 10,
     "formatted checkpoint; ghost atoms (no nucleus): H4 O5 H6; restricted", "O2", "H1", 0.25, 0.40,
     2, ""},
};

// The 0-based index of an atom named as the report names it ("O2": 1).
std::size_t index_of(const char* label) {
    std::size_t k = 0;
    while (label[k] != '\0' && !(label[k] >= '0' && label[k] <= '9')) ++k;
    return static_cast<std::size_t>(std::stoi(label + k) - 1);
}

// The largest departure of the occupied orbitals' overlaps from the unit matrix, by the
// independent overlaps of primitive_sums.hpp; an alpha and a beta orbital are orthogonal by
// their spins, whatever their spatial overlap.
double orthonormality_departure(const wfn::Wavefunction& w) {
    const auto s = testdata::occupied_overlaps(w);
    std::vector<wfn::Spin> spins;
    for (const wfn::Orbital& o : w.orbitals)
        if (o.occupation > 0.0) spins.push_back(o.spin);
    double worst = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i)
        for (std::size_t j = 0; j < s.size(); ++j) {
            const bool apart = (spins[i] == wfn::Spin::alpha && spins[j] == wfn::Spin::beta) ||
                               (spins[i] == wfn::Spin::beta && spins[j] == wfn::Spin::alpha);
            if (!apart) worst = std::max(worst, std::abs(s[i][j] - (i == j ? 1.0 : 0.0)));
        }
    return worst;
}

// The one sweep over the other programs' files: each reads with the conventions of its writer,
// has orthonormal occupied orbitals (by the reader's self-check and by overlaps written apart
// from it) and the right electron count, gives the engine's density, gradient, Hessian and G
// of a plain sum over primitives and, where Psi4 ran the same calculation, Psi4's density;
// and gives its bond critical point (nearer the less electronegative atom) and both bond
// paths, or, where the file has no bond, a message.
TEST(OtherPrograms, EveryFileReadsChecksAndGivesItsBond) {
    for (const Case& c : cases)
        if (!fs::exists(other_program_file(c.file)))
            GTEST_SKIP() << "no " << other_program_file(c.file);
    const ScratchDir scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = other_program_file(c.file);
        wfn::Wavefunction w;
        try {
            w = wfn::read_wavefunction_file(path);
        } catch (const wfn::FormatError& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        EXPECT_EQ(w.nuclei.size(), c.atoms);
        EXPECT_EQ(w.conventions, c.conventions);
        const wfn::CheckResult check = wfn::measure_orbitals(w);
        EXPECT_NEAR(check.electrons, c.electrons, 1e-6);
        EXPECT_LE(check.orthonormality_error, wfn::orthonormality_tolerance);
        EXPECT_LT(orthonormality_departure(w), 1e-6);
        testdata::expect_engine_matches_plain_sum(w);
        if (*c.psi4_density)
            testdata::expect_density(
                w, testdata::density_points(std::string(FCHK_DIR) + "/" + c.psi4_density), 1e-6);

        std::ostringstream out, err;
        const std::string report = scratch.file("qx_pro.out");
        if (c.atom1 == nullptr) {
            const int status =
                bondpath::run_bondpath({path, "1", "1", "--output", report}, out, err);
            EXPECT_EQ(status, 2);  // a usage error
            EXPECT_NE(err.str().find("name the same atom"), std::string::npos) << err.str();
            continue;
        }
        const int status =
            bondpath::run_bondpath({path, c.atom1, c.atom2, "--output", report}, out, err);
        if (c.rho_max == 0.0) {
            EXPECT_EQ(status, 1);
            EXPECT_NE(err.str().find("has no maximum of its own"), std::string::npos) << err.str();
            continue;
        }
        ASSERT_EQ(status, 0) << err.str();
        const std::size_t at = out.str().find("rho = ");
        ASSERT_NE(at, std::string::npos) << out.str();
        const double rho = std::stod(out.str().substr(at + 6));
        EXPECT_GE(rho, c.rho_min) << out.str();
        EXPECT_LE(rho, c.rho_max) << out.str();
        if (c.nearer == 0) continue;
        wfn::add_core_densities(w);  // as bondpath does: valence-only atoms get their core
        const bondpath::Molecule mol = bondpath::molecule_of(w);
        const std::size_t a = index_of(c.atom1), b = index_of(c.atom2);
        const bondpath::CriticalPoint cp =
            bondpath::find_bond_critical_point(wfn::OrbitalDensity(w), mol, a, b);
        EXPECT_LT(wfn::norm(cp.property.gradient), 1e-8);
        const double to_a = wfn::distance(cp.position, mol.atoms[a].position);
        const double to_b = wfn::distance(cp.position, mol.atoms[b].position);
        EXPECT_LT(c.nearer == 1 ? to_a : to_b, c.nearer == 1 ? to_b : to_a);
    }
}

TEST(OtherPrograms, AnUnrestrictedWfnGetsItsSpinSetsFromTheOverlaps) {
    const std::string path = other_program_file("lih_cation_uhf.wfn");
    if (!fs::exists(path)) GTEST_SKIP() << "no " << path;
    const wfn::Wavefunction w = wfn::read_wavefunction_file(path);
    // Two alpha orbitals, then one beta: the file lists them in that order and says nothing.
    ASSERT_EQ(w.orbitals.size(), 3u);
    EXPECT_EQ(w.orbitals[0].spin, wfn::Spin::alpha);
    EXPECT_EQ(w.orbitals[1].spin, wfn::Spin::alpha);
    EXPECT_EQ(w.orbitals[2].spin, wfn::Spin::beta);
    // The .wfx of the same calculation says so itself.
    const wfn::Wavefunction x =
        wfn::read_wavefunction_file(other_program_file("lih_cation_uhf.wfx"));
    ASSERT_EQ(x.orbitals.size(), 3u);
    EXPECT_EQ(x.orbitals[2].spin, wfn::Spin::beta);
    EXPECT_EQ(x.net_charge, 1.0);
}

}  // namespace

// Minimal bases put a hydrogen's maximum well off its nucleus (0.15 bohr in water at STO-3G);
// the molecular graph takes it as the hydrogen's own, as the two-atom call does, and finds
// every bond.
TEST(OtherPrograms, MolecularGraphsOfMinimalBasisFilesHaveTheirHydrogens) {
    struct Case {
        const char* file;
        std::size_t bonds;
    } cases[] = {{"h2o_sto3g.wfn", 2}, {"nh3_turbomole.molden", 3}};
    for (const Case& c : cases) {
        const std::string path = other_program_file(c.file);
        if (!fs::exists(path)) GTEST_SKIP() << "no " << path;
        SCOPED_TRACE(c.file);
        const wfn::Wavefunction w = wfn::read_wavefunction_file(path);
        const wfn::OrbitalDensity field(w);
        const bondpath::MolecularGraph g =
            bondpath::find_molecular_graph(field, bondpath::molecule_of(w), {});
        EXPECT_EQ(g.bonds.size(), c.bonds);
        EXPECT_EQ(g.non_nuclear_maxima(), 0u);
        EXPECT_EQ(g.poincare_hopf_sum(), 1);
    }
}

// A valence-only density is hollow at its nucleus; the model core puts the electrons back
// (the count comes out whole and right) and makes the nucleus a maximum again.
TEST(OtherPrograms, AModelCoreMakesAValenceOnlyAtomWhole) {
    const std::string path = other_program_file("monosilicic_acid_hf_lan.fchk");
    if (!fs::exists(path)) GTEST_SKIP() << "no " << path;
    wfn::Wavefunction w = wfn::read_wavefunction_file(path);
    const wfn::Vec3 si = w.nuclei[0].position;
    const auto hollow = [&](const wfn::Wavefunction& model) {
        const wfn::OrbitalDensity field(model);
        return field.evaluate(si).rho < field.evaluate({si[0] + 0.3, si[1], si[2]}).rho;
    };
    EXPECT_TRUE(hollow(w));
    wfn::add_core_densities(w);
    EXPECT_EQ(w.cores_added, "Si1 (10 electrons)");
    EXPECT_EQ(w.nuclei[0].charge, 14.0);
    const wfn::CheckResult check = wfn::measure_orbitals(w);
    EXPECT_NEAR(check.electrons, 50.0, 1e-6);
    EXPECT_NEAR(check.nuclear_charge, 50.0, 1e-12);
    EXPECT_FALSE(hollow(w));
    const wfn::OrbitalDensity field(w);
    EXPECT_LT(wfn::norm(field.evaluate(si).gradient), 1e-6 * field.evaluate(si).rho);
}

// The water dimer's second molecule is there as basis functions alone (ghost atoms, charge 0):
// naming one of its atoms is an error that says so.
TEST(OtherPrograms, NamingAGhostAtomIsAnError) {
    const std::string path = other_program_file("water_dimer_ghost.fchk");
    if (!fs::exists(path)) GTEST_SKIP() << "no " << path;
    std::ostringstream out, err;
    EXPECT_EQ(bondpath::run_bondpath({path, "O5", "H4", "--output", "never-written.out"}, out, err),
              2);
    EXPECT_NE(err.str().find("O5 in " + path + " is a ghost atom"), std::string::npos) << err.str();
    EXPECT_FALSE(fs::exists("never-written.out"));
}

// The note of a nucleus without a maximum of the density is about nuclei: a ghost atom has
// none (the file's nuclear charge 0), so it gets no note, while CuH's proton, a nucleus inside
// the copper's core density, does.
TEST(OtherPrograms, OnlyNucleiAreNotedForWantingAMaximum) {
    struct Case {
        const char* file;
        std::vector<std::string> noted;  // the atoms of the notes, in order
    } cases[] = {{"water_dimer_ghost.fchk", {}}, {"psi4_cuh_cc_pvqz_pure.molden", {"H2"}}};
    const std::string note = "no maximum of the density is found at the nucleus of ";
    for (const Case& c : cases) {
        const std::string path = other_program_file(c.file);
        if (!fs::exists(path)) GTEST_SKIP() << "no " << path;
        SCOPED_TRACE(c.file);
        const ScratchDir scratch;
        std::ostringstream out, err;
        ASSERT_EQ(bondpath::run_bondpath({path, "--all", "--output-dir", "graph"}, out, err), 0)
            << err.str();
        // The atoms noted in a text, in order.
        const auto noted = [&note](const std::string& text) {
            std::vector<std::string> atoms;
            std::istringstream lines(text);
            for (std::string line; std::getline(lines, line);)
                if (const std::size_t at = line.find(note); at != std::string::npos)
                    atoms.push_back(
                        line.substr(at + note.size(), line.find(';') - at - note.size()));
            return atoms;
        };
        EXPECT_EQ(noted(out.str() + err.str()), c.noted) << err.str();
        EXPECT_EQ(noted(scratch.read("graph/bonds.txt")), c.noted);
    }
}
