// The .wfn reader on NWChem's ethene file and on that file broken in every section, and the
// number parsing that all readers share.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "example_files.hpp"
#include "primitive_sums.hpp"
#include "printed_precision.hpp"
#include "wavefunction/check/self_check.hpp"
#include "wavefunction/density/density.hpp"
#include "wavefunction/formats/read.hpp"
#include "wavefunction/formats/text_cursor.hpp"

namespace {

std::string failure_of(const std::string& text, wfn::Format format = wfn::Format::wfn) {
    try {
        if (format == wfn::Format::wfn) wfn::read_wfn(text, "ethene.wfn");
        return "";
    } catch (const wfn::FormatError& e) {
        return e.what();
    }
}

std::string first_lines(const std::string& text, int n) {
    std::size_t at = 0;
    for (int k = 0; k < n && at != std::string::npos; ++k) {
        at = text.find('\n', at);
        if (at != std::string::npos) ++at;
    }
    return text.substr(0, at);
}

std::string replace_once(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(WfnReader, ReadsNWChemsEtheneFile) {
    const wfn::Wavefunction w = testdata::example("ethene.wfn");
    ASSERT_EQ(w.nuclei.size(), 6u);
    EXPECT_EQ(w.nuclei[0].symbol, "C");
    EXPECT_EQ(w.nuclei[0].atomic_number, 6);
    EXPECT_EQ(w.nuclei[5].symbol, "H");
    EXPECT_DOUBLE_EQ(w.nuclei[1].position[1], -1.24432305);
    EXPECT_DOUBLE_EQ(w.nuclei[2].charge, 1.0);
    // One shell of one primitive per primitive of the file, each a function in file order.
    ASSERT_EQ(w.basis.functions, 72u);
    const auto primitives = testdata::expand(w).primitives;
    ASSERT_EQ(primitives.size(), 72u);
    EXPECT_DOUBLE_EQ(primitives[0].exponent, 3047.5249);
    // NWChem writes a d shell as xx xy xz yy yz zz: types 5 8 9 6 10 7 (primitives 23..28).
    EXPECT_EQ(primitives[22].powers, (std::array<int, 3>{2, 0, 0}));
    EXPECT_EQ(primitives[23].powers, (std::array<int, 3>{1, 1, 0}));
    EXPECT_EQ(primitives[26].powers, (std::array<int, 3>{0, 1, 1}));
    EXPECT_EQ(primitives[27].powers, (std::array<int, 3>{0, 0, 2}));
    EXPECT_EQ(primitives[71].center, 5);
    ASSERT_EQ(w.orbitals.size(), 8u);
    double electrons = 0.0;
    for (const wfn::Orbital& o : w.orbitals) {
        electrons += o.occupation;
        EXPECT_EQ(o.coefficients.size(), 72u);
    }
    EXPECT_EQ(electrons, 16.0);
    EXPECT_DOUBLE_EQ(w.orbitals[0].coefficients[0], 3.77434402E-01);
}

TEST(WfnReader, BrokenFilesNameTheLineAndWhatWasExpected) {
    const std::string good = testdata::file_text(testdata::example_path("ethene.wfn"));
    ASSERT_EQ(failure_of(good), "");
    const std::string mo3 = good.substr(0, good.find("MO  3"));
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        {"empty", "", "ethene.wfn: unexpected end of file, expected a title line"},
        {"title only", first_lines(good, 1),
         "ethene.wfn: unexpected end of file, expected the line 'GAUSSIAN n MOL ORBITALS n "
         "PRIMITIVES n NUCLEI'"},
        {"cut in the nuclei", first_lines(good, 5),
         "ethene.wfn: unexpected end of file, expected nucleus 4: 'SYMBOL (CENTRE i) x y z CHARGE "
         "= charge'"},
        {"cut in the centres", first_lines(good, 10),
         "ethene.wfn: unexpected end of file, expected CENTRE ASSIGNMENTS line"},
        {"cut in the types", first_lines(good, 14),
         "ethene.wfn: unexpected end of file, expected TYPE ASSIGNMENTS line"},
        {"cut in the exponents", first_lines(good, 20),
         "ethene.wfn: unexpected end of file, expected EXPONENTS line"},
        {"cut in an orbital", mo3 + "MO  3  OCC NO = 2.0\n 1.0 2.0\n",
         "ethene.wfn: unexpected end of file, expected coefficients of orbital 3"},
        {"no END DATA", good.substr(0, good.find("END DATA")),
         "ethene.wfn: unexpected end of file, expected END DATA"},
        {"more primitives announced", replace_once(good, "72 PRIMITIVES", "73 PRIMITIVES"),
         "ethene.wfn:13: expected CENTRE ASSIGNMENTS line"},
        {"more orbitals announced", replace_once(good, "8 MOL ORBITALS", "9 MOL ORBITALS"),
         "ethene.wfn:160: expected orbital 9: 'MO 9 ... OCC NO = occupation'"},
        {"negative count", replace_once(good, "6 NUCLEI", "-6 NUCLEI"),
         "ethene.wfn:2: expected the line 'GAUSSIAN n MOL ORBITALS n PRIMITIVES n NUCLEI' with "
         "positive counts"},
        {"type 57", replace_once(good, "TYPE ASSIGNMENTS      1", "TYPE ASSIGNMENTS     57"),
         "ethene.wfn: primitive 1 has type 57, expected 1 to 56 (s to h)"},
        {"centre 7", replace_once(good, "CENTRE ASSIGNMENTS    1", "CENTRE ASSIGNMENTS    7"),
         "ethene.wfn: primitive 1 is assigned to centre 7, expected 1 to 6"},
        {"NaN exponent", replace_once(good, "3.0475249E+03", "          NaN"),
         "ethene.wfn:17: expected EXPONENTS line (a number, found 'NaN')"},
        {"overflowing coefficient", replace_once(good, "3.77434402E-01", "3.77434402E+999"),
         "ethene.wfn:33: expected coefficients of orbital 1 (a number, found '3.77434402E+999')"},
        {"zero exponent", replace_once(good, "3.0475249E+03", "0.0000000E+00"),
         "ethene.wfn: a primitive exponent is not a positive number"},
        {"occupation 3", replace_once(good, "OCC NO =   2.00000000", "OCC NO =   3.00000000"),
         "ethene.wfn: an orbital occupation outside 0 to 2"},
        {"no charge", replace_once(good, "CHARGE =  6.0", "        6.0"),
         "ethene.wfn:3: expected nucleus 1: 'SYMBOL (CENTRE i) x y z CHARGE = charge'"},
    };
    for (const Case& c : cases) EXPECT_EQ(failure_of(c.text), c.message) << c.what;
}

TEST(WfnReader, PackedFieldsAndFortranExponents) {
    // Three-digit centre numbers run into each other, coordinates of F12.8 touch, and reals
    // use the D exponent letter: all as older programs write them. Some writers head the
    // counts with GTO and run the atom number into the label.
    const std::string text =
        "packed\n"
        "GAUSSIAN              1 MOL ORBITALS      2 PRIMITIVES        2 NUCLEI\n"
        "  O    1    (CENTRE  1) -12.34567890-10.00000000  0.50000000  CHARGE =  8.0\n"
        "  H    2    (CENTRE  2)   0.00000000-94.48630664  1.00000000  CHARGE =  1.0\n"
        "CENTRE ASSIGNMENTS    1  2\n"
        "TYPE ASSIGNMENTS      1  3\n"
        "EXPONENTS  0.1000000D+01 0.2500000D+00\n"
        "MO  1     MO 0.0        OCC NO =    2.00000000  ORB. ENERGY =   -1.000000\n"
        "  0.50000000D+00 -0.25000000D+00\n"
        "END DATA\n";
    std::string gto = text;
    gto.replace(gto.find("GAUSSIAN    "), 12, "GTO         ");
    gto.replace(gto.find("  O    1    (CENTRE"), 19, "O1          (CENTRE");
    for (const std::string& t : {text, gto}) {
        const wfn::Wavefunction w = wfn::read_wfn(t, "packed.wfn");
        EXPECT_EQ(w.nuclei[0].symbol, "O");
        EXPECT_DOUBLE_EQ(w.nuclei[0].position[0], -12.3456789);
        EXPECT_DOUBLE_EQ(w.nuclei[0].position[1], -10.0);
        EXPECT_DOUBLE_EQ(w.nuclei[1].position[1], -94.48630664);
        EXPECT_DOUBLE_EQ(w.nuclei[1].position[2], 1.0);
        const auto primitives = testdata::expand(w).primitives;
        EXPECT_EQ(primitives[1].powers, (std::array<int, 3>{0, 1, 0}));
        EXPECT_DOUBLE_EQ(primitives[1].exponent, 0.25);
        EXPECT_DOUBLE_EQ(w.orbitals[0].coefficients[1], -0.25);
    }
    EXPECT_EQ(wfn::detect_format(gto, "no-extension"), wfn::Format::wfn);
}

// Gaussian's nucleus lines in their fixed columns for 120 helium atoms, 6 bohr apart (their
// one s primitive each overlaps the next by e^-36), some beyond 100 bohr: the centre number
// runs into "(CENTRE", and full fields of x, y and z touch ("-95.50000000100.15548504").
TEST(WfnReader, NucleusLinesOfGaussiansFixedColumnsWithManyAtomsFarOut) {
    constexpr int atoms = 120;
    constexpr double exponent = 2.0;
    const auto position = [](int i) {
        return wfn::Vec3{-95.5 + 6.25 * (i % 40), 100.15548504 + 6.5 * (i / 40), -99.87654321};
    };
    std::string text = "helium grid\n";
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "GAUSSIAN            %3d MOL ORBITALS    %3d PRIMITIVES      %3d NUCLEI\n", atoms,
                  atoms, atoms);
    text += buf;
    for (int i = 0; i < atoms; ++i) {
        const wfn::Vec3 x = position(i);
        std::snprintf(buf, sizeof buf,
                      "  He%4d    (CENTRE%3d) %12.8f%12.8f%12.8f  CHARGE = %4.1f\n", i + 1, i + 1,
                      x[0], x[1], x[2], 2.0);
        text += buf;
    }
    // Twenty fields of three columns a line after a label of twenty.
    const auto fields = [&](const char* label, bool centres) {
        for (int i = 0; i < atoms; ++i) {
            if (i % 20 == 0) {
                std::snprintf(buf, sizeof buf, "%s%-20s", i == 0 ? "" : "\n", label);
                text += buf;
            }
            std::snprintf(buf, sizeof buf, "%3d", centres ? i + 1 : 1);
            text += buf;
        }
        text += "\n";
    };
    fields("CENTRE ASSIGNMENTS", true);
    fields("TYPE ASSIGNMENTS", false);
    for (int i = 0; i < atoms; ++i) {
        if (i % 5 == 0) text += i == 0 ? "EXPONENTS " : "\nEXPONENTS ";
        std::snprintf(buf, sizeof buf, " %13.7E", exponent);
        text += buf;
    }
    text += "\n";
    const double norm = std::pow(2.0 * exponent / std::numbers::pi, 0.75);
    for (int k = 0; k < atoms; ++k) {
        std::snprintf(buf, sizeof buf,
                      "MO%4d     MO 0.0        OCC NO =   2.00000000 ORB. ENERGY =  -0.90000000\n",
                      k + 1);
        text += buf;
        for (int i = 0; i < atoms; ++i) {
            std::snprintf(buf, sizeof buf, "%16.8E", i == k ? norm : 0.0);
            text += buf;
            if (i % 5 == 4 || i + 1 == atoms) text += "\n";
        }
    }
    text += "END DATA\n";
    ASSERT_NE(text.find("(CENTRE104)"), std::string::npos);
    ASSERT_NE(text.find("-95.50000000100.15548504-99.87654321"), std::string::npos);

    const wfn::Wavefunction w = wfn::read_wavefunction(text, "grid.wfn");
    ASSERT_EQ(w.nuclei.size(), static_cast<std::size_t>(atoms));
    for (int i = 0; i < atoms; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(w.nuclei[i].position[k], position(i)[k], 1e-8) << "atom " << i + 1;
    EXPECT_EQ(w.nuclei[103].symbol, "He");
}

TEST(NumberParsing, RealsAndIntegers) {
    struct Case {
        const char* text;
        std::optional<double> value;
    } reals[] = {{"1.5", 1.5},          {"-2.5E-01", -0.25},   {"3.0D+02", 300.0},
                 {"+4", 4.0},           {"1d-3", 1e-3},        {"1.0-100", 1e-100},
                 {"nan", std::nullopt}, {"inf", std::nullopt}, {"1e999", std::nullopt},
                 {"1e-999", 0.0},       {"", std::nullopt},    {"1.5x", std::nullopt},
                 {"--1", std::nullopt}};
    for (const Case& c : reals) EXPECT_EQ(wfn::parse_real(c.text), c.value) << c.text;
    EXPECT_EQ(wfn::parse_int("42"), 42);
    EXPECT_EQ(wfn::parse_int("-7"), -7);
    EXPECT_EQ(wfn::parse_int("99999999999"), std::nullopt);
    EXPECT_EQ(wfn::parse_int("4.0"), std::nullopt);
}

TEST(FormatDetection, ContentDecidesAndTheExtensionOnlyHints) {
    const std::string wfn_text = testdata::file_text(testdata::example_path("ethene.wfn"));
    EXPECT_EQ(wfn::detect_format(wfn_text, "anything.molden"), wfn::Format::wfn);
    EXPECT_EQ(wfn::detect_format("[Molden Format]\n[Atoms] AU\n", "x.wfn"), wfn::Format::molden);
    EXPECT_EQ(wfn::detect_format("<Title>\nwater\n</Title>\n", "x.txt"), wfn::Format::wfx);
    EXPECT_EQ(wfn::detect_format("hello\n", "x.WFN"), wfn::Format::wfn);
    EXPECT_EQ(wfn::detect_format("hello\n", "x.txt"), wfn::Format::unknown);
    EXPECT_EQ(wfn::detect_format("hello\n", "dir.molden/x"), wfn::Format::unknown);
}

}  // namespace

// r^4 exp(-r^2) = (x^4 + y^4 + z^4 + 2x^2y^2 + 2x^2z^2 + 2y^2z^2) exp(-r^2), normalised
// (1/N^2 = 4 pi Gamma(11/2) / (2 * 2^(11/2))), written with the g type numbers of Gaussian's
// .wfn order and of the .wfx order. Either file reads to the same density: the self-check
// tells the orders apart, since under the other reading the orbital is not normalised.
TEST(WfnReader, GOrderOfTheFileIsTheOneUnderWhichItsOrbitalsAreOrthonormal) {
    const auto file = [](const char* types, const char* coefficients) {
        return std::string(
                   "r4\nGAUSSIAN 1 MOL ORBITALS 6 PRIMITIVES 1 NUCLEI\n"
                   "  He   1    (CENTRE  1)   0.00000000  0.00000000  0.00000000  "
                   "CHARGE =  2.0\n"
                   "CENTRE ASSIGNMENTS    1  1  1  1  1  1\n"
                   "TYPE ASSIGNMENTS    ") +
               types +
               "\nEXPONENTS  1.0 1.0 1.0 1.0 1.0 1.0\nMO  1  OCC NO = 2.0  ORB. ENERGY = -1.0\n" +
               coefficients + "\nEND DATA\n";
    };
    const char* n =
        "0.3709489709388019 0.3709489709388019 0.3709489709388019 "
        "0.7418979418776038 0.7418979418776038 0.7418979418776038";
    // xxxx yyyy zzzz xxyy xxzz yyzz in each order.
    const wfn::Wavefunction gaussian =
        wfn::read_wavefunction(file(" 21 22 23 30 31 32", n), "gaussian.wfn");
    const wfn::Wavefunction wfx = wfn::read_wavefunction(file(" 35 25 21 32 30 23", n), "wfx.wfn");
    EXPECT_NE(gaussian.conventions, wfx.conventions);
    const wfn::OrbitalDensity a(gaussian), b(wfx);
    using wfn::Vec3;
    for (const Vec3& x : {Vec3{0.3, 0.5, 0.7}, Vec3{-1.1, 0.2, 0.4}, Vec3{0.0, 0.0, 1.3}}) {
        const double r2 = wfn::dot(x, x);
        const double phi = 0.3709489709388019 * r2 * r2 * std::exp(-r2);
        EXPECT_NEAR(a.evaluate(x).rho, 2.0 * phi * phi, 1e-12);
        EXPECT_NEAR(b.evaluate(x).rho, 2.0 * phi * phi, 1e-12);
    }
}

// The MP2 natural orbitals of helium in a near-dependent even-tempered basis (Psi4's
// checkpoint, fchk/make-even-tempered-file.sh), written as Gaussian writes them in a .wfn and
// with the same digits in a .wfx: their overlaps, taken by the independent sums of
// primitive_sums.hpp, are off by more than 1e-6, all of it the rounding of eight digits, so
// both files read. Mixed with a thousandth of the next orbital, one orbital is off by far more
// than its digits allow, and the file is refused, naming that pair.
TEST(PrintedPrecision, EightDigitsOfLargeCoefficientsAreRoundingNotAFault) {
    const wfn::Wavefunction nos =
        wfn::read_wavefunction_file(std::string(FCHK_DIR) + "/he_even_tempered_dfmp2_psi4.fchk");
    ASSERT_EQ(nos.basis.functions, 57u);
    ASSERT_GT(nos.orbitals.size(), 25u);
    EXPECT_LT(nos.orbitals[0].occupation, 1.999);  // correlated: no orbital holds two

    wfn::Wavefunction mixed = nos;
    for (std::size_t p = 0; p < nos.basis.functions; ++p)
        mixed.orbitals[9].coefficients[p] += 1e-3 * nos.orbitals[10].coefficients[p];
    const struct {
        const char* name;
        std::string good, corrupted;
    } files[] = {
        {"he.wfn", testdata::gaussian_wfn_text(nos), testdata::gaussian_wfn_text(mixed)},
        {"he.wfx", testdata::gaussian_wfx_text(nos), testdata::gaussian_wfx_text(mixed)},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        wfn::Wavefunction w;
        ASSERT_NO_THROW(w = wfn::read_wavefunction(f.good, f.name));
        const auto s = testdata::occupied_overlaps(w);
        double departure = 0.0;
        for (std::size_t i = 0; i < s.size(); ++i)
            for (std::size_t j = 0; j < s.size(); ++j)
                departure = std::max(departure, std::abs(s[i][j] - (i == j ? 1.0 : 0.0)));
        EXPECT_GT(departure, 1e-6);
        EXPECT_NEAR(wfn::measure_orbitals(w).electrons, 2.0, 1e-6);
        try {
            wfn::read_wavefunction(f.corrupted, f.name);
            ADD_FAILURE() << "a corrupted orbital read";
        } catch (const wfn::FormatError& error) {
            const std::string what = error.what();
            EXPECT_EQ(what.rfind(std::string(f.name) +
                                     ": the occupied orbitals are not orthonormal: <10|11> is "
                                     "off by 0.001 (at most ",
                                 0),
                      0u)
                << what;
        }
    }
}
