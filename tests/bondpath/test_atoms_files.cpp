// The writers of --atoms' files over basins filled by hand (the integration is tested where it
// is written): the columns under their header, q = Z - N, E(Omega) = K(Omega) E / T, the sums
// and the largest |L(Omega)| of atoms.txt worked out here, the NNA names of the graph, the
// notes, the summary's line, and graph.html's charges only where there are basins.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bondpath/cli/load.hpp"
#include "bondpath/report/atoms_files.hpp"
#include "bondpath/report/graph_html.hpp"
#include "bondpath/report/graph_views.hpp"
#include "tests/wavefunction/example_files.hpp"
#include "wavefunction/density/density.hpp"

namespace {

using bondpath::BasinIntegrals;
using bondpath::Basins;

std::vector<std::string> csv_fields(const std::string& line) {
    std::vector<std::string> out(1);
    for (const char c : line) {
        if (c == ',')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The numbers of a line of atoms.txt that starts with `head`.
std::vector<double> numbers_after(const std::string& text, const std::string& head) {
    for (const std::string& line : lines_of(text)) {
        if (line.rfind(head, 0) != 0) continue;
        std::vector<double> out;
        const char* p = line.c_str() + head.size();
        while (*p != '\0') {
            char* end = nullptr;
            const double v = std::strtod(p, &end);
            if (end == p) {
                ++p;
                continue;
            }
            out.push_back(v);
            p = end;
        }
        return out;
    }
    ADD_FAILURE() << "no line " << head;
    return {};
}

// Ethyne: C1 C2 H3 H4 and a non-nuclear maximum between the carbons, whose basins are
// filled with made-up values that add up to its 14 electrons.
struct Ethyne {
    wfn::Wavefunction w = testdata::example("ethyne.wfn");
    bondpath::Molecule mol = bondpath::molecule_of(w);
    bondpath::MolecularGraph g = bondpath::find_molecular_graph(wfn::OrbitalDensity(w), mol, {});
    Basins basins;
    Ethyne() {
        const double population[] = {6.2, 6.1, 0.6, 0.7, 0.4};
        const double lagrangian[] = {1e-5, -3e-5, 2e-6, -2e-6, 4e-6};
        const double k[] = {37.9, 37.8, 0.4, 0.5, 0.1};
        for (std::size_t m = 0; m < g.maxima.size(); ++m) {
            BasinIntegrals b;
            b.maximum = m;
            b.atom = g.maxima[m].atom;
            const std::size_t i = b.atom == bondpath::no_index ? 4 : b.atom;
            b.population = population[i];
            b.lagrangian = lagrangian[i];
            b.k_kinetic = k[i];
            b.g_kinetic = k[i] - lagrangian[i];
            b.volume_001 = 10.0 + static_cast<double>(i);
            b.volume_002 = 9.0 + static_cast<double>(i);
            b.first_moment = {0.3, -0.4, 0.0};
            b.spin_population = 0.1 * static_cast<double>(i);
            b.rays = 3200;
            basins.basins.push_back(b);
        }
    }
};

TEST(AtomsFiles, TheCsvRowsLineUpWithTheirHeader) {
    Ethyne e;
    ASSERT_EQ(e.g.maxima.size(), 5u);
    ASSERT_EQ(e.g.maxima[4].atom, bondpath::no_index);
    bondpath::AtomsTable t = bondpath::atoms_table(e.basins, e.mol, e.g, e.w, 76.7);
    ASSERT_TRUE(t.energy.has_value());  // the .wfn's footer
    const double energy = *t.energy;
    std::vector<std::string> lines = lines_of(bondpath::atoms_csv(t, false));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], std::string(bondpath::atoms_csv_header));
    const char* names[] = {"C1", "C2", "H3", "H4", "NNA1"};
    const double z[] = {6, 6, 1, 1, 0};
    for (std::size_t r = 0; r < 5; ++r) {
        const std::vector<std::string> f = csv_fields(lines[r + 1]);
        ASSERT_EQ(f.size(), 10u) << lines[r + 1];
        const BasinIntegrals& b = e.basins.basins[r];
        EXPECT_EQ(f[0], names[r]);
        EXPECT_DOUBLE_EQ(std::stod(f[1]), b.population);
        EXPECT_NEAR(std::stod(f[2]), z[r] - b.population, 1e-12);
        EXPECT_DOUBLE_EQ(std::stod(f[3]), b.lagrangian);
        EXPECT_DOUBLE_EQ(std::stod(f[4]), b.k_kinetic);
        EXPECT_DOUBLE_EQ(std::stod(f[5]), b.g_kinetic);
        EXPECT_NEAR(std::stod(f[6]), b.k_kinetic * energy / 76.7, 1e-9);
        EXPECT_DOUBLE_EQ(std::stod(f[7]), b.volume_001);
        EXPECT_DOUBLE_EQ(std::stod(f[8]), b.volume_002);
        EXPECT_NEAR(std::stod(f[9]), 0.5, 1e-12);  // |(0.3, -0.4, 0)|
    }
    // Open shell, another column, no E: spin_population, then the column, energy empty.
    e.basins.spin = true;
    t.extra.push_back({"localisation_index", {4.1, 4.0, 0.3, 0.35, 0.1}});
    t.energy.reset();
    lines = lines_of(bondpath::atoms_csv(t, true));
    EXPECT_EQ(lines[0],
              std::string(bondpath::atoms_csv_header) + ",spin_population,localisation_index\r");
    for (std::size_t r = 0; r < 5; ++r) {
        std::string line = lines[r + 1];
        ASSERT_EQ(line.back(), '\r');
        line.pop_back();
        const std::vector<std::string> f = csv_fields(line);
        ASSERT_EQ(f.size(), 12u) << line;
        EXPECT_EQ(f[6], "");
        EXPECT_DOUBLE_EQ(std::stod(f[10]), e.basins.basins[r].spin_population);
        EXPECT_DOUBLE_EQ(std::stod(f[11]), t.extra[0].values[r]);
    }
}

TEST(AtomsFiles, TheTextSumsTheBasinsAndNamesTheLargestLagrangians) {
    Ethyne e;
    e.basins.basins[3].rays_at_limit = 12;
    e.basins.basins[4].undecided = 3;
    bondpath::AtomsTable t = bondpath::atoms_table(e.basins, e.mol, e.g, e.w, 76.7);
    const double energy = *t.energy;
    const std::string text = bondpath::atoms_text(t, "ethyne.wfn", false);
    double n = 0.0, q = 0.0, k = 0.0;
    for (const BasinIntegrals& b : e.basins.basins) {
        n += b.population;
        k += b.k_kinetic;
    }
    q = 14.0 - n;  // the nuclei's 14 less the electrons
    const std::vector<double> sn = numbers_after(text, "Sum of N(Omega)");
    ASSERT_EQ(sn.size(), 3u);
    EXPECT_NEAR(sn[0], n, 1e-8);
    EXPECT_NEAR(sn[1], 14.0, 1e-8);  // the orbitals' occupations
    EXPECT_NEAR(sn[2], n - 14.0, 1e-9);
    const std::vector<double> sq = numbers_after(text, "Sum of q(Omega)");
    ASSERT_EQ(sq.size(), 3u);
    EXPECT_NEAR(sq[0], q, 1e-8);
    EXPECT_NEAR(sq[1], 0.0, 1e-12);
    const std::vector<double> sk = numbers_after(text, "Sum of K(Omega)");
    ASSERT_GE(sk.size(), 2u);
    EXPECT_NEAR(sk[0], k, 1e-8);
    EXPECT_NEAR(sk[1], 76.7, 1e-8);
    const std::vector<double> se = numbers_after(text, "Sum of E(Omega)");
    ASSERT_EQ(se.size(), 3u);
    EXPECT_NEAR(se[0], k * energy / 76.7, 1e-7);
    EXPECT_NEAR(se[1], energy, 1e-8);
    EXPECT_NE(text.find("Largest |L(Omega)| 3.000e-05 (C2), second 1.000e-05 (C1)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("H4 reaches past the integration limit on 12 of its 3200 rays"),
              std::string::npos);
    EXPECT_NE(text.find("NNA1: 3 points whose gradient path reached no known maximum"),
              std::string::npos);
    // Every row of the table has a name and as many numbers as the head has columns less one.
    const std::vector<std::string> lines = lines_of(text);
    std::size_t head = 0;
    while (head < lines.size() && lines[head].rfind("Atom ", 0) != 0) ++head;
    ASSERT_LT(head + 5, lines.size());
    std::istringstream heads(lines[head]);
    std::size_t columns = 0;
    for (std::string w; heads >> w;) ++columns;
    for (std::size_t r = 1; r <= 5; ++r) {
        std::istringstream row(lines[head + r]);
        std::size_t fields = 0;
        for (std::string w; row >> w;) ++fields;
        EXPECT_EQ(fields, columns) << lines[head + r];
    }
    // An open shell's spin populations, against N_alpha - N_beta.
    e.basins.spin = true;
    t.spin_electrons = 1.0;
    const std::vector<double> spin =
        numbers_after(bondpath::atoms_text(t, "ethyne.wfn", false), "Sum of spin");
    ASSERT_EQ(spin.size(), 3u);
    EXPECT_NEAR(spin[0], 0.0 + 0.1 + 0.2 + 0.3 + 0.4, 1e-8);
    EXPECT_NEAR(spin[1], 1.0, 1e-12);
    EXPECT_NEAR(spin[2], 0.0, 1e-8);
    EXPECT_EQ(bondpath::atoms_summary_line(t),
              "atoms: 5 basins, sum N 14.00000 (14 electrons), largest |L| 3.0e-05 (C2), 1 past "
              "the integration limit");
}

// A model core: N counts it, the text says so, and no atomic energies are given.
TEST(AtomsFiles, ModelCoresAreCountedAndLeaveTheEnergiesOut) {
    Ethyne e;
    bondpath::AtomsTable t = bondpath::atoms_table(e.basins, e.mol, e.g, e.w, 76.7);
    t.cores = "the model cores added at C1 (2 electrons)";
    EXPECT_FALSE(bondpath::basin_energy(t, e.basins.basins[0]).has_value());
    const std::string text = bondpath::atoms_text(t, "ethyne.wfn", false);
    EXPECT_NE(text.find("N counts the core electrons of the model cores added at C1 (2 electrons)"),
              std::string::npos);
    EXPECT_EQ(text.find("Sum of E(Omega)"), std::string::npos);
    EXPECT_NE(bondpath::atoms_summary_line(t).find("core electrons counted"), std::string::npos);
    EXPECT_EQ(csv_fields(lines_of(bondpath::atoms_csv(t, false))[1])[6], "");
}

// Without basins the page is the page of plain --all: none of the atoms blocks, no charges in
// the data; with them, each nucleus has its charge and the page its colouring.
TEST(AtomsFiles, GraphPageShowsChargesOnlyWithBasins) {
    Ethyne e;
    const bondpath::AtomsTable t = bondpath::atoms_table(e.basins, e.mol, e.g, e.w, 76.7);
    const bondpath::FlatView view = bondpath::choose_flat_views(e.g, e.mol).views.front();
    const std::string plain = bondpath::graph_html(e.g, e.mol, view, "ethyne.wfn");
    for (const char* absent : {"atoms{", "}atoms", "atoms-legend", "\"charge\":", "chargeColour"})
        EXPECT_EQ(plain.find(absent), std::string::npos) << absent;
    const std::vector<double> q = bondpath::atom_charges(t);
    ASSERT_EQ(q.size(), 4u);
    EXPECT_NEAR(q[0], 6.0 - 6.2, 1e-12);
    const std::string page = bondpath::graph_html(e.g, e.mol, view, "ethyne.wfn", &q);
    for (const char* present :
         {"atoms-legend", "chargeColour", "\"charge\":-0.2}", "\"charge\":0.4}"})
        EXPECT_NE(page.find(present), std::string::npos) << present;
    for (const char* absent : {"atoms{", "}atoms"})
        EXPECT_EQ(page.find(absent), std::string::npos) << absent;
    // The blocks are whole lines, cut out with their markers or kept without them.
    EXPECT_EQ(bondpath::with_atoms_blocks("a\n  //atoms{\nb\n  //}atoms\nc\n", false), "a\nc\n");
    EXPECT_EQ(bondpath::with_atoms_blocks("a\n<!--atoms{-->\nb\n<!--}atoms-->\nc", true),
              "a\nb\nc");
}

}  // namespace

namespace {

// A valence-only file (LANL2DZ on Si, its 10 core electrons removed): loaded, its model core
// is added, and the table counts it: Z of Si is 14 again, and the electrons are the neutral
// molecule's 50, the core's 10 among them (integrated from its primitives).
TEST(AtomsFiles, AValenceOnlyFileCountsItsModelCore) {
    const std::string path = testdata::other_program_file("monosilicic_acid_hf_lan.fchk");
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
    const bondpath::LoadedMolecule loaded = bondpath::load_molecule(path, "");
    const Basins none;
    const bondpath::MolecularGraph g;
    const bondpath::AtomsTable t = bondpath::atoms_table(none, loaded.mol, g, loaded.w, 290.0);
    EXPECT_NEAR(t.electrons, 50.0, 1e-6);
    EXPECT_NEAR(t.molecular_charge, 0.0, 1e-12);
    ASSERT_EQ(loaded.mol.atoms[0].label, "Si1");
    EXPECT_EQ(t.nuclear_charges[0], 14.0);
    EXPECT_EQ(t.cores, "the model cores added at Si1 (10 electrons)");
}

}  // namespace
