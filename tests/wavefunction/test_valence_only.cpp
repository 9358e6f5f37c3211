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
std::string nwchem_path(const std::string& file) { return std::string(NWCHEM_DIR) + "/" + file; }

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

// Iodomethane, RHF/def2-SVP with the def2 ECP on iodine (28 core electrons), one calculation
// as Psi4 1.3.2 and NWChem 7.0.2 write it. Psi4's checkpoint and Molden file and NWChem's
// Molden file give the ECP's charge, 25, where iodine's atomic number belongs (manganese's);
// NWChem's .wfn gives CHARGE = 53.0 and no core, so the count falls short by 28. Every one is
// iodine with 28 core electrons put back (62 electrons), a C1-I2 bond, nuclear maxima only
// and the sum 1; each reading says what it did.
TEST(ValenceOnly, AnEcpAtomIsReadAsItsElementFromEveryFile) {
    struct Case {
        std::string path;
        bool told;        // the element was told from the file's other clues
        bool undeclared;  // the count fell short by the core (the .wfn keeps Z, drops the core)
        const char* reason;
    } cases[] = {
        {psi4_path("ch3i-def2svp.fchk"), true, false,
         "atom 2 is read as I with an ECP of 28 core electrons: its atomic number and nuclear "
         "charge are both written as 25, but its density at the nucleus has no core electrons; "
         "of the elements whose ECP leaves a charge of 25 (Br, I, Lu and At), I's covalent "
         "radius fits its bond to C1 (2.140 Angstrom) best"},
        {psi4_path("ch3i-def2svp.molden"), true, false,
         "atom 2 is I by its symbol, with an ECP of 28 core electrons: its atomic number is "
         "written as 25, the ECP's charge, and its density at the nucleus has no core electrons"},
        {nwchem_path("ch3i-def2svp.molden"), true, false,
         "atom 2 is I by its symbol, with an ECP of 28 core electrons"},
        {nwchem_path("ch3i-def2svp.wfn"), false, true, ""},
    };
    std::vector<double> rho;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Graph got = valence_graph_of(c.path);
        const wfn::Wavefunction& w = got.loaded.w;
        EXPECT_EQ(w.nuclei[1].atomic_number, 53);
        EXPECT_EQ(w.nuclei[1].symbol, "I");
        EXPECT_EQ(got.loaded.mol.atoms[1].label, "I2");
        EXPECT_EQ(w.cores_added, "I2 (28 electrons)");
        EXPECT_EQ(w.cores_undeclared, c.undeclared);
        const wfn::CheckResult check = wfn::measure_orbitals(w);
        EXPECT_NEAR(check.electrons, 62.0, 1e-6);
        EXPECT_NEAR(check.nuclear_charge, 62.0, 1e-12);
        EXPECT_NE(w.conventions.find(c.reason), std::string::npos) << w.conventions;
        EXPECT_EQ(bondpath::density_notes(w),
                  std::string(c.told ? "I2 read as I (the file writes its ECP charge, 25, as its "
                                       "atomic number), core added at I2 (28 electrons)"
                                     : "valence-only file, core added at I2 (28 electrons)"));
        expect_sound_graph(got, 4, 0);
        for (const bondpath::Bond& b : got.g.bonds)
            if (b.a == 0 && b.b == 1) rho.push_back(b.bcp.property.rho);
        EXPECT_EQ(rho.size(), static_cast<std::size_t>(&c - cases + 1)) << "no C1-I2 bond";
    }
    // One calculation, stopped at different points: Psi4 at a density change of 1e-10, NWChem
    // at an orbital gradient of 1e-8 (energies 1.8e-9 hartree apart), which leaves NWChem's
    // density off by some 1e-8 (the two programs' files differ by 3e-8 at the bcp, 2.5e-7 of
    // it; Psi4's two files by 1e-10). 1e-6 of rho allows for that; a core on the wrong atom, or
    // none, or a graph without the bond is off by far more.
    for (double r : rho) EXPECT_NEAR(r, rho.front(), 1e-6 * rho.front());
}

// The report's header and the summary line say what was read, and so does bonds.txt.
TEST(ValenceOnly, TheReportAndTheSummarySayAnEcpAtomWasReadAsItsElement) {
    ScratchDir dir;
    const testdata::Outcome one =
        testdata::run_bondpath({psi4_path("ch3i-def2svp.fchk"), "C1", "I2"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_NE(one.out.find("SCF density, I2 read as I (the file writes its ECP charge, 25, as its "
                           "atomic number), core added at I2 (28 electrons); "),
              std::string::npos)
        << one.out;
    const std::string report = testdata::written_text("qx_pro.out");
    EXPECT_NE(report.find("\n Element    : I2 read as I (the file writes its ECP charge, 25, as "
                          "its atomic number); the reasons are on the \"Read as\" line\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("\n Core added : I2 (28 electrons): the file's density lacks these "
                          "cores (effective core potentials)"),
              std::string::npos);
    const testdata::Outcome all =
        testdata::run_bondpath({nwchem_path("ch3i-def2svp.molden"), "--all", "--output-dir", "g"});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_NE(all.out.find("bondpath: density: I2 read as I (the file writes its ECP charge, 25, "
                           "as its atomic number), core added at I2 (28 electrons)\n"),
              std::string::npos)
        << all.out;
    const std::string bonds = testdata::written_text("g/bonds.txt");
    EXPECT_NE(bonds.find("\n Density: I2 read as I (the file writes its ECP charge, 25, as its "
                         "atomic number), core added at I2 (28 electrons)\n"),
              std::string::npos);
    EXPECT_NE(bonds.find("\n C1-I2 "), std::string::npos);
}

// Clues that no ECP reconciles. A symbol that names a lighter element than a hollow nucleus's
// number, or a heavier one that no ECP core takes to that number, cannot be told: refused.
// A symbol that disagrees with an all-electron nucleus (water's oxygen named C, or S) is a
// label: the atomic number, which the core electrons at the nucleus confirm, is kept and the
// choice said. A checkpoint whose hollow atom has a charge that no ECP leaves is refused.
TEST(ValenceOnly, CluesThatNoEcpExplainsAreRefusedOrTheChoiceSaid) {
    const std::string psi4_molden = testdata::file_text(psi4_path("ch3i-def2svp.molden"));
    const std::string water =
        testdata::file_text(std::string(SAME_CALCULATION_DIR) + "/water-631gs-cart.psi4.molden");
    std::string fchk = testdata::file_text(psi4_path("ch3i-def2svp.fchk"));
    fchk = edited(fchk, "           6          25", "           6          27");
    fchk = edited(fchk, "2.50000000e+01", "2.70000000e+01");
    fchk = edited(fchk, "Charge                                     I                0",
                  "Charge                                     I                2");
    struct Case {
        const char* what;
        std::string text, name;
        std::string refusal;  // the start of the message; empty: read
        std::string told;     // what the reading says
    } cases[] = {
        {"iodine named C", edited(psi4_molden, "I    2   25", "C    2   25"), "c.molden",
         "c.molden: atom 2 is named C (atomic number 6) but written with atomic number 25, and "
         "its density at the nucleus has no core electrons: no effective core potential of C "
         "leaves a charge of 25, so which element it is cannot be told",
         ""},
        {"iodine named Xe", edited(psi4_molden, "I    2   25", "Xe   2   25"), "xe.molden",
         "xe.molden: atom 2 is named Xe (atomic number 54) but written with atomic number 25", ""},
        {"oxygen named C", edited(water, "\nO    1    8 ", "\nC    1    8 "), "wc.molden", "",
         "O1 read as O by its atomic number, not as its symbol C says"},
        {"oxygen named S", edited(water, "\nO    1    8 ", "\nS    1    8 "), "ws.molden", "",
         "O1 read as O by its atomic number, not as its symbol S says"},
        {"a hollow atom of charge 27", fchk, "q.fchk",
         "q.fchk: atom 2 is written with atomic number 27 and as much nuclear charge, but its "
         "density at the nucleus has no core electrons, and no effective core potential leaves "
         "a charge of 27: which element it is cannot be told",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            const wfn::Wavefunction w = wfn::read_wavefunction(c.text, c.name);
            EXPECT_TRUE(c.refusal.empty());
            EXPECT_EQ(w.elements_told, c.told);
            EXPECT_EQ(w.nuclei[0].atomic_number, 8);
            EXPECT_NE(w.conventions.find("atom 1's symbol names"), std::string::npos);
        } catch (const wfn::FormatError& e) {
            EXPECT_FALSE(c.refusal.empty()) << e.what();
            EXPECT_EQ(std::string(e.what()).substr(0, c.refusal.size()), c.refusal);
        }
    }
}

// The Gaussian way of an ECP (atomic number 14, nuclear charge 4: monosilicic acid, LANL2DZ)
// needs no telling: silicon stays silicon and gets its 10 core electrons.
TEST(ValenceOnly, AGaussianEcpKeepsItsElement) {
    const std::string path = testdata::other_program_file("monosilicic_acid_hf_lan.fchk");
    if (!fs::exists(path)) GTEST_SKIP() << "no " << path;
    const Graph got = valence_graph_of(path);
    EXPECT_EQ(got.loaded.w.nuclei[0].atomic_number, 14);
    EXPECT_EQ(got.loaded.w.elements_told, "");
    EXPECT_EQ(got.loaded.w.cores_added, "Si1 (10 electrons)");
    EXPECT_EQ(bondpath::density_notes(got.loaded.w), "core added at Si1 (10 electrons)");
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
