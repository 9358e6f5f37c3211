// .wfx reader: a model written out as .wfx text (by the small writer below) reads back
// unchanged, a hand-written file gives the density its numbers define, its extra density
// function adds exactly its primitive, and broken files fail with the line and what was
// expected there.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "example_files.hpp"
#include "primitive_sums.hpp"
#include "wavefunction/density/density.hpp"
#include "wavefunction/formats/read.hpp"

namespace {

using wfn::Vec3;
using wfn::Wavefunction;
using wfn::operator-;

int aim_type_of(const std::array<int, 3>& powers) {
    std::array<int, 3> p{};
    for (int type = 1; type <= 35; ++type)
        if (wfn::aim_type_powers(type, p) && p == powers) return type;
    ADD_FAILURE() << "no AIM type for powers " << powers[0] << powers[1] << powers[2];
    return 0;
}

// A model as .wfx text, every real with 17 significant digits so that it reads back exactly.
std::string wfx_text_from(const Wavefunction& w) {
    std::string out;
    const auto section = [&](const std::string& tag, const std::string& body) {
        out += "<" + tag + ">\n" + body + "</" + tag + ">\n";
    };
    const auto list = [](std::size_t n, const auto& item) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i)
            s += item(i) + ((i % 5 == 4 || i + 1 == n) ? "\n" : " ");
        return s;
    };
    const auto real = [](double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.17E", v);
        return std::string(buf);
    };
    const auto integer = [](int v) { return std::to_string(v); };
    double electrons = 0.0, charge = 0.0;
    for (const auto& o : w.orbitals) electrons += o.occupation;
    for (const auto& n : w.nuclei) charge += n.charge;

    section("Title", w.title + "\n");
    section("Keywords", "GTO\n");
    section("Number of Nuclei", integer(static_cast<int>(w.nuclei.size())) + "\n");
    section("Number of Occupied Molecular Orbitals",
            integer(static_cast<int>(w.orbitals.size())) + "\n");
    section("Number of Perturbations", "0\n");
    section("Nuclear Names", list(w.nuclei.size(), [&](std::size_t i) {
                return w.nuclei[i].symbol + std::to_string(i + 1);
            }));
    section("Atomic Numbers", list(w.nuclei.size(), [&](std::size_t i) {
                return integer(w.nuclei[i].atomic_number);
            }));
    section("Nuclear Charges",
            list(w.nuclei.size(), [&](std::size_t i) { return real(w.nuclei[i].charge); }));
    section("Nuclear Cartesian Coordinates", list(3 * w.nuclei.size(), [&](std::size_t i) {
                return real(w.nuclei[i / 3].position[i % 3]);
            }));
    section("Net Charge", real(charge - electrons) + "\n");
    section("Number of Electrons", real(electrons) + "\n");
    section("Electronic Spin Multiplicity", "1\n");
    section("Model", "Restricted HF\n");
    const auto primitives = [&](const std::string& prefix, const std::vector<wfn::Primitive>& p) {
        section(prefix + "Primitive Centers",
                list(p.size(), [&](std::size_t i) { return integer(p[i].center + 1); }));
        section(prefix + "Primitive Types",
                list(p.size(), [&](std::size_t i) { return integer(aim_type_of(p[i].powers)); }));
        section(prefix + "Primitive Exponents",
                list(p.size(), [&](std::size_t i) { return real(p[i].exponent); }));
    };
    const testdata::Expansion expanded = testdata::expand(w);
    section("Number of Primitives", integer(static_cast<int>(expanded.primitives.size())) + "\n");
    primitives("", expanded.primitives);
    if (!w.edf_primitives.empty()) {
        out += "<Additional Electron Density Function (EDF)>\n";
        section("Number of EDF Primitives",
                integer(static_cast<int>(w.edf_primitives.size())) + "\n");
        primitives("EDF ", w.edf_primitives);
        section("EDF Primitive Coefficients", list(w.edf_coefficients.size(), [&](std::size_t i) {
                    return real(w.edf_coefficients[i]);
                }));
        out += "</Additional Electron Density Function (EDF)>\n";
    }
    section("Molecular Orbital Occupation Numbers",
            list(w.orbitals.size(), [&](std::size_t i) { return real(w.orbitals[i].occupation); }));
    section("Molecular Orbital Energies",
            list(w.orbitals.size(), [&](std::size_t) { return real(0.0); }));
    section("Molecular Orbital Spin Types",
            list(w.orbitals.size(), [&](std::size_t) { return std::string("Alpha and Beta"); }));
    std::string mos;
    for (std::size_t k = 0; k < w.orbitals.size(); ++k) {
        const auto& c = expanded.orbitals[k];
        mos += "<MO Number>\n" + integer(static_cast<int>(k + 1)) + "\n</MO Number>\n" +
               list(c.size(), [&](std::size_t i) { return real(c[i]); });
    }
    section("Molecular Orbital Primitive Coefficients", mos);
    section("Energy = T + Vne + Vee + Vnn", real(0.0) + "\n");
    section("Virial Ratio (-V/T)", real(2.0) + "\n");
    return out;
}

void expect_same_primitives(const std::vector<wfn::Primitive>& a,
                            const std::vector<wfn::Primitive>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].center, b[i].center) << i;
        EXPECT_EQ(a[i].powers, b[i].powers) << i;
        EXPECT_EQ(a[i].exponent, b[i].exponent) << i;
    }
}

TEST(WfxRead, ModelWrittenAsWfxReadsBackUnchanged) {
    Wavefunction w = testdata::example("ethene.wfn");
    // An extra density (s and d primitives) as an ECP-using writer would add it.
    w.edf_primitives = {{0, {0, 0, 0}, 12.5}, {1, {1, 0, 1}, 3.25}};
    w.edf_coefficients = {1.75, -0.125};
    const std::string text = wfx_text_from(w);
    const Wavefunction r = wfn::read_wfx(text, "ethene.wfx");
    EXPECT_EQ(wfn::detect_format(text, "ethene.txt"), wfn::Format::wfx);

    EXPECT_EQ(r.title, w.title);
    ASSERT_EQ(r.nuclei.size(), w.nuclei.size());
    for (std::size_t i = 0; i < w.nuclei.size(); ++i) {
        EXPECT_EQ(r.nuclei[i].symbol, w.nuclei[i].symbol);
        EXPECT_EQ(r.nuclei[i].atomic_number, w.nuclei[i].atomic_number);
        EXPECT_EQ(r.nuclei[i].charge, w.nuclei[i].charge);
        EXPECT_EQ(r.nuclei[i].position, w.nuclei[i].position);
    }
    expect_same_primitives(testdata::expand(r).primitives, testdata::expand(w).primitives);
    expect_same_primitives(r.edf_primitives, w.edf_primitives);
    EXPECT_EQ(r.edf_coefficients, w.edf_coefficients);
    ASSERT_EQ(r.orbitals.size(), w.orbitals.size());
    for (std::size_t k = 0; k < w.orbitals.size(); ++k) {
        EXPECT_EQ(r.orbitals[k].occupation, w.orbitals[k].occupation);
        EXPECT_EQ(r.orbitals[k].coefficients, w.orbitals[k].coefficients) << "orbital " << k + 1;
    }

    const wfn::OrbitalDensity a(w), b(r);
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(-3.0, 3.0);
    for (int k = 0; k < 50; ++k) {
        const Vec3 x = {u(rng), u(rng), u(rng)};
        const wfn::DensityPoint pa = a.evaluate(x), pb = b.evaluate(x);
        EXPECT_EQ(pa.rho, pb.rho);
        EXPECT_EQ(pa.gradient, pb.gradient);
        EXPECT_EQ(pa.hessian, pb.hessian);
    }
}

// Two centres, a p_z primitive on O and an s primitive on H in one orbital, and one s extra
// density primitive on O. Tags and values share a line in places, as some writers do; a
// comment and sections the density does not need are skipped.
const std::string hand_wfx = R"(# two centres, one orbital, one extra density primitive
<Title>
two centres
</Title>
<Keywords>
GTO
</Keywords>
<Number of Nuclei>
2
</Number of Nuclei>
<Number of Occupied Molecular Orbitals> 1 </Number of Occupied Molecular Orbitals>
<Number of Perturbations> 0 </Number of Perturbations>
<Nuclear Names>
O1 H2
</Nuclear Names>
<Atomic Numbers>
8 1
</Atomic Numbers>
<Nuclear Charges>
6.0 1.0
</Nuclear Charges>
<Nuclear Cartesian Coordinates>
0.1 0.2 0.3
1.0 -0.5 0.8
</Nuclear Cartesian Coordinates>
<Number of Primitives>
2
</Number of Primitives>
<Primitive Centers>
1 2
</Primitive Centers>
<Primitive Types>
4 1
</Primitive Types>
<Primitive Exponents>
1.1D+00 0.7
</Primitive Exponents>
<Additional Electron Density Function (EDF)>
<Number of EDF Primitives>
1
</Number of EDF Primitives>
<EDF Primitive Centers>
1
</EDF Primitive Centers>
<EDF Primitive Types>
1
</EDF Primitive Types>
<EDF Primitive Exponents>
5.0
</EDF Primitive Exponents>
<EDF Primitive Coefficients>
1.8
</EDF Primitive Coefficients>
</Additional Electron Density Function (EDF)>
<Molecular Orbital Occupation Numbers>
2.0
</Molecular Orbital Occupation Numbers>
<Molecular Orbital Energies>
-0.5
</Molecular Orbital Energies>
<Molecular Orbital Spin Types>
Alpha and Beta
</Molecular Orbital Spin Types>
<Molecular Orbital Primitive Coefficients>
<MO Number>
1
</MO Number>
0.3 0.5
</Molecular Orbital Primitive Coefficients>
<Energy = T + Vne + Vee + Vnn>
-75.0
</Energy = T + Vne + Vee + Vnn>
<Virial Ratio (-V/T)>
2.0
</Virial Ratio (-V/T)>
)";

std::string without_edf(std::string text) {
    const std::string open = "<Additional Electron Density Function (EDF)>";
    const std::string close = "</Additional Electron Density Function (EDF)>\n";
    const std::size_t from = text.find(open), to = text.find(close);
    text.erase(from, to + close.size() - from);
    return text;
}

TEST(WfxRead, HandWrittenFileGivesItsDensityAndTheExtraDensityAddsItsPrimitive) {
    const Wavefunction with = wfn::read_wfx(hand_wfx, "hand.wfx");
    const Wavefunction without = wfn::read_wfx(without_edf(hand_wfx), "hand.wfx");
    EXPECT_EQ(with.title, "two centres");
    EXPECT_EQ(with.nuclei[0].charge, 6.0);  // an ECP's charge, not Z
    EXPECT_TRUE(without.edf_primitives.empty());
    const wfn::OrbitalDensity a(with), b(without);
    const Vec3 o = {0.1, 0.2, 0.3}, h = {1.0, -0.5, 0.8};
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> u(-1.5, 2.0);
    for (int k = 0; k < 20; ++k) {
        const Vec3 x = {u(rng), u(rng), u(rng)};
        const Vec3 dO = x - o, dH = x - h;
        const double phi = 0.3 * dO[2] * std::exp(-1.1 * wfn::dot(dO, dO)) +
                           0.5 * std::exp(-0.7 * wfn::dot(dH, dH));
        const double rho = b.evaluate(x).rho;
        EXPECT_NEAR(rho, 2.0 * phi * phi, 1e-14 * (1.0 + rho));
        const double extra = 1.8 * std::exp(-5.0 * wfn::dot(dO, dO));
        EXPECT_NEAR(a.evaluate(x).rho - rho, extra, 1e-14 * (1.0 + rho));
    }
}

TEST(WfxRead, BrokenFilesFailWithTheLineAndWhatWasExpected) {
    ASSERT_NO_THROW(wfn::read_wfx(hand_wfx, "bad.wfx"));
    const std::string edf = "Additional Electron Density Function (EDF)";
    const std::vector<testdata::BrokenFile> cases = {
        {"file ends inside a section", "", "1.1D+00 0.7\n",
         "bad.wfx: unexpected end of file, expected </Primitive Exponents>"},
        {"closing tag missing", "2\n</Number of Nuclei>", "2",
         "bad.wfx:10: expected integers in <Number of Nuclei> or </Number of Nuclei>"},
        {"tag not closed", "<Nuclear Names>", "<Nuclear Names",
         "bad.wfx:13: expected a tag closed by '>' on the same line"},
        {"text outside sections", "<Nuclear Names>", "stray\n<Nuclear Names>",
         "bad.wfx:13: expected an opening tag such as <Number of Nuclei>"},
        {"stray closing tag", "<Nuclear Names>", "</Title>\n<Nuclear Names>",
         "bad.wfx:13: expected an opening tag, found </Title>"},
        {"no nuclei", "<Number of Nuclei>\n2", "<Number of Nuclei>\n0",
         "bad.wfx:10: expected one positive integer in <Number of Nuclei>"},
        {"more primitives than listed", "<Number of Primitives>\n2", "<Number of Primitives>\n3",
         "bad.wfx:31: expected 3 values in <Primitive Centers> (<Number of Primitives>), found 2"},
        {"coordinate missing", "1.0 -0.5 0.8", "1.0 -0.5",
         "bad.wfx:25: expected 6 values in <Nuclear Cartesian Coordinates> (three per nucleus), "
         "found 5"},
        {"unknown primitive type", "4 1\n", "57 1\n",
         "bad.wfx:34: expected primitive types from 1 to 56 (s to h), found 57 for primitive 1"},
        {"centre not a nucleus", "1 2\n</Primitive Centers>", "1 3\n</Primitive Centers>",
         "bad.wfx:31: expected primitive centres from 1 to 2, found 3 for primitive 2"},
        {"NaN exponent", "1.1D+00 0.7", "1.1D+00 nan",
         "bad.wfx:36: expected numbers in <Primitive Exponents> (found 'nan')"},
        {"negative exponent", "1.1D+00 0.7", "1.1D+00 -0.7",
         "bad.wfx:37: expected positive exponents, found one that is not (primitive 2)"},
        {"overflowing coefficient", "0.3 0.5", "0.3 1e999",
         "bad.wfx:68: expected coefficients of orbital 1 (numbers, found '1e999')"},
        {"coefficient missing", "0.3 0.5", "0.3",
         "bad.wfx:65: expected 2 coefficients for orbital 1 (<Number of Primitives>), found 1"},
        {"orbital numbered wrong", "<MO Number>\n1", "<MO Number>\n2",
         "bad.wfx:66: expected <MO Number> 1 </MO Number>"},
        {"more orbitals than listed", "<Number of Occupied Molecular Orbitals> 1",
         "<Number of Occupied Molecular Orbitals> 2",
         "bad.wfx:57: expected 2 values in <Molecular Orbital Occupation Numbers> (<Number of "
         "Occupied Molecular Orbitals>), found 1"},
        {"occupation above 2", "2.0\n</Molecular Orbital Occupation",
         "2.5\n</Molecular Orbital Occupation",
         "bad.wfx:57: expected occupations from 0 to 2, found 2.500000 for orbital 1"},
        {"more extra primitives than listed", "<Number of EDF Primitives>\n1",
         "<Number of EDF Primitives>\n2",
         "bad.wfx:44: expected 2 values in <EDF Primitive Centers> (<Number of EDF Primitives>), "
         "found 1"},
        {"extra density never closed", "</" + edf + ">\n", "",
         "bad.wfx: unexpected end of file, expected </" + edf + ">"},
        {"no atomic numbers", "<Atomic Numbers>\n8 1\n</Atomic Numbers>\n", "",
         "bad.wfx: expected a <Atomic Numbers> section"},
        {"no coefficients",
         "<Molecular Orbital Primitive Coefficients>\n<MO Number>\n1\n</MO "
         "Number>\n0.3 0.5\n</Molecular Orbital Primitive Coefficients>\n",
         "", "bad.wfx: expected a <Molecular Orbital Primitive Coefficients> section"},
        {"a periodic calculation", "<Number of Primitives>",
         "<Number of Translation Vectors>\n2\n</Number of Translation Vectors>\n"
         "<Translation Vectors>\n9.4 0.0 0.0 0.0 9.4 0.0\n</Translation Vectors>\n"
         "<Number of Primitives>",
         "bad.wfx: a periodic calculation (2 translation vectors), which this program does not "
         "treat: it reads the wavefunctions of molecules"},
    };
    testdata::expect_failures(hand_wfx, cases, wfn::read_wfx, "bad.wfx");
}

}  // namespace

// Writers leave out the optional sections (the energy and the virial ratio, the spin types),
// add sections of their own, comment lines, and close tags with other spacing than they open
// them; the spin types and the net charge, where given, are read.
TEST(WfxRead, OptionalSectionsMayBeAbsentAndForeignOnesArePassedOver) {
    std::string text = hand_wfx;
    const auto cut = [&](const std::string& from, const std::string& to) {
        const std::size_t a = text.find(from), b = text.find(to);
        ASSERT_NE(a, std::string::npos);
        ASSERT_NE(b, std::string::npos);
        text.erase(a, b + to.size() - a);
    };
    cut("<Energy = T + Vne + Vee + Vnn>", "</Virial Ratio (-V/T)>\n");
    const Wavefunction plain = wfn::read_wfx(text, "plain.wfx");
    EXPECT_EQ(plain.orbitals[0].spin, wfn::Spin::both);
    EXPECT_FALSE(plain.net_charge.has_value());

    const std::string extras =
        "# a comment line\n<Net Charge>\n  -1.0\n</Net  Charge>\n"
        "<Program Specific Data>\nanything at all 1 2 3\n</Program  Specific  Data>\n";
    text.insert(text.find("<Molecular Orbital Occupation Numbers>"), extras);
    const std::size_t both = text.find("Alpha and Beta");
    text.replace(both, std::string("Alpha and Beta").size(), "Beta");
    const Wavefunction w = wfn::read_wfx(text, "extras.wfx");
    EXPECT_EQ(w.net_charge, -1.0);
    EXPECT_EQ(w.orbitals[0].spin, wfn::Spin::beta);
    EXPECT_EQ(w.orbitals[0].coefficients, plain.orbitals[0].coefficients);
}
