// The views of the flat picture against the geometry (the angles of the water dimer's two
// waters, measured from the projected nuclei), the weak contacts, and the two files for other
// programs: graph.html, whose data nothing in a file name can break out of, and graph.pdb,
// whose paths are thinned, still joined nucleus to nucleus, when they exceed the format.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bondpath/report/graph_files.hpp"
#include "bondpath/report/graph_html.hpp"
#include "bondpath/report/graph_pdb.hpp"
#include "bondpath/report/graph_views.hpp"
#include "bondpath/report/report_writer.hpp"
#include "bondpath/topology/graph.hpp"
#include "tests/scratch_dir.hpp"
#include "tests/wavefunction/example_files.hpp"
#include "text/numbers.hpp"
#include "wavefunction/density/density.hpp"

namespace {

using bondpath::FlatView;
using bondpath::FlatViews;
using bondpath::MolecularGraph;
using bondpath::Molecule;
using wfn::Vec3;
using wfn::operator-;

struct Example {
    Molecule mol;
    MolecularGraph g;
};

Example example(const std::string& file) {
    const wfn::Wavefunction w = testdata::example(file);
    const wfn::OrbitalDensity field(w);
    Example e{bondpath::molecule_of(w), {}};
    e.g = bondpath::find_molecular_graph(field, e.mol, {});
    return e;
}

// The angle a-c-b as a view draws it, from the projected nuclei, in degrees.
double drawn_angle(const FlatView& view, const Molecule& mol, std::size_t c, std::size_t a,
                   std::size_t b) {
    const Vec3 da = mol.atoms[a].position - mol.atoms[c].position;
    const Vec3 db = mol.atoms[b].position - mol.atoms[c].position;
    const double ax = wfn::dot(da, view.u), ay = wfn::dot(da, view.v);
    const double bx = wfn::dot(db, view.u), by = wfn::dot(db, view.v);
    return std::abs(std::atan2(ax * by - ay * bx, ax * bx + ay * by)) * 180.0 / std::numbers::pi;
}

double true_angle(const Molecule& mol, std::size_t c, std::size_t a, std::size_t b) {
    const Vec3 da = mol.atoms[a].position - mol.atoms[c].position;
    const Vec3 db = mol.atoms[b].position - mol.atoms[c].position;
    return std::acos(wfn::dot(da, db) / (wfn::norm(da) * wfn::norm(db))) * 180.0 / std::numbers::pi;
}

void expect_orthonormal(const FlatView& view) {
    EXPECT_NEAR(wfn::norm(view.u), 1.0, 1e-9);
    EXPECT_NEAR(wfn::norm(view.v), 1.0, 1e-9);
    EXPECT_NEAR(wfn::dot(view.u, view.v), 0.0, 1e-9);
}

// The plane of greatest spread drew the donor water H2-O1-H3 as a straight line. Each water
// must be drawn near its own angle (about 105 degrees) in one of the views, and neither may be
// drawn straight in any.
TEST(FlatViews, BothWatersOfTheDimerAreDrawnBent) {
    const Example e = example("water-dimer.wfn");
    const FlatViews views = bondpath::choose_flat_views(e.g, e.mol);
    ASSERT_EQ(views.views.size(), 2u);
    for (const FlatView& view : views.views) expect_orthonormal(view);
    // The second view is the first turned 90 degrees about their shared vertical axis.
    EXPECT_NEAR(wfn::norm(views.views[0].v - views.views[1].v), 0.0, 1e-12);
    EXPECT_NEAR(wfn::dot(views.views[0].u, views.views[1].u), 0.0, 1e-9);
    const struct Water {
        const char* name;
        std::size_t o, h1, h2;  // 0-based: O1 H2 H3, O4 H5 H6
    } waters[] = {{"donor", 0, 1, 2}, {"acceptor", 3, 4, 5}};
    for (const Water& water : waters) {
        SCOPED_TRACE(water.name);
        const double angle = true_angle(e.mol, water.o, water.h1, water.h2);
        EXPECT_NEAR(angle, 105.5, 1.0);
        double closest = 180.0;
        for (const FlatView& view : views.views) {
            const double drawn = drawn_angle(view, e.mol, water.o, water.h1, water.h2);
            EXPECT_LT(drawn, 160.0);
            closest = std::min(closest, std::abs(drawn - angle));
        }
        EXPECT_LT(closest, 6.0);
    }
}

// A planar molecule is drawn in its plane, in one view that keeps every length and angle;
// a molecule that no single view can draw faithfully gets two, and each bond path keeps most
// of its length in at least one of them.
TEST(FlatViews, OneViewForPlanarMoleculesTwoWhereNoneKeepsTheBonds) {
    const struct Case {
        const char* file;
        std::size_t views;
    } cases[] = {{"benzene.wfn", 1}, {"ethene.wfn", 1},       {"formaldehyde.wfn", 1},
                 {"ethyne.wfn", 1},  {"cyclopropane.wfn", 2}, {"decane.wfn", 2},
                 {"ethane.wfn", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Example e = example(c.file);
        const FlatViews views = bondpath::choose_flat_views(e.g, e.mol);
        ASSERT_EQ(views.views.size(), c.views);
        for (const FlatView& view : views.views) expect_orthonormal(view);
        if (c.views == 1) {
            EXPECT_GT(views.shortest_ratio, 0.999);
            EXPECT_LT(views.worst_angle_error, 0.1);
            continue;
        }
        EXPECT_TRUE(views.shortest_ratio < bondpath::kept_length_ratio ||
                    views.worst_angle_error > bondpath::kept_angle_degrees);
        // Each bond, nucleus to nucleus, at 70 % of its length or more in one of the views.
        for (const bondpath::Bond& b : e.g.bonds) {
            const Vec3 d = e.mol.atoms[b.b].position - e.mol.atoms[b.a].position;
            double best = 0.0;
            for (const FlatView& view : views.views)
                best = std::max(
                    best, std::hypot(wfn::dot(d, view.u), wfn::dot(d, view.v)) / wfn::norm(d));
            EXPECT_GE(best, 0.7) << e.mol.atoms[b.a].label << "-" << e.mol.atoms[b.b].label;
        }
    }
}

TEST(FlatViews, OnlyTheHydrogenBondIsAWeakContact) {
    const struct Case {
        const char* file;
        std::set<std::string> weak;
    } cases[] = {{"water-dimer.wfn", {"H2-O4"}}, {"benzene.wfn", {}}, {"decane.wfn", {}}};
    for (const Case& c : cases) {
        const Example e = example(c.file);
        std::set<std::string> weak;
        for (const bondpath::Bond& b : e.g.bonds)
            if (bondpath::weak_contact(b.bcp))
                weak.insert(e.mol.atoms[b.a].label + "-" + e.mol.atoms[b.b].label);
        EXPECT_EQ(weak, c.weak) << c.file;
    }
}

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The page has three script elements: the data, 3Dmol.js and its own code. A file name that
// looks like markup stays text in the title and data (its folder is not shown). No backslash
// in it: the Windows program takes one for a folder separator.
TEST(GraphPage, NothingInTheFileNameEndsItsScriptElements) {
    const Example e = example("ethyne.wfn");
    const std::string name = "my dir/a<script>\"&'.wfn";
    const FlatViews views = bondpath::choose_flat_views(e.g, e.mol);
    const std::string page = bondpath::graph_html(e.g, e.mol, views.views.front(), name);
    EXPECT_EQ(occurrences(page, "</script"), 3u);
    EXPECT_EQ(occurrences(page, "<script"), 3u);
    EXPECT_NE(page.find("<title>Molecular graph of a&lt;script&gt;&quot;&amp;'.wfn</title>"),
              std::string::npos);
    EXPECT_NE(page.find("{\"file\":\"a\\u003cscript\\u003e\\\"\\u0026'.wfn\""), std::string::npos);
    // Every bond point and the non-nuclear maximum, each with the four properties.
    const std::string data = bondpath::graph_json(e.g, e.mol, views.views.front(), name);
    EXPECT_EQ(occurrences(data, "\"type\":\"bcp\""), 4u);
    EXPECT_EQ(occurrences(data, "\"type\":\"nna\""), 1u);
    EXPECT_EQ(occurrences(data, "\"rho\":"), 5u);
    EXPECT_EQ(occurrences(data, "\"laplacian\":"), 5u);
    EXPECT_EQ(occurrences(data, "\"ellipticity\":"), 5u);
    EXPECT_EQ(occurrences(data, "\"h_energy\":"), 5u);
    EXPECT_EQ(occurrences(data, "\"points\":[["), 4u);
}

// HETATM records by serial: residue name, and the serials each is joined to by CONECT.
struct PdbAtom {
    std::string residue;
    std::vector<int> partners;
};

std::map<int, PdbAtom> read_pdb(const std::string& text) {
    std::map<int, PdbAtom> atoms;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("HETATM", 0) == 0)
            atoms[std::stoi(line.substr(6, 5))].residue = line.substr(17, 3);
        if (line.rfind("CONECT", 0) == 0)
            for (std::size_t c = 11; c + 5 <= line.size(); c += 5)
                atoms[std::stoi(line.substr(6, 5))].partners.push_back(
                    std::stoi(line.substr(c, 5)));
    }
    return atoms;
}

// One bond whose path has 150000 points, more than the format's 99999 atoms: every other
// point is kept, and the chain still runs from one nucleus through the bcp to the other.
TEST(GraphPdb, AnOverlongPathIsThinnedAndStillJoinsItsNuclei) {
    Molecule mol;
    mol.atoms = {{"H1", 1, 1.0, 0.6, {0.0, 0.0, -4.0}}, {"H2", 1, 1.0, 0.6, {0.0, 0.0, 4.0}}};
    MolecularGraph g;
    g.maxima = {{{mol.atoms[0].position, {}, {}, 0}, 0, {}},
                {{mol.atoms[1].position, {}, {}, 0}, 1, {}}};
    bondpath::Bond b;
    b.a = 0;
    b.b = 1;
    b.bcp.position = {0.0, 0.0, 0.0};
    for (int k = 0; k < 75000; ++k) {
        const double z = 3.9 * k / 74999.0;
        b.back.push_back({{0.0, 0.0, -z}, z, {}});
        b.forward.push_back({{0.0, 0.0, z}, z, {}});
    }
    g.bonds.push_back(b);
    const std::map<int, PdbAtom> atoms = read_pdb(bondpath::graph_pdb(g, mol, "long.wfn", false));
    ASSERT_FALSE(atoms.empty());
    EXPECT_LE(atoms.rbegin()->first, 99999);
    EXPECT_GT(atoms.size(), 70000u);
    // Walk from H1: every step to the one partner not yet seen, through the BCP, to H2.
    int at = 1, from = 0, steps = 0;
    bool through_bcp = false;
    while (at != 2 && steps++ < 100000) {
        const std::vector<int>& next = atoms.at(at).partners;
        ASSERT_EQ(next.size(), at == 1 ? 1u : 2u) << "atom " << at;
        const int to = next[0] == from ? next[1] : next[0];
        from = at;
        at = to;
        through_bcp = through_bcp || atoms.at(at).residue == "BCP";
    }
    EXPECT_EQ(at, 2);
    EXPECT_TRUE(through_bcp);
}

namespace fs = std::filesystem;

// Every entry under dir, with the bytes of its files.
std::map<std::string, std::string> folder_tree(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string name = fs::relative(e.path(), dir).generic_string();
        out[name + (e.is_directory() ? "/" : "")] =
            e.is_directory() ? "" : testdata::file_text(e.path().string());
    }
    return out;
}

// --all leaves its folder complete or as it was. Formaldehyde moved 1900 bohr (1005 Angstrom)
// along x has its bond folders and first tables written, then stops at graph.pdb, whose
// columns hold no coordinate beyond 999.999 Angstrom. Written straight into the folder, that
// run left bond folders, bonds.csv and no bonds.txt, and had removed the earlier run first.
TEST(AllBondsFolder, ARunThatFailsLeavesTheFolderAsItWas) {
    const ScratchDir dir;
    std::string far;
    for (const std::string& line :
         testdata::lines_of(testdata::file_text(testdata::example_path("formaldehyde.wfn")))) {
        // "  C    1    (CENTRE  1)   0.00000000  ...": x in columns 24-36.
        far += line.find("(CENTRE") != std::string::npos && line.substr(23, 13) == "   0.00000000"
                   ? line.substr(0, 23) + " 1900.00000000" + line.substr(36)
                   : line;
        far += "\n";
    }
    std::ofstream(dir.file("far.wfn")) << far;
    const std::string ethene = testdata::example_path("ethene.wfn");
    const struct Case {
        const char* what;
        bool earlier;  // ethene's run in the folder first
        bool killed;   // and a staging folder of a run that was killed
    } cases[] = {{"a new folder", false, false},
                 {"an earlier run", true, false},
                 {"an earlier run and a killed one", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path out = dir.file(std::string("out-") + std::to_string(&c - cases));
        if (c.earlier) {
            ASSERT_EQ(
                testdata::run_bondpath({ethene, "--all", "--output-dir", out.string()}).status, 0);
        }
        if (c.killed) {
            fs::create_directories(out / ".bondpath-all.part" / "C1-O2");
            std::ofstream(out / ".bondpath-all.part" / "C1-O2" / "qx_pro.out") << "cut short";
        }
        const bool existed = fs::exists(out);
        const std::map<std::string, std::string> before =
            existed ? folder_tree(out) : std::map<std::string, std::string>{};
        const testdata::Outcome r =
            testdata::run_bondpath({dir.file("far.wfn"), "--all", "--output-dir", out.string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("graph.pdb: a coordinate of C1 does not fit"), std::string::npos)
            << r.err;
        ASSERT_EQ(fs::exists(out), existed);
        // As it was, but for what a killed run left: that is the run's own, and goes.
        std::map<std::string, std::string> expected = before;
        std::erase_if(expected,
                      [](const auto& e) { return e.first.rfind(".bondpath-all", 0) == 0; });
        if (existed) {
            EXPECT_TRUE(folder_tree(out) == expected);
        }
        if (!c.earlier) continue;
        // The folder is still the earlier run's: the next run takes it, the killed run's
        // staging folder goes, and the new run is all there is.
        ASSERT_EQ(testdata::run_bondpath({testdata::example_path("formaldehyde.wfn"), "--all",
                                          "--output-dir", out.string()})
                      .status,
                  0);
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(out))
            names.insert(e.path().filename().string());
        EXPECT_EQ(names, (std::set<std::string>{"C1-H3", "C1-H4", "C1-O2", "bonds.csv", "bonds.txt",
                                                "critical_points.csv", "graph.dat", "graph.html",
                                                "graph.pdb", "summary.csv"}));
    }
}

// H1-H2 with given paths: the bcp, then `back` and `forward` points 0.1 bohr apart along z,
// each with its Hessian.
struct GivenBond {
    Molecule mol;
    bondpath::TracedPaths traced;
};

GivenBond given_bond(const std::vector<wfn::Mat3>& back, const std::vector<wfn::Mat3>& forward) {
    GivenBond out;
    out.mol.atoms = {{"H1", 1, 1.008, 0.6, {0.0, 0.0, -0.7}, false},
                     {"H2", 1, 1.008, 0.6, {0.0, 0.0, 0.7}, false}};
    const wfn::Mat3 at_bcp{{{-1.0, 0.0, 0.0}, {0.0, -0.9, 0.0}, {0.0, 0.0, 1.5}}};
    bondpath::TracedPaths& traced = out.traced;
    traced.bcp = {{0.0, 0.0, 0.0}, {0.26, {}, at_bcp, 0.1}, bondpath::symmetric_eigen(at_bcp), 3};
    const auto path = [&](const std::vector<wfn::Mat3>& hessians, double sign) {
        std::vector<bondpath::PathPoint> points{{traced.bcp.position, 0.0, traced.bcp.property}};
        for (std::size_t k = 0; k < hessians.size(); ++k) {
            const double arc = 0.1 * static_cast<double>(k + 1);
            points.push_back(
                {{0.0, 0.0, sign * arc}, arc, {0.25, {0.0, 0.0, 0.01}, hessians[k], 0.1}});
        }
        return points;
    };
    traced.back = path(back, -1.0);
    traced.forward = path(forward, 1.0);
    return out;
}

// The report of such a bond.
std::string report_of(const std::vector<wfn::Mat3>& back, const std::vector<wfn::Mat3>& forward) {
    const GivenBond b = given_bond(back, forward);
    std::string text;
    bondpath::write_report(
        b.mol, {}, {{"test"}, {}, "test"}, [&](std::string_view chunk) { text += chunk; },
        b.traced);
    return text;
}

// Where lambda2 comes near zero the ellipticity runs to 1e5 and more (Fe-C of ferrocene at
// --step 0.02: -103240.72, which stopped the report): it is written in a form that fits its
// field and reads back. A value that no form can hold (here a Hessian that is not a number)
// stops the report, naming the bond, the point and the quantity.
TEST(ReportFields, AValueTooWideIsWrittenToFitOrTheReportSaysWhere) {
    const wfn::Mat3 plain{{{-1.0, 0.0, 0.0}, {0.0, -0.8, 0.0}, {0.0, 0.0, 2.0}}};
    const wfn::Mat3 flat{{{-0.5, 0.0, 0.0}, {0.0, -2e-6, 0.0}, {0.0, 0.0, 1.0}}};
    const std::string text = report_of({plain}, {plain, flat});
    std::vector<double> ellipticities;
    for (const std::string& line : testdata::lines_of(text))
        if (const std::size_t at = line.find("Ellipticity :"); at != std::string::npos) {
            const std::string field = line.substr(at + 13);
            ASSERT_EQ(field.size(), 12u) << line;
            const std::optional<double> value =
                text::parse_real(field.substr(field.find_first_not_of(' ')));
            ASSERT_TRUE(value.has_value()) << line;
            ellipticities.push_back(*value);
        }
    ASSERT_EQ(ellipticities.size(), 5u);  // the bcp twice, back 1, forward 2
    EXPECT_NEAR(ellipticities.back(), 0.5 / 2e-6 - 1.0, 5e-6 * 0.5 / 2e-6);
    EXPECT_NEAR(ellipticities[0], 1.0 / 0.9 - 1.0, 1e-6);

    wfn::Mat3 broken = plain;
    broken[1][1] = std::nan("");
    try {
        report_of({plain}, {plain, flat, broken});
        ADD_FAILURE() << "a Hessian that is not a number was written";
    } catch (const std::exception& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("cannot write the report of H1-H2: forward profile, point 4 (arc "
                            "length 0.300000 bohr from the bcp), the Hessian: "),
                  std::string::npos)
            << what;
    }
}

// Where lambda2 >= 0 along a bond path, H* and H (lengths of lines displaced by the
// ellipticity) are undefined: bonds.txt says so, bonds.csv leaves them empty, and a note names
// the bond and counts its points. A bond whose lambda2 stays negative keeps its lengths.
TEST(BondTables, HStarAndHAreUndefinedWhereLambda2TurnsPositive) {
    const wfn::Mat3 plain{{{-1.0, 0.0, 0.0}, {0.0, -0.8, 0.0}, {0.0, 0.0, 2.0}}};
    const wfn::Mat3 positive{{{-0.5, 0.0, 0.0}, {0.0, 0.003, 0.0}, {0.0, 0.0, 1.0}}};
    const struct {
        std::vector<wfn::Mat3> forward;
        bool defined;
    } cases[] = {{{plain, plain}, true}, {{plain, positive, positive, plain}, false}};
    for (const auto& c : cases) {
        const GivenBond given = given_bond({plain}, c.forward);
        MolecularGraph g;
        for (std::size_t k = 0; k < 2; ++k)
            g.maxima.push_back({{given.mol.atoms[k].position, {}, {}, 0}, k, {}});
        bondpath::Bond b;
        b.a = 0;
        b.b = 1;
        b.bcp = given.traced.bcp;
        b.back = given.traced.back;
        b.forward = given.traced.forward;
        b.gbl = 1.4;
        b.bpl = 1.4;
        b.h_star = 777.044552;
        b.h = 776.988681;
        g.bonds.push_back(b);
        const std::string text = bondpath::bonds_text(g, given.mol, "given", false, "", {});
        const std::string csv = bondpath::bonds_csv(g, given.mol, false);
        std::string row;
        for (const std::string& line : testdata::lines_of(text))
            if (line.rfind(" H1-H2 ", 0) == 0) row = line;
        const std::vector<std::string> header = testdata::fields_of(testdata::lines_of(csv)[0]);
        const std::vector<std::string> f = testdata::fields_of(testdata::lines_of(csv).at(1));
        ASSERT_EQ(f.size(), header.size());
        const std::string h_star = f[testdata::column_of(header, "h_star")];
        const std::string h = f[testdata::column_of(header, "h")];
        if (c.defined) {
            EXPECT_NE(row.find(" 777.044552 776.988681 "), std::string::npos) << row;
            EXPECT_EQ(h_star, "777.044552");
            EXPECT_EQ(h, "776.988681");
            EXPECT_EQ(text.find("lambda2 >= 0 along"), std::string::npos);
        } else {
            EXPECT_NE(row.find("  undefined  undefined "), std::string::npos) << row;
            EXPECT_EQ(h_star, "");
            EXPECT_EQ(h, "");
            EXPECT_NE(text.find("WARNING: lambda2 >= 0 along part of the bond path of H1-H2 (2 "
                                "of 6 points): the ellipticity has no meaning there"),
                      std::string::npos)
                << text;
        }
    }
}

}  // namespace
