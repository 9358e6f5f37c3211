// Valence-only densities that do not say so: xtb's Molden files (tight binding keeps no core
// electrons) get model cores and then a molecular graph of nuclear maxima only, the bonds a
// chemist draws and a Poincare-Hopf sum of 1; an ECP file without [Pseudo] gets the cores of
// the atoms that lack them and no others; a count that fits no reading is refused with its
// numbers, and a charge the file does not state is said.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bondpath/cli/all_bonds.hpp"
#include "bondpath/report/graph_files.hpp"
#include "bondpath/report/report_header.hpp"
#include "bondpath/topology/graph.hpp"
#include "example_files.hpp"
#include "tests/scratch_dir.hpp"
#include "wavefunction/check/self_check.hpp"
#include "wavefunction/density/core_density.hpp"
#include "wavefunction/formats/read.hpp"

namespace {

namespace fs = std::filesystem;

std::string xtb_path(const std::string& file) { return std::string(XTB_DIR) + "/" + file; }
std::string psi4_path(const std::string& file) { return std::string(PSI4_DIR) + "/" + file; }

// `text` with the first `from` replaced by `to` (which must be there).
std::string edited(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The molecular graph of a file as bondpath --all reads it (model cores added).
struct Graph {
    bondpath::LoadedMolecule loaded;
    bondpath::MolecularGraph g;
};
Graph valence_graph_of(const std::string& path) {
    Graph out{bondpath::load_molecule(path, ""), {}};
    const wfn::OrbitalDensity field(out.loaded.w);
    out.g = bondpath::find_molecular_graph(field, out.loaded.mol, {});
    return out;
}

// Nuclear maxima only, every one of them, `bonds` bonds, `rings` ring points, the sum 1.
void expect_sound_graph(const Graph& got, std::size_t bonds, std::size_t rings) {
    EXPECT_EQ(got.g.maxima.size(), got.loaded.mol.atoms.size());
    EXPECT_EQ(got.g.non_nuclear_maxima(), 0u);
    EXPECT_EQ(got.g.bonds.size(), bonds);
    EXPECT_TRUE(got.g.other_bond_points.empty());
    EXPECT_EQ(got.g.rings.size(), rings);
    EXPECT_EQ(got.g.poincare_hopf_sum(), 1);
}

// Without the cores, every carbon of these files is hollow: its gradient paths end at
// non-nuclear maxima 0.6 bohr off the nucleus.
TEST(ValenceOnly, XtbFilesGiveNuclearMaximaAndTheBondsAChemistDraws) {
    struct Case {
        const char* file;
        std::size_t bonds, rings;
        const char* cores;
    } cases[] = {
        {"ethene.xtb.molden", 5, 0, "C1, C2 (2 electrons each)"},
        {"benzene.xtb.molden", 12, 1, "C1-C6 (2 electrons each)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Graph got = valence_graph_of(xtb_path(c.file));
        EXPECT_TRUE(got.loaded.w.cores_undeclared);
        EXPECT_EQ(got.loaded.w.cores_added, c.cores);
        EXPECT_FALSE(got.loaded.w.implied_charge);
        expect_sound_graph(got, c.bonds, c.rings);
    }
}

// Fifty atoms: the Molden file (400 kB) is made here by xtb from the committed geometry.
TEST(ValenceOnly, AnXtbFileOfFiftyAtomsGivesItsChainOfFortyNineBonds) {
    if (std::system("xtb --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xtb";
    ScratchDir dir;
    const std::string xyz = testdata::file_text(xtb_path("hexadecane.xyz"));
    dir.write("hexadecane.xyz", xyz);
    ASSERT_EQ(std::system("OMP_NUM_THREADS=1 xtb hexadecane.xyz --molden >xtb.log 2>&1"), 0);
    const Graph got = valence_graph_of((dir.path() / "molden.input").string());
    EXPECT_EQ(got.loaded.w.cores_added, "C1-C16 (2 electrons each)");
    expect_sound_graph(got, 49, 0);
}

// Iodomethane with the def2 ECP on iodine (28 core electrons), its atomic number put back
// and no [Pseudo]: the carbon keeps its 1s density at the nucleus, so only iodine lacks a
// core, and only the small core (1s to 3d) makes up the 28 missing electrons.
TEST(ValenceOnly, AnEcpFileWithoutPseudoGetsTheCoresOfTheAtomsThatLackThem) {
    const std::string text =
        edited(testdata::file_text(psi4_path("ch3i-def2svp.molden")), "I    2   25", "I    2   53");
    const wfn::Wavefunction read = wfn::read_wavefunction(text, "ch3i.molden");
    EXPECT_TRUE(read.cores_undeclared);
    EXPECT_EQ(read.nuclei[0].charge, 6.0);
    EXPECT_EQ(read.nuclei[1].charge, 25.0);
    wfn::Wavefunction w = read;
    wfn::add_core_densities(w);
    EXPECT_EQ(w.cores_added, "I2 (28 electrons)");
    const wfn::CheckResult check = wfn::measure_orbitals(w);
    EXPECT_NEAR(check.electrons, 62.0, 1e-6);
    EXPECT_NEAR(check.nuclear_charge, 62.0, 1e-12);
}

// The count alone does not make a file valence-only: the density at the nuclei must lack
// the cores too. Ethene (NWChem, all-electron) with orbitals emptied is a cation, even where
// its charge equals the two carbons' cores; xtb's ethene one electron short fits no reading.
TEST(ValenceOnly, TheDensityAtTheNucleiAndTheCountDecideTogether) {
    const std::string ethene = testdata::file_text(testdata::example_path("ethene.wfn"));
    const std::string xtb = testdata::file_text(xtb_path("ethene.xtb.molden"));
    // The two highest occupied orbitals, pi and sigma.
    const auto emptied = [](std::string text, int orbital) {
        const std::string head = "MO  " + std::to_string(orbital) + "                     OCC NO =";
        return edited(std::move(text), head + "   2.00000000", head + "   0.00000000");
    };
    struct Case {
        const char* what;
        std::string text, name;
        int implied;          // the charge the file implies (0: none said)
        std::string refusal;  // part of the message of a refused file
    } cases[] = {
        {"one orbital emptied", emptied(ethene, 8), "e.wfn", 2, ""},
        {"two orbitals emptied", emptied(emptied(ethene, 8), 7), "e.wfn", 4, ""},
        {"xtb, one electron short", edited(xtb, "Occup=     2.00000000", "Occup=     1.00000000"),
         "x.molden", 0,
         "x.molden: the orbitals hold 11 electrons, but the nuclear charges (16) call for 16 in "
         "a neutral molecule; the density at the nuclei of C1, C2 is that of atoms without "
         "core electrons, but their cores hold 4 electrons, not the 5 that are missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            const wfn::Wavefunction w = wfn::read_wavefunction(c.text, c.name);
            EXPECT_TRUE(c.refusal.empty());
            EXPECT_FALSE(w.cores_undeclared);
            ASSERT_TRUE(w.implied_charge);
            EXPECT_EQ(*w.implied_charge, c.implied);
            EXPECT_EQ(bondpath::density_notes(w), "implied charge +" + std::to_string(c.implied));
        } catch (const wfn::FormatError& e) {
            EXPECT_FALSE(c.refusal.empty()) << e.what();
            EXPECT_EQ(std::string(e.what()).substr(0, c.refusal.size()), c.refusal);
        }
    }
}

// The summary line, the report and bonds.txt all say that the cores were added.
TEST(ValenceOnly, TheSummaryTheReportAndBondsTxtSaySo) {
    ScratchDir dir;
    const std::string path = xtb_path("ethene.xtb.molden");
    const testdata::Outcome one = testdata::run_bondpath({path, "C1", "C2"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_NE(one.out.find("SCF density, valence-only file, core added at C1, C2 (2 electrons "
                           "each); "),
              std::string::npos)
        << one.out;
    const std::string report = testdata::file_text("qx_pro.out");
    EXPECT_NE(report.find(" Core added : C1, C2 (2 electrons each): the file's density is "
                          "valence-only though the file does not say so"),
              std::string::npos);
    const testdata::Outcome all = testdata::run_bondpath({path, "--all", "--output-dir", "g"});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_NE(all.out.find("bondpath: density: valence-only file, core added at C1, C2"),
              std::string::npos)
        << all.out;
    EXPECT_NE(testdata::written_text("g/bonds.txt")
                  .find("\n Density: valence-only file, core added at C1, C2 (2 electrons "
                        "each)\n"),
              std::string::npos);
}

// The cores against other programs' own counts: the valence electrons xtb 6.5.1 gives each
// element (its "# electrons" less the hydrogens' and chlorines'), and the core electrons of
// the def2 ECPs (Psi4's def2-svp.gbs: ECP28 Ag and I, ECP46 Cs, ECP60 Au).
TEST(ValenceOnly, CoreSizesAgreeWithXtbAndTheDef2Ecps) {
    struct Case {
        int z;
        int valence_core, small_core;  // 0: not given by those programs
    } cases[] = {
        {6, 2, 0},    {14, 10, 0},  {29, 18, 0}, {30, 28, 0}, {31, 28, 0},  {35, 28, 0},
        {47, 36, 28}, {53, 46, 28}, {54, 46, 0}, {55, 0, 46}, {79, 68, 60}, {80, 78, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        const wfn::CoreSizes got = wfn::core_sizes(c.z);
        if (c.valence_core != 0) {
            EXPECT_EQ(got.valence, c.valence_core);
        }
        if (c.small_core != 0) {
            EXPECT_EQ(got.small, c.small_core);
        }
    }
}

}  // namespace
