// The views of the flat picture against the geometry (the angles of the water dimer's two
// waters, measured from the projected nuclei), the weak contacts, and the two files for other
// programs: graph.html, whose data nothing in a file name can break out of, and graph.pdb,
// whose paths are thinned, still joined nucleus to nucleus, when they exceed the format.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bondpath/report/graph_html.hpp"
#include "bondpath/report/graph_pdb.hpp"
#include "bondpath/report/graph_views.hpp"
#include "bondpath/topology/graph.hpp"
#include "tests/wavefunction/example_files.hpp"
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

}  // namespace
