// The molecular graph of real HF/6-31G* wavefunctions: which atoms are bonded, the ring and
// non-nuclear points, the Poincare-Hopf sum, the lengths along the paths against closed
// forms, and bondpath --all's files: rows that equal the two-atom call's report, CSV files a
// reader can parse, and the same files whatever the number of threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bondpath/cli/all_bonds.hpp"
#include "bondpath/cli/counted_field.hpp"
#include "bondpath/cli/program.hpp"
#include "bondpath/report/graph_files.hpp"
#include "bondpath/report/graph_findings.hpp"
#include "bondpath/report/report_header.hpp"
#include "bondpath/topology/graph.hpp"
#include "bondpath/topology/path_lengths.hpp"
#include "tests/scratch_dir.hpp"
#include "tests/wavefunction/example_files.hpp"
#include "wavefunction/density/density.hpp"

namespace {

namespace fs = std::filesystem;
using bondpath::Bond;
using bondpath::MolecularGraph;
using wfn::operator+;
using wfn::operator-;
using wfn::operator*;

MolecularGraph graph_of(const std::string& file, unsigned threads = 0) {
    const wfn::Wavefunction w = testdata::example(file);
    const wfn::OrbitalDensity field(w);
    bondpath::GraphOptions options;
    options.threads = threads;
    return bondpath::find_molecular_graph(field, bondpath::molecule_of(w), options);
}

std::set<std::string> bond_names(const MolecularGraph& g, const bondpath::Molecule& mol) {
    std::set<std::string> out;
    for (const Bond& b : g.bonds) out.insert(mol.atoms[b.a].label + "-" + mol.atoms[b.b].label);
    return out;
}

// The bonds a chemist draws, from the geometry alone: atoms closer than 1.3 times the sum of
// their covalent radii.
std::set<std::string> covalent_bonds(const bondpath::Molecule& mol) {
    std::set<std::string> out;
    for (std::size_t i = 0; i < mol.atoms.size(); ++i)
        for (std::size_t j = i + 1; j < mol.atoms.size(); ++j)
            if (wfn::distance(mol.atoms[i].position, mol.atoms[j].position) <
                1.3 * (mol.atoms[i].radius + mol.atoms[j].radius))
                out.insert(mol.atoms[i].label + "-" + mol.atoms[j].label);
    return out;
}

TEST(MolecularGraph, BondsRingsAndThePoincareHopfSum) {
    struct Case {
        const char* file;
        std::size_t bonds, rings, non_nuclear, other_bond_points;
        std::vector<std::string> weak;  // bonds beyond the covalent ones
    } cases[] = {
        {"ethene.wfn", 5, 0, 0, 0, {}},
        {"ethane.wfn", 7, 0, 0, 0, {}},
        {"benzene.wfn", 12, 1, 0, 0, {}},
        {"formaldehyde.wfn", 3, 0, 0, 0, {}},
        {"cyclopropane.wfn", 9, 1, 0, 0, {}},
        {"water-dimer.wfn", 5, 0, 0, 0, {"H2-O4"}},
        {"decane.wfn", 31, 0, 0, 0, {}},
        // Between the carbons of HF/6-31G* ethyne sits a maximum of its own, joined to each
        // carbon by a bond point: two bond points that join no two nuclei.
        {"ethyne.wfn", 2, 0, 1, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const wfn::Wavefunction w = testdata::example(c.file);
        const bondpath::Molecule mol = bondpath::molecule_of(w);
        const MolecularGraph g = graph_of(c.file);
        EXPECT_EQ(g.bonds.size(), c.bonds);
        EXPECT_EQ(g.rings.size(), c.rings);
        EXPECT_EQ(g.cages.size(), 0u);
        EXPECT_EQ(g.non_nuclear_maxima(), c.non_nuclear);
        EXPECT_EQ(g.other_bond_points.size(), c.other_bond_points);
        EXPECT_EQ(g.maxima.size(), mol.atoms.size() + c.non_nuclear);
        EXPECT_EQ(g.poincare_hopf_sum(), 1);
        std::set<std::string> expected = covalent_bonds(mol);
        if (c.non_nuclear > 0) expected.erase("C1-C2");
        expected.insert(c.weak.begin(), c.weak.end());
        EXPECT_EQ(bond_names(g, mol), expected);
        for (const Bond& b : g.bonds) {
            EXPECT_TRUE(b.report_problem.empty()) << b.report_problem;
            // A path is never shorter than the straight line between its nuclei.
            EXPECT_GE(b.bpl, b.gbl - 1e-9);
        }
    }
}

const Bond& bond_between(const MolecularGraph& g, std::size_t a, std::size_t b) {
    for (const Bond& bond : g.bonds)
        if (bond.a == a && bond.b == b) return bond;
    throw std::runtime_error("no such bond");
}

TEST(MolecularGraph, CyclopropanesBentBondsAndTheWaterDimersHydrogenBond) {
    const MolecularGraph ring = graph_of("cyclopropane.wfn");
    for (const Bond& b : ring.bonds) {
        const double excess = (b.bpl - b.gbl) / b.gbl;
        if (b.b < 3) {  // C-C: bent outward, with the ellipticity of a strained bond
            EXPECT_GT(excess, 3e-3);
            EXPECT_NEAR(bondpath::ellipticity(b.bcp.eigen.values), 0.49, 0.01);
        } else {  // C-H: straight
            EXPECT_LT(excess, 3e-4);
        }
    }
    // The ring point sits at the centroid of the three carbons (D3h).
    ASSERT_EQ(ring.rings.size(), 1u);
    const wfn::Wavefunction w = testdata::example("cyclopropane.wfn");
    const wfn::Vec3 centroid =
        (1.0 / 3.0) * (w.nuclei[0].position + w.nuclei[1].position + w.nuclei[2].position);
    EXPECT_LT(wfn::distance(ring.rings[0].position, centroid), 1e-4);

    const MolecularGraph dimer = graph_of("water-dimer.wfn");
    for (const Bond& b : dimer.bonds) {
        const double laplacian =
            b.bcp.eigen.values[0] + b.bcp.eigen.values[1] + b.bcp.eigen.values[2];
        if (b.a == 1 && b.b == 3) {  // H2...O4, the hydrogen bond: closed shell
            EXPECT_GT(b.bcp.property.rho, 0.01);
            EXPECT_LT(b.bcp.property.rho, 0.05);
            EXPECT_GT(laplacian, 0.0);
        } else {  // O-H: shared
            EXPECT_GT(b.bcp.property.rho, 0.3);
            EXPECT_LT(laplacian, 0.0);
        }
    }
}

// Where the ellipticity is zero all along (the C3 axis of ethane), the two offset lines are
// the path itself.
TEST(MolecularGraph, EthanesCarbonBondHasHEqualToHStarEqualToThePathLength) {
    const MolecularGraph g = graph_of("ethane.wfn");
    const Bond& cc = bond_between(g, 0, 1);
    EXPECT_NEAR(cc.h, cc.bpl, 1e-6);
    EXPECT_NEAR(cc.h_star, cc.bpl, 1e-6);
    EXPECT_NEAR(cc.bpl, cc.gbl, 1e-6);  // on the axis: straight
}

// A path on a circle of radius R about the origin from angle 0 to pi/2, with a Hessian whose
// eigenvectors are the radial (e1), axial (e2) and tangent (e3) directions and whose
// ellipticity is eps: r + eps e1 runs on the circle of radius R + eps (the path bows outward),
// r + eps e2 on a copy of the path lifted along the axis.
// The graph near two atoms, which the two-atom call asks where its search from the midpoint
// settles nothing: a bond it has is the one that search finds where it does settle; where
// there is none, it names what lies between the atoms. 2H-azirine with N1-C2 stretched past
// the meeting of its bcp and ring point: the whole graph is a chain of five bonds.
TEST(MolecularGraph, TheGraphNearTwoAtomsHasTheirBondOrSaysWhatLiesBetweenThem) {
    const wfn::Wavefunction ethene = testdata::example("ethene.wfn");
    const wfn::OrbitalDensity ethene_field(ethene);
    const bondpath::Molecule ethene_mol = bondpath::molecule_of(ethene);
    const bondpath::GraphBetween cc = bondpath::graph_between(ethene_field, ethene_mol, 0, 1, 0.05);
    ASSERT_TRUE(cc.bond);
    const bondpath::CriticalPoint alone =
        bondpath::find_bond_critical_point(ethene_field, ethene_mol, 0, 1);
    EXPECT_LT(wfn::distance(cc.bond->bcp.position, alone.position), 1e-8);
    EXPECT_GT(cc.bond->back.size(), 10u);

    const wfn::Wavefunction azirine =
        wfn::read_wavefunction_file(std::string(PSI4_DIR) + "/azirine-stretched.fchk");
    const wfn::OrbitalDensity field(azirine);
    const bondpath::Molecule mol = bondpath::molecule_of(azirine);
    const MolecularGraph whole = bondpath::find_molecular_graph(field, mol, {});
    EXPECT_EQ(bond_names(whole, mol),
              (std::set<std::string>{"N1-C3", "C2-C3", "C2-H4", "C2-H5", "C3-H6"}));
    EXPECT_EQ(whole.poincare_hopf_sum(), 1);
    const bondpath::GraphBetween nc = bondpath::graph_between(field, mol, 0, 1, 0.05);
    EXPECT_FALSE(nc.bond);
    EXPECT_EQ(nc.finding, bondpath::GraphBetween::Finding::nothing);
    EXPECT_EQ(bondpath::between_account(nc, mol, 0, 1).substr(0, 22), "nothing lies between t");

    const wfn::Wavefunction benzene = testdata::example("benzene.wfn");
    const wfn::OrbitalDensity benzene_field(benzene);
    const bondpath::Molecule benzene_mol = bondpath::molecule_of(benzene);
    const bondpath::GraphBetween across =
        bondpath::graph_between(benzene_field, benzene_mol, 0, 3, 0.05);
    EXPECT_FALSE(across.bond);
    EXPECT_EQ(across.finding, bondpath::GraphBetween::Finding::ring);
    // The ring point of benzene lies at the centroid of its six carbons.
    wfn::Vec3 centroid{};
    for (std::size_t i = 0; i < 6; ++i)
        centroid = centroid + (1.0 / 6.0) * benzene_mol.atoms[i].position;
    EXPECT_LT(wfn::distance(across.at, centroid), 1e-6);
    const std::string across_account = bondpath::between_account(across, benzene_mol, 0, 3);
    EXPECT_EQ(across_account.substr(0, 44), "a ring critical point lies between them, at ");
    // Atoms far apart with carbons between them are not searched between.
    const wfn::Wavefunction decane = testdata::example("decane.wfn");
    const bondpath::Molecule decane_mol = bondpath::molecule_of(decane);
    const bondpath::GraphBetween ends =
        bondpath::graph_between(wfn::OrbitalDensity(decane), decane_mol, 0, 9, 0.05);
    EXPECT_FALSE(ends.bond);
    EXPECT_EQ(ends.finding, bondpath::GraphBetween::Finding::beyond_reach);
    EXPECT_GT(ends.apart, ends.reach);
    const std::string ends_account = bondpath::between_account(ends, decane_mol, 0, 9);
    // Beyond the reach of van der Waals radii the search still seeds pairs that the density
    // joins; the account says which rule left these two out. The reach: 2 x 1.70 + 0.5
    // Angstrom for two carbons.
    EXPECT_EQ(ends_account,
              "they are 21.776 bohr apart, beyond 7.370 bohr (their van der Waals radii and 0.5 "
              "Angstrom), and the density does not join them: beyond that reach the molecular "
              "graph seeks a bond path only where the density at the midpoint is at least 0.0001 "
              "e/bohr^3 and no third atom stands between them (no other nucleus nearer the "
              "midpoint than they are, or, within twice that reach, a density along the line "
              "that falls to one minimum and rises again)");

    const std::string neighbours = " bohr; C1 is bonded to C2, C6 and H7, and C4 to C3, C5 and H10";
    ASSERT_GT(across_account.size(), neighbours.size());
    EXPECT_EQ(across_account.substr(across_account.size() - neighbours.size()), neighbours);
}

TEST(PathLengths, CircularPathAgainstTheClosedForm) {
    const double radius = 2.0, eps = 0.25, pi = std::acos(-1.0);
    const int n = 2001;
    std::vector<bondpath::PathPoint> path;
    for (int i = 0; i < n; ++i) {
        const double t = 0.5 * pi * i / (n - 1);
        const wfn::Vec3 radial{std::cos(t), std::sin(t), 0.0};
        const wfn::Vec3 axial{0.0, 0.0, 1.0};
        const wfn::Vec3 tangent{-std::sin(t), std::cos(t), 0.0};
        // lambda1 / lambda2 - 1 = eps.
        const double l1 = -(1.0 + eps), l2 = -1.0, l3 = 2.0;
        wfn::Mat3 h{};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                h[r][c] = l1 * radial[r] * radial[c] + l2 * axial[r] * axial[c] +
                          l3 * tangent[r] * tangent[c];
        bondpath::PathPoint p{radius * radial, 0.0, {}};
        p.property.hessian = h;
        path.push_back(p);
    }
    const std::size_t mid = n / 2;
    bondpath::SymmetricEigen at_bcp = bondpath::symmetric_eigen(path[mid].property.hessian);
    at_bcp.vectors[0] = -1.0 * at_bcp.vectors[0];  // inward: the rule must turn it outward
    // The nuclei on the path's own circle: the end stretches have zero length.
    const bondpath::PathLengths l =
        bondpath::path_lengths(path, mid, at_bcp, path.front().position, path.back().position);
    const double arc = 0.5 * pi * radius;
    EXPECT_NEAR(l.bpl, arc, 1e-6);
    EXPECT_NEAR(l.h_star, 0.5 * pi * (radius + eps), 1e-6);
    EXPECT_NEAR(l.h, arc, 1e-6);
}

using testdata::Outcome;

using testdata::run_bondpath;

using testdata::fields_of;
using testdata::lines_of;
using testdata::number;

// The value after `key` in the report's text.
double report_value(const std::string& report, const std::string& key) {
    const std::size_t at = report.find(key);
    EXPECT_NE(at, std::string::npos) << key;
    return at == std::string::npos ? 0.0 : std::strtod(report.c_str() + at + key.size(), nullptr);
}

// bondpath --all on `file`: its Poincare-Hopf line ends in `sum`, it has `bonds` bonds, it
// warns as `err` says, and the report and energy table in each bond's folder are those of the
// two-atom call of that bond.
void expect_rows_equal_two_atom_calls(const std::string& file, const std::string& sum,
                                      std::size_t bonds, const std::string& err) {
    ScratchDir dir;
    const Outcome all = run_bondpath({file, "--all", "--output-dir", dir.file("bonds")});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.err, err);
    EXPECT_NE(all.out.find("Poincare-Hopf: n - b + r - c = " + sum), std::string::npos) << all.out;
    EXPECT_EQ(all.out.find("no report folder"), std::string::npos) << all.out;
    const std::vector<std::string> rows =
        lines_of(testdata::file_text(dir.file("bonds/bonds.csv")));
    ASSERT_EQ(rows.size(), bonds + 1);
    const std::vector<std::string> header = fields_of(rows[0]);
    const auto column = [&](const char* name) { return testdata::column_of(header, name); };
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const std::vector<std::string> f = fields_of(rows[r]);
        ASSERT_EQ(f.size(), header.size()) << rows[r];
        SCOPED_TRACE(f[column("bond")]);
        EXPECT_EQ(f[column("bond")], f[column("atom1")] + "-" + f[column("atom2")]);
        const std::string own = dir.file("own-" + std::to_string(r) + ".out");
        const std::string energy = dir.file("own-" + std::to_string(r) + ".csv");
        const Outcome two = run_bondpath(
            {file, f[column("atom1")], f[column("atom2")], "--output", own, "--energy", energy});
        ASSERT_EQ(two.status, 0) << two.err;
        const std::string report = testdata::file_text(own);
        EXPECT_TRUE(testdata::file_text(dir.file("bonds/" + f[column("bond")] + "/qx_pro.out")) ==
                    report);
        EXPECT_TRUE(testdata::file_text(dir.file("bonds/" + f[column("bond")] + "/energy.csv")) ==
                    testdata::file_text(energy));
        // The summary line prints H with 6 decimals and |V|/G with 4.
        EXPECT_NEAR(number(f[column("h_energy")]), report_value(two.out, " H ="), 5e-7);
        EXPECT_NEAR(number(f[column("abs_v_over_g")]), report_value(two.out, "|V|/G ="), 5e-5);
        EXPECT_NEAR(number(f[column("h_energy")]),
                    number(f[column("g_kinetic")]) + number(f[column("v_potential")]), 1e-9);
        // The report prints rho with 10 significant digits and the ellipticity with 6 decimals.
        const double rho = report_value(report, "rho(bcp) =");
        EXPECT_NEAR(number(f[column("rho")]), rho, 1e-9 * rho);
        EXPECT_NEAR(number(f[column("ellipticity")]), report_value(report, "ellipticity ="), 5e-7);
        const double lap = number(f[column("laplacian")]);
        EXPECT_NEAR(number(f[column("lambda1")]) + number(f[column("lambda2")]) +
                        number(f[column("lambda3")]),
                    lap, 1e-9 * std::abs(lap));
        // The bcp row of the report: "    1  (3,-1)  bcp  A-B   x y z".
        std::istringstream row(report.substr(report.find(" (3,-1)  bcp  ")));
        std::string kind, bcp, bond;
        double x, y, z;
        row >> kind >> bcp >> bond >> x >> y >> z;
        EXPECT_NEAR(number(f[column("x")]), x, 5e-7);
        EXPECT_NEAR(number(f[column("y")]), y, 5e-7);
        EXPECT_NEAR(number(f[column("z")]), z, 5e-7);
        const double gbl = number(f[column("gbl_bohr")]);
        EXPECT_NEAR(number(f[column("gbl_angstrom")]), gbl * 0.529177249, 1e-8);
        EXPECT_NEAR(number(f[column("bpl_excess")]), (number(f[column("bpl_bohr")]) - gbl) / gbl,
                    1e-6);
    }
}

// Ethylene glycol with O-C-C-O frozen at 40 degrees: the O1-O4 bcp lies 0.35 bohr from the
// ring point, and the search from the midpoint of O1 and O4 lands on the ring point; the
// two-atom call takes the graph's bcp, and --all writes that bond's folder.
TEST(AllBonds, EveryRowAndReportEqualsTheTwoAtomCall) {
    const struct {
        std::string file;
        const char* sum;
        std::size_t bonds;
        std::string err;
    } cases[] = {
        {testdata::example_path("water-dimer.wfn"), "6 - 5 + 0 - 0 = 1", 5, ""},
        // The O1-O4 path of the hydrogen bond crosses a stretch where lambda2 >= 0.
        {std::string(GRAPH_FILES_DIR) + "/psi4/ethylene-glycol-40.fchk", "10 - 10 + 1 - 0 = 1", 10,
         "bondpath: WARNING: lambda2 >= 0 along part of the bond path of O1-O4 (8 of 104 points): "
         "the ellipticity has no meaning there (profile.csv leaves it empty), and H* and H of "
         "this bond are undefined (bonds.txt says so, bonds.csv leaves them empty)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        expect_rows_equal_two_atom_calls(c.file, c.sum, c.bonds, c.err);
    }
}

TEST(AllBonds, TheTwoAtomCallTakesTheGraphsBondWhereItsSearchFindsARingPoint) {
    ScratchDir dir;
    const std::string file = std::string(GRAPH_FILES_DIR) + "/psi4/ethylene-glycol-40.fchk";
    const Outcome two = run_bondpath({file, "O1", "O4", "--output", dir.file("q.out")});
    ASSERT_EQ(two.status, 0) << two.err;
    EXPECT_NE(two.out.find("bondpath: note: the search from the midpoint of O1 and O4 finds no "
                           "bond path (no bond path between O1 and O4: a ring critical point "
                           "(3,+1) lies between them, at "),
              std::string::npos)
        << two.out;
    // The graph's bcp: a (3,-1) point beside the ring point, with nearly its density.
    const wfn::Wavefunction w = wfn::read_wavefunction_file(file);
    const wfn::OrbitalDensity field(w);
    const bondpath::Molecule mol = bondpath::molecule_of(w);
    const MolecularGraph g = bondpath::find_molecular_graph(field, mol, {});
    const auto oo = std::find_if(g.bonds.begin(), g.bonds.end(),
                                 [](const Bond& b) { return b.a == 0 && b.b == 3; });
    ASSERT_NE(oo, g.bonds.end());
    ASSERT_EQ(g.rings.size(), 1u);
    EXPECT_LT(wfn::distance(oo->bcp.position, g.rings[0].position), 0.5);
    EXPECT_NEAR(oo->bcp.property.rho, g.rings[0].property.rho, 5e-4);
    EXPECT_LT(wfn::norm(field.evaluate(oo->bcp.position).gradient), 1e-9);
    EXPECT_NEAR(oo->bcp.property.rho, 0.019798, 1e-6);
    EXPECT_NEAR(report_value(two.out, "rho ="), oo->bcp.property.rho, 5e-7);
    const std::string at = "bcp at (";
    std::istringstream xyz(two.out.substr(two.out.find(at) + at.size()));
    for (int k = 0; k < 3; ++k) {
        double v = 0.0;
        char comma = 0;
        xyz >> v >> comma;
        EXPECT_NEAR(v, oo->bcp.position[k], 5e-7);
    }
}

TEST(AllBonds, CsvFilesHaveTheirHeadersAndOneRowPerPoint) {
    ScratchDir dir;
    const Outcome all = run_bondpath(
        {testdata::example_path("benzene.wfn"), "--all", "--output-dir", dir.file("b")});
    ASSERT_EQ(all.status, 0) << all.err;
    const std::vector<std::string> bonds = lines_of(testdata::file_text(dir.file("b/bonds.csv")));
    ASSERT_FALSE(bonds.empty());
    EXPECT_EQ(bonds[0],
              "bond,atom1,atom2,gbl_bohr,gbl_angstrom,bpl_bohr,bpl_excess,x,y,z,rho,laplacian,"
              "lambda1,lambda2,lambda3,ellipticity,h_star,h,g_kinetic,v_potential,h_energy,"
              "abs_v_over_g");
    EXPECT_EQ(bonds.size(), 13u);
    for (std::size_t r = 1; r < bonds.size(); ++r) {
        const std::vector<std::string> f = fields_of(bonds[r]);
        ASSERT_EQ(f.size(), 22u) << bonds[r];
        for (std::size_t k = 3; k < f.size(); ++k) number(f[k]);
        EXPECT_TRUE(fs::is_regular_file(dir.file("b/" + f[0] + "/qx_pro.out"))) << f[0];
    }
    const std::vector<std::string> points =
        lines_of(testdata::file_text(dir.file("b/critical_points.csv")));
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(points[0], "type,x,y,z,rho,laplacian,g_kinetic,v_potential,h_energy");
    std::map<std::string, int> kinds;
    for (std::size_t r = 1; r < points.size(); ++r) {
        const std::vector<std::string> f = fields_of(points[r]);
        ASSERT_EQ(f.size(), 9u) << points[r];
        ++kinds[f[0]];
        for (std::size_t k = 1; k < f.size(); ++k) number(f[k]);
    }
    EXPECT_EQ(kinds, (std::map<std::string, int>{{"bcp", 12}, {"rcp", 1}}));
    const std::string text = testdata::file_text(dir.file("b/bonds.txt"));
    EXPECT_NE(text.find(" Poincare-Hopf: n - b + r - c = 12 - 12 + 1 - 0 = 1"), std::string::npos);
    EXPECT_EQ(text.find("WARNING"), std::string::npos);
}

// Work is handed to the threads in any order; results are kept in the order of the seeds.
TEST(AllBonds, TheFilesDoNotDependOnTheNumberOfThreads) {
    ScratchDir dir;
    const std::string file = testdata::example_path("cyclopropane.wfn");
    for (const char* threads : {"1", "3"})
        ASSERT_EQ(run_bondpath({file, "--all", "--threads", threads, "--output-dir",
                                dir.file(std::string("t") + threads)})
                      .status,
                  0);
    for (const char* name :
         {"bonds.txt", "bonds.csv", "critical_points.csv", "summary.csv", "graph.dat", "graph.pdb",
          "graph.html", "C1-C2/qx_pro.out", "C3-H9/qx_pro.out"})
        EXPECT_TRUE(testdata::file_text(dir.file(std::string("t1/") + name)) ==
                    testdata::file_text(dir.file(std::string("t3/") + name)))
            << name;
}

// An allowance of evaluations (a CountedField) spent anywhere in --all, in the seeded searches,
// the ascents from the bond points or the bond paths they confirm, on any thread, ends the run
// with its message: no step may take it for a finding about the density (a bond left
// unconfirmed, a point not found) and go on to write a graph.
TEST(AllBonds, ASpentEvaluationAllowanceEndsTheRunWhereverItIsMet) {
    ScratchDir dir;
    const std::string file = testdata::example_path("water-dimer.wfn");
    const bondpath::LoadedMolecule l = bondpath::load_molecule(file, "");
    const wfn::OrbitalDensity density(l.w);
    std::size_t needed = 0;
    for (const std::size_t limit : {std::size_t{1000000}, std::size_t{1}, std::size_t{200},
                                    std::size_t{2000}, std::size_t{4000}, std::size_t{0}}) {
        // The last limit is one short of what the whole run takes.
        const std::size_t allowed = limit == 0 ? needed - 1 : limit;
        SCOPED_TRACE(allowed);
        bondpath::Request r;
        std::ostringstream out, err;
        const std::string folder = dir.file("limit" + std::to_string(allowed));
        ASSERT_FALSE(bondpath::parse_command_line(
            {file, "--all", "--threads", "2", "--output-dir", folder}, r, out, err));
        const bondpath::CountedField field(density, allowed);
        const int status = bondpath::run_request(r, l, density, field, out, err);
        if (needed == 0) {
            ASSERT_EQ(status, 0) << err.str();
            needed = field.count();
            continue;
        }
        EXPECT_EQ(status, 1);
        EXPECT_EQ(err.str(), "bondpath: the density has been evaluated " + std::to_string(allowed) +
                                 " times, all that this run allows\n");
        EXPECT_FALSE(fs::exists(folder + "/bonds.txt"));
    }
    EXPECT_GT(needed, 4000u);
}

// The allowance passes on what each evaluation asks for: the steps of the paths (rho and its
// gradient), the searches (the Hessian) and the energy densities (G) reach the density as
// asked, so a counted run costs what an uncounted one does.
class RecordingField : public wfn::DensityField {
  public:
    explicit RecordingField(const wfn::DensityField& inner) : inner_(inner) {}
    wfn::DensityPoint evaluate_as(const wfn::Vec3& x, wfn::Evaluation what) const override {
        ++asked_[static_cast<int>(what)];
        return inner_.evaluate_as(x, what);
    }
    std::size_t asked(wfn::Evaluation what) const { return asked_[static_cast<int>(what)]; }

  private:
    const wfn::DensityField& inner_;
    mutable std::atomic<std::size_t> asked_[3] = {};
};

TEST(AllBonds, TheEvaluationAllowancePassesOnWhatEachEvaluationAsksFor) {
    ScratchDir dir;
    const std::string file = testdata::example_path("water-dimer.wfn");
    const bondpath::LoadedMolecule l = bondpath::load_molecule(file, "");
    const wfn::OrbitalDensity density(l.w);
    const RecordingField recorded(density);
    const bondpath::CountedField field(recorded, 100000000);
    bondpath::Request r;
    std::ostringstream out, err;
    ASSERT_FALSE(bondpath::parse_command_line(
        {file, "--all", "--threads", "2", "--output-dir", dir.file("g")}, r, out, err));
    ASSERT_EQ(bondpath::run_request(r, l, density, field, out, err), 0) << err.str();
    using wfn::Evaluation;
    EXPECT_EQ(recorded.asked(Evaluation::gradient) + recorded.asked(Evaluation::hessian) +
                  recorded.asked(Evaluation::kinetic),
              field.count());
    EXPECT_GT(recorded.asked(Evaluation::gradient), recorded.asked(Evaluation::hessian));
    EXPECT_GT(recorded.asked(Evaluation::kinetic), 0u);
}

TEST(AllBonds, EthynesNonNuclearMaximumIsReportedPlainly) {
    ScratchDir dir;
    const Outcome all = run_bondpath(
        {testdata::example_path("ethyne.wfn"), "--all", "--output-dir", dir.file("e")});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_NE(all.out.find("Poincare-Hopf: n - b + r - c = 5 - 4 + 0 - 0 = 1"), std::string::npos);
    EXPECT_NE(all.out.find("NNA1, a non-nuclear maximum at (0.0000, 0.0000, 0.0000) bohr, is "
                           "joined by bond points to"),
              std::string::npos)
        << all.out;
    const std::string text = testdata::file_text(dir.file("e/bonds.txt"));
    EXPECT_NE(text.find(" Non-nuclear maxima: 1"), std::string::npos) << text;
    EXPECT_NE(text.find("no bond path runs directly between these nuclei"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir.file("e/C1-C2")));
    EXPECT_TRUE(fs::exists(dir.file("e/C1-H3/qx_pro.out")));
}

// A density with three maxima in a row, of which the molecule names the outer two as nuclei:
// as in ethyne, the middle one is a non-nuclear maximum and neither bond point joins two nuclei.
class ThreeGaussians : public wfn::DensityField {
  public:
    wfn::DensityPoint evaluate_as(const wfn::Vec3& x, wfn::Evaluation) const override {
        wfn::DensityPoint p;
        for (const wfn::Vec3& c : centres) {
            const wfn::Vec3 d = x - c;
            const double g = std::exp(-wfn::dot(d, d));
            p.rho += g;
            for (std::size_t i = 0; i < 3; ++i) {
                p.gradient[i] += -2.0 * d[i] * g;
                for (std::size_t j = 0; j < 3; ++j)
                    p.hessian[i][j] += (4.0 * d[i] * d[j] - (i == j ? 2.0 : 0.0)) * g;
            }
        }
        return p;
    }
    std::vector<wfn::Vec3> centres{{-2.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {2.0, 0.0, 0.0}};
};

TEST(MolecularGraph, PathsThatEndAtNoNucleusLeaveTheBondUnconfirmed) {
    const ThreeGaussians field;
    bondpath::Molecule mol;
    mol.atoms = {{"A1", 1, 1.0, 0.6, field.centres[0]}, {"B2", 1, 1.0, 0.6, field.centres[2]}};
    const MolecularGraph g = bondpath::find_molecular_graph(field, mol, {});
    EXPECT_TRUE(g.bonds.empty());
    // Which end comes first follows the sign the eigen-solver gives e3.
    const std::set<std::string> either{"its paths reach A1 and the non-nuclear maximum NNA1",
                                       "its paths reach the non-nuclear maximum NNA1 and A1",
                                       "its paths reach B2 and the non-nuclear maximum NNA1",
                                       "its paths reach the non-nuclear maximum NNA1 and B2"};
    ASSERT_EQ(g.other_bond_points.size(), 2u);
    std::string both;
    for (const bondpath::OtherBondPoint& o : g.other_bond_points) {
        const std::string account = bondpath::account_of(g, mol, o);
        EXPECT_EQ(either.count(account), 1u) << account;
        both += account;
    }
    EXPECT_NE(both.find("A1"), std::string::npos);
    EXPECT_NE(both.find("B2"), std::string::npos);
    EXPECT_EQ(g.non_nuclear_maxima(), 1u);
    EXPECT_EQ(g.poincare_hopf_sum(), 1);
}

// Where the density between two fragments is low but does not vanish, the pairs across it are
// seeded too. The anion (H2O)2-: two waters whose oxygens are 10 bohr apart, far beyond their
// van der Waals radii, the excess electron between them. Its bond point lies at the centre of
// the oxygens, by the symmetry of the geometry (the two waters turned 90 degrees about the
// O-O axis against each other), and joins them: the sum is 1 with it, 2 without.
TEST(MolecularGraph, TheSearchFollowsTheDensityBetweenFragments) {
    const std::string file = std::string(GRAPH_FILES_DIR) + "/psi4/water-dimer-anion.fchk";
    const wfn::Wavefunction w = wfn::read_wavefunction_file(file);
    const wfn::OrbitalDensity field(w);
    const bondpath::Molecule mol = bondpath::molecule_of(w);
    const MolecularGraph g = bondpath::find_molecular_graph(field, mol, {});
    EXPECT_EQ(bond_names(g, mol),
              (std::set<std::string>{"O1-H2", "O1-H3", "O1-O4", "O4-H5", "O4-H6"}));
    EXPECT_EQ(g.maxima.size(), 6u);
    EXPECT_TRUE(g.other_bond_points.empty());
    EXPECT_EQ(g.poincare_hopf_sum(), 1);
    const wfn::Vec3& o1 = mol.atoms[0].position;
    const wfn::Vec3& o4 = mol.atoms[3].position;
    EXPECT_NEAR(wfn::distance(o1, o4), 10.0, 1e-5);
    const auto oo = std::find_if(g.bonds.begin(), g.bonds.end(),
                                 [](const Bond& b) { return b.a == 0 && b.b == 3; });
    ASSERT_NE(oo, g.bonds.end());
    EXPECT_LT(wfn::distance(oo->bcp.position, 0.5 * (o1 + o4)), 1e-6);
    // A critical point, not a flat stretch: the gradient vanishes there and the density is
    // well above the floor.
    const wfn::DensityPoint at = field.evaluate(oo->bcp.position);
    EXPECT_LT(wfn::norm(at.gradient), 1e-10);
    EXPECT_GT(at.rho, 10.0 * bondpath::density_floor);
    EXPECT_TRUE(oo->report_problem.empty()) << oo->report_problem;
    // The two-atom call finds the same bond.
    ScratchDir dir;
    const Outcome two = run_bondpath({file, "O1", "O4", "--output", dir.file("q.out")});
    EXPECT_EQ(two.status, 0) << two.err;
    EXPECT_NEAR(report_value(two.out, "rho ="), at.rho, 5e-7);
}

// Every critical point of a graph: its kind (0 to 3, the positive curvatures) and position.
std::vector<std::pair<int, wfn::Vec3>> critical_points_of(const MolecularGraph& g) {
    std::vector<std::pair<int, wfn::Vec3>> out;
    for (const bondpath::Maximum& m : g.maxima) out.emplace_back(0, m.cp.position);
    for (const Bond& b : g.bonds) out.emplace_back(1, b.bcp.position);
    for (const bondpath::OtherBondPoint& o : g.other_bond_points)
        out.emplace_back(1, o.cp.position);
    for (const bondpath::CriticalPoint& r : g.rings) out.emplace_back(2, r.position);
    for (const bondpath::CriticalPoint& c : g.cages) out.emplace_back(3, c.position);
    return out;
}

// The seeded search against a search of all the space where the density is above the floor
// (the net, run whatever the sum): both find the same critical points, and nothing more.
void expect_the_net_adds_nothing(const wfn::DensityField& field, const bondpath::Molecule& mol) {
    bondpath::GraphOptions everywhere;
    everywhere.net_always = true;
    const auto seeded = critical_points_of(bondpath::find_molecular_graph(field, mol, {}));
    const auto netted = critical_points_of(bondpath::find_molecular_graph(field, mol, everywhere));
    EXPECT_EQ(netted.size(), seeded.size());
    for (const auto& point : netted) {
        const auto& [kind, x] = point;
        const bool known = std::any_of(seeded.begin(), seeded.end(), [&point](const auto& p) {
            return p.first == point.first && wfn::distance(p.second, point.second) < 1e-6;
        });
        EXPECT_TRUE(known) << "kind " << kind << " at " << bondpath::where(x);
    }
}

// The seeded search finds what a net over all the space finds, in files of every kind of point.
TEST(MolecularGraph, TheNetOverTheWholeMoleculeFindsNothingTheSeedsMissed) {
    const std::string files[] = {
        testdata::example_path("benzene.wfn"),
        testdata::example_path("cyclopropane.wfn"),
        testdata::example_path("water-dimer.wfn"),
        testdata::example_path("ethyne.wfn"),
        std::string(GRAPH_FILES_DIR) + "/psi4/ethylene-glycol-40.fchk",
        std::string(GRAPH_FILES_DIR) + "/psi4/water-dimer-anion.fchk",
        std::string(PSI4_DIR) + "/azirine-stretched.fchk",
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const wfn::Wavefunction w = wfn::read_wavefunction_file(file);
        const wfn::OrbitalDensity field(w);
        const bondpath::Molecule mol = bondpath::molecule_of(w);
        expect_the_net_adds_nothing(field, mol);
    }
}

// Cholesterol from xtb (GFN2, its Molden file made here, 1 MB, from the committed geometry:
// Open Babel's, as tools/make-bench-molecules.sh makes it, optimised by xtb): rings of H...H
// contacts that meet in a cage point, a sum of 1, every bond point a bond, and nothing that a
// net over the whole molecule adds.
TEST(MolecularGraph, CholesterolFromXtbHasACompleteGraph) {
    if (std::system("xtb --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xtb";
    ScratchDir dir;
    dir.write("cholesterol.xyz",
              testdata::file_text(std::string(GRAPH_FILES_DIR) + "/xtb/cholesterol.xyz"));
    ASSERT_EQ(std::system(("cd '" + dir.path().string() +
                           "' && OMP_NUM_THREADS=1 xtb cholesterol.xyz --molden >xtb.log 2>&1")
                              .c_str()),
              0);
    const bondpath::LoadedMolecule l =
        bondpath::load_molecule((dir.path() / "molden.input").string(), "");
    const wfn::OrbitalDensity field(l.w);
    const MolecularGraph g = bondpath::find_molecular_graph(field, l.mol, {});
    EXPECT_EQ(g.poincare_hopf_sum(), 1);
    EXPECT_TRUE(g.other_bond_points.empty());
    EXPECT_EQ(g.non_nuclear_maxima(), 0u);
    EXPECT_FALSE(g.cages.empty());
    expect_the_net_adds_nothing(field, l.mol);
}

// A search that misses a point says so in its table, twice, where nobody can overlook it.
TEST(MolecularGraph, AWrongPoincareHopfSumIsStatedPlainly) {
    const ThreeGaussians field;
    bondpath::Molecule mol;
    mol.atoms = {{"A1", 1, 1.0, 0.6, field.centres[0]}, {"B2", 1, 1.0, 0.6, field.centres[2]}};
    MolecularGraph g = bondpath::find_molecular_graph(field, mol, {});
    const std::string right = bondpath::bonds_text(g, mol, "three.wfn", false);
    EXPECT_EQ(right.find("WARNING"), std::string::npos);
    g.other_bond_points.pop_back();  // as if the search had not found it
    const std::vector<std::string> lines =
        lines_of(bondpath::bonds_text(g, mol, "three.wfn", false));
    const std::string warning =
        " WARNING: the Poincare-Hopf sum is 2, not 1: the search has missed critical points or "
        "found spurious ones, so this molecular graph is incomplete";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), warning), 2);
    EXPECT_EQ(
        std::count(lines.begin(), lines.end(), " Poincare-Hopf: n - b + r - c = 3 - 1 + 0 - 0 = 2"),
        2);
}

// Every file and folder under `dir` (relative, folders with a trailing '/'), with its bytes.
std::map<std::string, std::string> tree(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string name = fs::relative(e.path(), dir).generic_string();
        if (e.is_directory())
            out[name + "/"] = "";
        else
            out[name] = testdata::file_text(e.path().string());
    }
    return out;
}

// --all owns its output folder. An earlier run there (formaldehyde's, with bondprofile's files in
// a bond folder and the graph's picture beside them) is replaced by ethene's run, whose C1-H3
// and C1-H4 have the same names; a folder that holds anything else is refused untouched,
// unless forced, and then only what --all writes goes.
TEST(AllBonds, TheOutputFolderIsAllsOwn) {
    ScratchDir fresh;
    const std::string ethene = testdata::example_path("ethene.wfn");
    ASSERT_EQ(run_bondpath({ethene, "--all", "--output-dir", fresh.file("out")}).status, 0);
    const std::map<std::string, std::string> ethene_only = tree(fresh.file("out"));
    using Entries = std::vector<std::pair<std::string, std::string>>;  // path, bytes
    const struct {
        const char* what;
        bool earlier;   // formaldehyde's run first
        Entries added;  // then these
        bool force;
        const char* refusal;  // "" when the run writes
        Entries kept;         // beside ethene's files after the run
    } cases[] = {
        {"an earlier run", true, {}, false, "", {}},
        {"nothing at all", false, {}, false, "", {}},
        {"an earlier run and a file of the user's",
         true,
         {{"notes.txt", "mine"}},
         false,
         "holds what bondpath --all does not write (notes.txt): name another --output-dir, or "
         "give --force",
         {}},
        {"the same, forced", true, {{"notes.txt", "mine"}}, true, "", {{"notes.txt", "mine"}}},
        {"a folder named like a bond, without a report",
         true,
         {{"C7-C8/data.txt", "x"}},
         false,
         "(C7-C8/)",
         {}},
        {"a bond folder holding a folder",
         true,
         {{"C1-O2/mine/data.txt", "x"}},
         false,
         "(C1-O2/)",
         {}},
        {"bond folders without bonds.csv (a run that was killed)",
         false,
         {{"C3-N4/qx_pro.out", "report"}},
         false,
         "holds bond folders or files of --all (C3-N4) but no bonds.csv of a finished run",
         {}},
        {"a bonds.csv that --all did not write",
         false,
         {{"bonds.csv", "a,b\n1,2\n"}},
         false,
         "(bonds.csv) but no bonds.csv of a finished run",
         {}},
        {"a stranger's files, forced",
         false,
         {{"C7-C8/data.txt", "x"}, {"bonds.csv", "a,b\n"}},
         true,
         "",
         {{"C7-C8/", ""}, {"C7-C8/data.txt", "x"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const fs::path out = dir.file("out");
        fs::create_directories(out);
        if (c.earlier) {
            ASSERT_EQ(run_bondpath({testdata::example_path("formaldehyde.wfn"), "--all",
                                    "--output-dir", out.string()})
                          .status,
                      0);
            for (const char* name : {"C1-H3/profile.png", "C1-O2/dplot_el.dat", "graph.png"})
                std::ofstream(out / name) << "of formaldehyde";
        }
        for (const auto& [path, bytes] : c.added) {
            fs::create_directories((out / path).parent_path());
            std::ofstream(out / path) << bytes;
        }
        const std::map<std::string, std::string> before = tree(out);
        std::vector<std::string> args = {ethene, "--all", "--output-dir", out.string()};
        if (c.force) args.push_back("--force");
        const Outcome r = run_bondpath(args);
        if (*c.refusal) {
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("bondpath: " + out.string() + " "), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(c.refusal), std::string::npos) << r.err;
            EXPECT_TRUE(tree(out) == before);
            continue;
        }
        ASSERT_EQ(r.status, 0) << r.err;
        std::map<std::string, std::string> expected = ethene_only;
        for (const auto& [path, bytes] : c.kept) expected[path] = bytes;
        const std::map<std::string, std::string> after = tree(out);
        std::vector<std::string> difference;
        for (const auto& [name, bytes] : after)
            if (!expected.count(name) || expected.at(name) != bytes) difference.push_back(name);
        for (const auto& [name, bytes] : expected)
            if (!after.count(name)) difference.push_back(name + " (missing)");
        EXPECT_TRUE(difference.empty()) << ::testing::PrintToString(difference);
        EXPECT_EQ(r.out.find("left as it was") != std::string::npos, !c.kept.empty()) << r.out;
    }
}

TEST(AllBonds, UsageErrors) {
    const std::string file = testdata::example_path("ethene.wfn");
    struct Case {
        std::vector<std::string> args;
        const char* text;
    } cases[] = {
        {{file, "C1", "C2", "--all"}, "--all takes no atoms"},
        {{file, "--all", "--output", "x.out"}, "--all writes into --output-dir, not --output"},
        {{file, "C1", "C2", "--output-dir", "d"}, "--output-dir goes with --all"},
        {{file, "--all", "--energy", "e.csv"},
         "--all writes energy.csv into every bond folder, not --energy"},
        {{file, "C1", "C2", "--output", "/tmp/x/qx_pro.out", "--energy", "/tmp/x/y/../qx_pro.out"},
         "--energy and --output name the same file"},
        {{file, "C1", "C2", "--force"}, "--force goes with --all"},
        {{file, "--all", "--threads", "0"}, "--threads"},
        {{file}, "ATOM1 is required (or --all for every bond)"},
    };
    for (const Case& c : cases) {
        const Outcome r = run_bondpath(c.args);
        EXPECT_EQ(r.status, 2) << c.text;
        EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
    }
}

}  // namespace
