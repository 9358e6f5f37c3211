// bondpath on real HF/6-31G* wavefunctions: the bond critical points against published
// values and against the molecules' symmetry, and the program's handling of bad input: a
// message, exit status 1 and an old report left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bondpath/cli/program.hpp"
#include "bondpath/report/report_file.hpp"
#include "bondpath/report/report_writer.hpp"
#include "bondpath/topology/critical_point.hpp"
#include "bondpath/topology/path.hpp"
#include "tests/scratch_dir.hpp"
#include "tests/wavefunction/example_files.hpp"
#include "wavefunction/density/density.hpp"

namespace {

namespace fs = std::filesystem;
using wfn::operator-;
using wfn::operator*;

struct Bcp {
    bondpath::CriticalPoint cp;
    double ellipticity;
};

Bcp bcp_of(const std::string& file, std::size_t a, std::size_t b) {
    const wfn::Wavefunction w = testdata::example(file);
    const wfn::OrbitalDensity field(w);
    const bondpath::CriticalPoint cp =
        bondpath::find_bond_critical_point(field, bondpath::molecule_of(w), a, b);
    return {cp, bondpath::ellipticity(cp.eigen.values)};
}

// Bader, Slee, Cremer and Kraka, J. Am. Chem. Soc. 105 (1983) 5061: HF/6-31G* ellipticities.
TEST(BondCriticalPoint, EllipticitiesMatchThePublishedValues) {
    struct Case {
        const char* file;
        std::size_t a, b;
        double ellipticity;
        double tolerance;
    } cases[] = {
        {"ethene.wfn", 0, 1, 0.45, 0.01},
        {"benzene.wfn", 0, 1, 0.23, 0.01},
        {"ethane.wfn", 0, 1, 0.0, 1e-4},
        {"ethene.molden", 0, 1, 0.45, 0.01},
    };
    for (const Case& c : cases) {
        const Bcp bcp = bcp_of(c.file, c.a, c.b);
        EXPECT_NEAR(bcp.ellipticity, c.ellipticity, c.tolerance) << c.file;
        EXPECT_LT(wfn::norm(bcp.cp.property.gradient), 1e-10) << c.file;
        EXPECT_LT(bcp.cp.eigen.values[1], 0.0) << c.file;
        EXPECT_GT(bcp.cp.eigen.values[2], 0.0) << c.file;
    }
}

TEST(BondCriticalPoint, BenzenesSixCarbonBondsAreEqual) {
    // The Molden file of the calculation: its coordinates (10 decimals) and coefficients
    // (12 digits) keep the D6h symmetry well below 1e-8; the .wfn's 8 decimals do not quite.
    const wfn::Wavefunction w = testdata::example("benzene.molden");
    const wfn::OrbitalDensity field(w);
    const bondpath::Molecule mol = bondpath::molecule_of(w);
    const bondpath::CriticalPoint first = bondpath::find_bond_critical_point(field, mol, 0, 1);
    for (std::size_t k = 1; k < 6; ++k) {
        const bondpath::CriticalPoint cp =
            bondpath::find_bond_critical_point(field, mol, k, (k + 1) % 6);
        EXPECT_NEAR(cp.property.rho, first.property.rho, 1e-8) << k;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(cp.eigen.values[i], first.eigen.values[i], 1e-8) << k;
        EXPECT_NEAR(bondpath::ellipticity(cp.eigen.values),
                    bondpath::ellipticity(first.eigen.values), 1e-8)
            << k;
        // Each bcp lies on its own bond, at the same distance from the ring centre.
        EXPECT_NEAR(wfn::norm(cp.position), wfn::norm(first.position), 1e-8) << k;
    }
}

TEST(BondCriticalPoint, EthenesPrincipalAxisStandsPerpendicularToTheMolecularPlane) {
    const wfn::Wavefunction w = testdata::example("ethene.wfn");
    const Bcp bcp = bcp_of("ethene.wfn", 0, 1);
    const auto& n = w.nuclei;
    wfn::Vec3 normal = wfn::cross(n[1].position - n[0].position, n[2].position - n[0].position);
    normal = (1.0 / wfn::norm(normal)) * normal;
    // Eigenvector 2 (lambda2, the softer negative curvature) is the principal axis.
    EXPECT_NEAR(std::abs(wfn::dot(bcp.cp.eigen.vectors[1], normal)), 1.0, 1e-8);
    EXPECT_NEAR(std::abs(wfn::dot(bcp.cp.eigen.vectors[0], normal)), 0.0, 1e-4);
}

using testdata::Outcome;

using testdata::run_bondpath;

TEST(BondpathProgram, WritesTheReportAndReplacesAnOldOne) {
    ScratchDir dir;
    dir.write("qx_pro.out", "old report\n");
    const Outcome r = run_bondpath(
        {testdata::example_path("ethene.wfn"), "c1", "2", "--output", dir.file("qx_pro.out")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("bondpath: C1-C2: bcp at"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ellipticity = 0.44"), std::string::npos) << r.out;
    const std::string report = testdata::file_text(dir.file("qx_pro.out"));
    EXPECT_NE(report.find(" Bond Path Analysis for C1-C2:"), std::string::npos);
    EXPECT_NE(report.find(" Quantities are in atomic units"), std::string::npos);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"qx_pro.out"});  // no temporary left
}

TEST(BondpathProgram, ScreenedAndUnscreenedDensitiesWriteTheSameReport) {
    const wfn::Wavefunction w = testdata::example("benzene.wfn");
    const bondpath::Molecule mol = bondpath::molecule_of(w);
    bondpath::ReportOptions options;
    options.first_atom = 0;
    options.second_atom = 6;  // C1-H7: the longer, asymmetric path
    const bondpath::ReportText text{{"test"}, {"test"}, "test"};
    std::string screened, full;
    const auto traced = [&](bool screening) {
        return bondpath::trace_bond(wfn::OrbitalDensity(w, screening), mol, 0, 6, options.spacing);
    };
    bondpath::write_report(
        mol, options, text, [&](std::string_view s) { screened += s; }, traced(true));
    bondpath::write_report(
        mol, options, text, [&](std::string_view s) { full += s; }, traced(false));
    EXPECT_GT(screened.size(), 10000u);
    EXPECT_TRUE(screened == full);
}

TEST(BondpathProgram, UsageErrorsHelpAndVersion) {
    const std::string wfn_file = testdata::example_path("ethene.wfn");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* text;  // expected in standard output (status 0) or standard error
    } cases[] = {
        {{}, 2, "bondpath: WAVEFUNCTION is required"},
        {{wfn_file, "C1"}, 2, "ATOM2 is required"},
        {{wfn_file, "C1", "C2", "--units", "bohr"}, 2, "--units"},
        {{wfn_file, "C1", "C2", "--step", "0"}, 2, "--step"},
        {{wfn_file, "C1", "C2", "--step", "x"}, 2, "--step"},
        {{wfn_file, "C1", "C2", "--frobnicate"}, 2, "--frobnicate"},
        {{"--help"}, 0, "Usage: bondpath"},
        {{"--version"}, 0, "bondpath "},
    };
    for (const Case& c : cases) {
        const Outcome r = run_bondpath(c.args);
        EXPECT_EQ(r.status, c.status) << c.text << "\n" << r.err;
        const std::string& where = c.status == 0 ? r.out : r.err;
        EXPECT_NE(where.find(c.text), std::string::npos) << where;
        if (c.status == 2) {
            EXPECT_NE(r.err.find("Run 'bondpath --help' for usage."), std::string::npos);
        }
    }
}

TEST(BondpathProgram, BadInputEndsWithAMessageAndLeavesTheOldReport) {
    ScratchDir dir;
    const std::string old = "an old report that must survive\n";
    const std::string good = testdata::file_text(testdata::example_path("ethene.wfn"));
    dir.write("truncated.wfn", good.substr(0, good.size() / 2));
    dir.write("unknown.dat", "this is no wavefunction\n");
    dir.write("nan.wfn",
              std::string(good).replace(good.find("3.0475249E+03"), 13, "          NaN"));
    const std::string ethene = testdata::example_path("ethene.wfn");
    struct Case {
        std::vector<std::string> args;
        std::string message;  // start of the message after "bondpath: "
        int status = 1;       // 2: atoms the file does not give, a usage error as in bondprofile
    } cases[] = {
        {{dir.file("missing.wfn"), "C1", "C2"}, dir.file("missing.wfn") + ": cannot open"},
        {{dir.file("unknown.dat"), "C1", "C2"}, dir.file("unknown.dat") + ": unknown format"},
        {{dir.file("truncated.wfn"), "C1", "C2"},
         dir.file("truncated.wfn") + ": unexpected end of file, expected coefficients of orbital"},
        {{dir.file("nan.wfn"), "C1", "C2"}, dir.file("nan.wfn") + ":17: expected EXPONENTS line"},
        {{ethene, "C1", "X9"},
         "no atom 'X9' in " + ethene +
             " (its atoms are C1 C2 H3 H4 H5 H6)\nRun 'bondpath --help' for usage.\n",
         2},
        {{ethene, "C1", "7"}, "no atom '7' in " + ethene, 2},
        {{ethene, "c1", "1"}, "ATOM1 and ATOM2 name the same atom, C1", 2},
        // Hydrogens on different carbons, then on the same one: no bond path joins them.
        {{ethene, "H3", "H6"},
         "no bond path between H3 and H6: the gradient path from their critical point toward "
         "H3 ends at C1"},
        // The search from their midpoint runs away: the molecular graph near them says.
        {{ethene, "H3", "H4"},
         "no bond path between H3 and H4: nothing lies between them: the molecular graph near "
         "the two atoms has no bond, ring or cage point there; H3 is bonded to C1, and H4 to "
         "C1"},
        // 2H-azirine with N1-C2 stretched past the point where its bcp and ring point meet:
        // the search from the midpoint does not converge, and --all finds five bonds.
        {{std::string(PSI4_DIR) + "/azirine-stretched.fchk", "N1", "C2"},
         "no bond path between N1 and C2: nothing lies between them: the molecular graph near "
         "the two atoms has no bond, ring or cage point there; N1 is bonded to C3, and C2 to "
         "C3, H4 and H5"},
        // Across the benzene ring the midpoint is the ring's own critical point.
        {{testdata::example_path("benzene.wfn"), "C1", "C4"},
         "no bond path between C1 and C4: a ring critical point (3,+1) lies between them, at "
         "(0.0000, 0.0000, 0.0000) bohr"},
        {{testdata::example_path("ethyne.wfn"), "C1", "C2"},
         "no bond path between C1 and C2: a non-nuclear maximum of the density (3,-3) lies "
         "between them, at (0.0000, 0.0000, 0.0000) bohr"},
        // The energy table's file is made before the report is touched.
        {{ethene, "C1", "C2", "--energy", dir.file("no-such-folder/energy.csv")},
         "cannot create " + dir.file("no-such-folder/energy.csv.part")},
        {{ethene, "H3", "H6", "--energy", dir.file("energy.csv")},
         "no bond path between H3 and H6"},
    };
    for (const Case& c : cases) {
        dir.write("qx_pro.out", old);
        dir.write("energy.csv", old);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--output", dir.file("qx_pro.out")});
        const Outcome r = run_bondpath(args);
        EXPECT_EQ(r.status, c.status) << c.message;
        EXPECT_EQ(r.err.substr(0, 10 + c.message.size()), "bondpath: " + c.message) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(testdata::file_text(dir.file("qx_pro.out")), old) << c.message;
        EXPECT_EQ(testdata::file_text(dir.file("energy.csv")), old) << c.message;
        for (const std::string& name : dir.names())
            EXPECT_EQ(name.find(".part"), std::string::npos) << c.message;
    }
}

}  // namespace

// The atomic writer: a finished file replaces the old one whole; a fill that throws, or a
// file that cannot be created, leaves the old one and no .part file behind.
TEST(AtomicFile, ReplacesOnlyWhenComplete) {
    const ScratchDir scratch;
    const fs::path& dir = scratch.path();
    const fs::path target = dir / "qx_pro.out";
    auto text_of = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    { std::ofstream(target, std::ios::binary) << "old"; }

    EXPECT_THROW(bondpath::write_atomically(target,
                                            [](const bondpath::ReportSink& sink) {
                                                sink("half of a new ");
                                                throw std::runtime_error("stopped");
                                            }),
                 std::runtime_error);
    EXPECT_EQ(text_of(target), "old");
    EXPECT_FALSE(fs::exists(dir / "qx_pro.out.part"));

    try {
        bondpath::write_atomically(dir / "no-folder" / "x.out",
                                   [](const bondpath::ReportSink& sink) { sink("x"); });
        ADD_FAILURE() << "no error for a file in a missing folder";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "cannot create " + (dir / "no-folder" / "x.out.part").string());
    }

    bondpath::write_atomically(target, [](const bondpath::ReportSink& sink) {
        sink("new ");
        sink("report");
    });
    EXPECT_EQ(text_of(target), "new report");
    EXPECT_FALSE(fs::exists(dir / "qx_pro.out.part"));
}
