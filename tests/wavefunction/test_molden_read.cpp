// Molden reader: NWChem's Cartesian Molden files against the .wfn of the same calculation,
// the spherical file's orbitals against their own closed-form overlaps, the real solid
// harmonics (d to h) against hand-written polynomials, the Cartesian normalisations, the
// ammonia of three other writers (../shared/other-programs, skipped when absent; their
// conventions are checked in the sweep of test_other_programs.cpp) and Psi4 against NWChem
// on the same calculation, flags, [GTO] order, core charges, and broken files. The overlaps
// are those of primitive_sums.hpp, written independently of the reader's.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bondpath/topology/critical_point.hpp"
#include "example_files.hpp"
#include "primitive_sums.hpp"
#include "wavefunction/density/density.hpp"
#include "wavefunction/formats/read.hpp"
#include "wavefunction/formats/text_cursor.hpp"

namespace {

using testdata::occupied_overlaps;
using testdata::odd_double_factorial;
using testdata::other_program_file;
using wfn::Vec3;
using wfn::Wavefunction;
using wfn::operator+;
using wfn::operator-;

// Value of orbital k from the primitives of the model's functions, straight from the
// definition.
double orbital_value(const Wavefunction& w, std::size_t k, const Vec3& x) {
    const testdata::Expansion e = testdata::expand(w);
    double sum = 0.0;
    for (std::size_t p = 0; p < e.primitives.size(); ++p) {
        const wfn::Primitive& q = e.primitives[p];
        const Vec3 d = x - w.nuclei[static_cast<std::size_t>(q.center)].position;
        sum += e.orbitals[k][p] * std::pow(d[0], q.powers[0]) * std::pow(d[1], q.powers[1]) *
               std::pow(d[2], q.powers[2]) * std::exp(-q.exponent * wfn::dot(d, d));
    }
    return sum;
}

// Norm factor of x^l exp(-a r^2), the normalisation every Molden function is built on.
double axial_norm(double a, int l) {
    return std::pow(2.0 * a / std::numbers::pi, 0.75) * std::pow(4.0 * a, 0.5 * l) /
           std::sqrt(odd_double_factorial(2 * l - 1));
}

Vec3 random_point_near(const Wavefunction& w, std::mt19937& rng) {
    std::uniform_real_distribution<double> offset(-1.5, 1.5);
    std::uniform_int_distribution<std::size_t> pick(0, w.nuclei.size() - 1);
    const Vec3& c = w.nuclei[pick(rng)].position;
    return {c[0] + offset(rng), c[1] + offset(rng), c[2] + offset(rng)};
}

TEST(MoldenRead, CartesianFileGivesTheDensityOfTheWfnOfTheSameCalculation) {
    // The .wfn prints nine significant digits per coefficient, the Molden file twelve
    // decimals: the two densities can agree to about 5e-8, no closer.
    for (const char* name : {"ethene", "benzene", "formaldehyde", "ethene-twisted"}) {
        SCOPED_TRACE(name);
        const Wavefunction molden =
            wfn::read_wavefunction_file(testdata::example_path(std::string(name) + ".molden"));
        const Wavefunction aim =
            wfn::read_wavefunction_file(testdata::example_path(std::string(name) + ".wfn"));
        const wfn::OrbitalDensity from_molden(molden), from_wfn(aim);
        std::mt19937 rng(7);
        for (int k = 0; k < 50; ++k) {
            const Vec3 x = random_point_near(aim, rng);
            const wfn::DensityPoint a = from_molden.evaluate(x);
            const wfn::DensityPoint b = from_wfn.evaluate(x);
            ASSERT_NEAR(a.rho, b.rho, 1e-7 * b.rho) << "point " << k;
            const double g = wfn::norm(b.gradient) + b.rho;
            for (int i = 0; i < 3; ++i) {
                ASSERT_NEAR(a.gradient[i], b.gradient[i], 2e-7 * g) << "point " << k;
                for (int j = 0; j < 3; ++j)
                    ASSERT_NEAR(a.hessian[i][j], b.hessian[i][j],
                                5e-7 * (std::abs(b.hessian[i][j]) + b.rho))
                        << "point " << k;
            }
        }
    }
}

TEST(MoldenRead, OccupiedOrbitalsAreOrthonormalAndHoldTheElectrons) {
    // Orthonormality under the overlap of the expanded primitives checks the spherical
    // transformation (order, signs, scale of every m) and the Cartesian normalisation on
    // whole molecules; the occupations times the norms give the integral of the density.
    const auto refs = testdata::references();
    for (const char* name : {"ethene-spherical", "ethene", "formaldehyde"}) {
        SCOPED_TRACE(name);
        const Wavefunction w =
            wfn::read_wavefunction_file(testdata::example_path(std::string(name) + ".molden"));
        const auto s = occupied_overlaps(w);
        for (std::size_t i = 0; i < s.size(); ++i)
            for (std::size_t j = 0; j < s.size(); ++j)
                EXPECT_NEAR(s[i][j], i == j ? 1.0 : 0.0, 1e-9) << i << ", " << j;
        double count = 0.0;
        std::size_t k = 0;
        for (const auto& o : w.orbitals)
            if (o.occupation > 0.0) count += o.occupation * s[k][k], ++k;
        ASSERT_TRUE(refs.count(name));
        EXPECT_NEAR(count, refs.at(name).electrons, 1e-8);
    }
}

// One centre away from the origin, single-primitive spherical d, f and g shells (contraction
// coefficients other than 1, which the normalisation must undo), one orbital per function.
// `before` and `after` hold the flags: before [Atoms] and after [GTO].
std::string solid_harmonic_fixture(const std::string& before = "",
                                   const std::string& after = "[5D7F]\n[9G]\n") {
    std::string text =
        "[Molden Format]\n" + before + "[Atoms] AU\nO 1 8 0.3 -0.2 0.5\n[GTO]\n1 0\n" +
        "d 1 1.00\n 0.8 0.7\nf 1 1.00\n 0.6 1.3\ng 1 1.00\n 0.5 0.4\n\n" + after + "[MO]\n";
    for (int k = 1; k <= 21; ++k)
        text += "Sym= a\nEne= 0.0\nSpin= Alpha\nOccup= 1.0\n" + std::to_string(k) + " 1.0\n";
    return text;
}

TEST(MoldenRead, SphericalFunctionsAreNormalisedRealSolidHarmonicsInMoldenOrder) {
    using P = std::function<double(double, double, double)>;
    const double s3 = std::sqrt(3.0), s15 = std::sqrt(15.0);
    // Real solid harmonics with the norm of x^l, m = 0, +1, -1, +2, -2, ...
    const std::vector<std::pair<int, P>> expected = {
        {2, [](double x, double y, double z) { return (2 * z * z - x * x - y * y) / 2; }},
        {2, [=](double x, double, double z) { return s3 * x * z; }},
        {2, [=](double, double y, double z) { return s3 * y * z; }},
        {2, [=](double x, double y, double) { return s3 / 2 * (x * x - y * y); }},
        {2, [=](double x, double y, double) { return s3 * x * y; }},
        {3,
         [](double x, double y, double z) { return z * (2 * z * z - 3 * x * x - 3 * y * y) / 2; }},
        {3, [](double x, double y,
               double z) { return std::sqrt(3.0 / 8) * x * (4 * z * z - x * x - y * y); }},
        {3, [](double x, double y,
               double z) { return std::sqrt(3.0 / 8) * y * (4 * z * z - x * x - y * y); }},
        {3, [=](double x, double y, double z) { return s15 / 2 * z * (x * x - y * y); }},
        {3, [=](double x, double y, double z) { return s15 * x * y * z; }},
        {3,
         [](double x, double y, double) { return std::sqrt(5.0 / 8) * x * (x * x - 3 * y * y); }},
        {3,
         [](double x, double y, double) { return std::sqrt(5.0 / 8) * y * (3 * x * x - y * y); }},
        {4,
         [](double x, double y, double z) {
             const double r2 = x * x + y * y + z * z;
             return (35 * z * z * z * z - 30 * z * z * r2 + 3 * r2 * r2) / 8;
         }},
        {4,
         [](double x, double y, double z) {
             const double r2 = x * x + y * y + z * z;
             return std::sqrt(10.0) / 4 * x * z * (7 * z * z - 3 * r2);
         }},
        {4,
         [](double x, double y, double z) {
             const double r2 = x * x + y * y + z * z;
             return std::sqrt(10.0) / 4 * y * z * (7 * z * z - 3 * r2);
         }},
        {4,
         [](double x, double y, double z) {
             const double r2 = x * x + y * y + z * z;
             return std::sqrt(5.0) / 4 * (x * x - y * y) * (7 * z * z - r2);
         }},
        {4,
         [](double x, double y, double z) {
             const double r2 = x * x + y * y + z * z;
             return std::sqrt(5.0) / 2 * x * y * (7 * z * z - r2);
         }},
        {4, [](double x, double y,
               double z) { return std::sqrt(70.0) / 4 * x * z * (x * x - 3 * y * y); }},
        {4, [](double x, double y,
               double z) { return std::sqrt(70.0) / 4 * y * z * (3 * x * x - y * y); }},
        {4,
         [](double x, double y, double) {
             return std::sqrt(35.0) / 8 * (x * x * x * x - 6 * x * x * y * y + y * y * y * y);
         }},
        {4,
         [](double x, double y, double) { return std::sqrt(35.0) / 2 * x * y * (x * x - y * y); }},
    };
    const double exponent[5] = {0, 0, 0.8, 0.6, 0.5};
    const Wavefunction w = wfn::read_molden(solid_harmonic_fixture(), "harmonics.molden");
    ASSERT_EQ(w.orbitals.size(), expected.size());
    const Vec3 centre = w.nuclei[0].position;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> offset(-1.2, 1.2);
    for (int k = 0; k < 10; ++k) {
        const Vec3 x = {centre[0] + offset(rng), centre[1] + offset(rng), centre[2] + offset(rng)};
        const Vec3 d = x - centre;
        for (std::size_t f = 0; f < expected.size(); ++f) {
            const int l = expected[f].first;
            const double a = exponent[l];
            const double want = axial_norm(a, l) * expected[f].second(d[0], d[1], d[2]) *
                                std::exp(-a * wfn::dot(d, d));
            EXPECT_NEAR(orbital_value(w, f, x), want, 1e-12 * (1 + std::abs(want)))
                << "function " << f + 1;
        }
    }
    const auto s = occupied_overlaps(w);
    for (std::size_t i = 0; i < s.size(); ++i)
        for (std::size_t j = 0; j < s.size(); ++j)
            EXPECT_NEAR(s[i][j], i == j ? 1.0 : 0.0, 1e-12) << i << ", " << j;
}

TEST(MoldenRead, CartesianNormalisationIsTakenFromTheOrbitals) {
    // The same normalised orbital 0.6 d_xx + 0.8 d_xy as a writer that normalises every
    // Cartesian component writes it, and as one that gives all components the norm factor
    // of x^l writes it (the xy coefficient then sqrt(3) larger).
    const auto fixture = [](const std::string& xy) {
        return "[Molden Format]\n[Atoms] Angs\nC 1 6 0.1 0.2 -0.3\n[GTO]\n1 0\nd 1 1.00\n 0.9 "
               "1.0\n\n"
               "[MO]\nSym= a\nEne= -0.1\nSpin= Alpha\nOccup= 2.0\n 1 0.6\n 4 " +
               xy + "\n";
    };
    const double a = 0.9;
    const double n_xx = axial_norm(a, 2), n_xy = std::pow(2 * a / std::numbers::pi, 0.75) * 4 * a;
    for (const std::string& xy : {std::string("0.8"), std::to_string(0.8 * std::sqrt(3.0))}) {
        SCOPED_TRACE(xy);
        const Wavefunction w = wfn::read_molden(fixture(xy), "cartesian.molden");
        const Vec3 centre = w.nuclei[0].position;
        const double angstrom[3] = {0.1, 0.2, -0.3};
        for (int k = 0; k < 3; ++k)  // to bohr with CODATA 2018's bohr radius
            EXPECT_NEAR(centre[k], angstrom[k] / 0.529177210903, 1e-14);
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> offset(-1.0, 1.0);
        for (int k = 0; k < 10; ++k) {
            const Vec3 d = {offset(rng), offset(rng), offset(rng)};
            const double want = (0.6 * n_xx * d[0] * d[0] + 0.8 * n_xy * d[0] * d[1]) *
                                std::exp(-a * wfn::dot(d, d));
            EXPECT_NEAR(orbital_value(w, 0, centre + d), want, 1e-6 * n_xx);
        }
    }
}

TEST(MoldenRead, SpShellIsAnSShellAndAPShellSharingExponents) {
    const std::string head =
        "[Molden Format]\n[Atoms] AU\nC 1 6 0.0 0.0 0.0\nH 2 1 0.4 0.3 1.9\n[GTO]\n";
    // Orbitals on the s, the x and the z function of the sp shell, each normalised and
    // orthogonal to the others (one centre), so that both files pass the orthonormality check.
    const std::string tail =
        "2 0\ns 1 1.00\n 0.9 1.0\n\n[MO]\nSym= a\nEne= -0.5\nSpin= Alpha\nOccup= 2.0\n"
        " 1 1.0\nSym= a\nEne= -0.4\nSpin= Alpha\nOccup= 2.0\n 2 0.6\n 4 0.8\n";
    const std::string sp = "1 0\nsp 2 1.00\n 3.0 0.4 0.3\n 0.5 0.7 0.8\n\n";
    const std::string split = "1 0\ns 2 1.00\n 3.0 0.4\n 0.5 0.7\np 2 1.00\n 3.0 0.3\n 0.5 0.8\n\n";
    const Wavefunction a = wfn::read_molden(head + sp + tail, "sp.molden");
    const Wavefunction b = wfn::read_molden(head + split + tail, "split.molden");
    const wfn::OrbitalDensity da(a), db(b);
    std::mt19937 rng(11);
    for (int k = 0; k < 10; ++k) {
        const Vec3 x = random_point_near(a, rng);
        EXPECT_NEAR(da.evaluate(x).rho, db.evaluate(x).rho, 1e-14 * db.evaluate(x).rho);
    }
}

// A small valid file; each bad case below changes one thing in it. Its orbital coefficients
// have twelve decimals, as writers print them: the check then looks for 1e-6, not for the
// rounding of one decimal.
//  1 [Molden Format]     8  3.0 0.4        15  0.9 1.0       22  1 0.600000000000
//  2 [Atoms] AU          9  0.5 0.7        16                23  2 0.800000000000
//  3 C 1 6 0 0 0        10 p 1 1.00        17 [MO]           24  4 0.000000000000
//  4 H 2 1 0 0 2        11  0.8 1.0        18 Sym= a         25  5 0.000000000000
//  5 [GTO]              12                 19 Ene= -0.5
//  6 1 0                13 2 0             20 Spin= Alpha
//  7 s 2 1.00           14 s 1 1.00        21 Occup= 2.0
const std::string good_molden =
    "[Molden Format]\n[Atoms] AU\nC 1 6 0.0 0.0 0.0\nH 2 1 0.0 0.0 2.0\n[GTO]\n1 0\n"
    "s 2 1.00\n 3.0 0.4\n 0.5 0.7\np 1 1.00\n 0.8 1.0\n\n2 0\ns 1 1.00\n 0.9 1.0\n\n"
    "[MO]\nSym= a\nEne= -0.5\nSpin= Alpha\nOccup= 2.0\n 1 0.600000000000\n 2 0.800000000000\n"
    " 4 0.000000000000\n 5 0.000000000000\n";

TEST(MoldenRead, BrokenFilesFailWithTheLineAndWhatWasExpected) {
    ASSERT_NO_THROW(wfn::read_molden(good_molden, "bad.molden"));
    const std::vector<testdata::BrokenFile> cases = {
        {"short atom line", "H 2 1 0.0 0.0 2.0", "H 2 1 0.0 0.0",
         "bad.molden:4: expected an atom line 'symbol number Z x y z'"},
        {"no unit", "[Atoms] AU", "[Atoms]",
         "bad.molden:2: expected '[Atoms] AU' or '[Atoms] Angs'"},
        {"atomic number", "C 1 6", "C 1 -6",
         "bad.molden:3: expected an atomic number from 0 to 118"},
        {"NaN coordinate", "0.0 0.0 2.0", "0.0 nan 2.0",
         "bad.molden:4: expected an atom line 'symbol number Z x y z' with finite coordinates"},
        {"unknown shell type", "p 1 1.00", "i 1 1.00",
         "bad.molden:10: expected a shell line 's|p|d|f|g|h|sp nprim scale' (a shell type s, p, "
         "d, f, g, h or sp, found 'i')"},
        {"shell without a count", "p 1 1.00", "p",
         "bad.molden:10: expected a shell line 's|p|d|f|g|h|sp nprim scale' with a positive "
         "primitive count"},
        {"shell before its atom", "[GTO]\n1 0\n", "[GTO]\n",
         "bad.molden:6: expected an atom line 'atom_number 0' before the shells"},
        {"count runs into the next shell", "s 2 1.00", "s 3 1.00",
         "bad.molden:10: expected primitive 3 of 3 ('exponent coefficient')"},
        {"count falls short", "s 2 1.00", "s 1 1.00",
         "bad.molden:9: expected a shell line 's|p|d|f|g|h|sp nprim scale' or an atom line "
         "'atom_number 0'"},
        {"count runs past the atom", "s 1 1.00\n 0.9", "s 2 1.00\n 0.9",
         "bad.molden:16: expected primitive 2 of 2 ('exponent coefficient')"},
        {"file ends in a shell", "", "s 2 1.00\n 3.0 0.4\n",
         "bad.molden: unexpected end of file, expected primitive 2 of 2 ('exponent coefficient')"},
        {"atom not in [Atoms]", "2 0\n", "3 0\n",
         "bad.molden:14: expected a shell of an atom of [Atoms] (1 to 2), found atom 3"},
        {"NaN exponent", " 0.8 1.0", " nan 1.0",
         "bad.molden:11: expected primitive 1 of 1 ('exponent coefficient') with finite numbers"},
        {"overflowing exponent", " 0.9 1.0", " 1e999 1.0",
         "bad.molden:15: expected primitive 1 of 1 ('exponent coefficient') with finite numbers"},
        {"negative exponent", " 3.0 0.4", " -3.0 0.4",
         "bad.molden:8: expected primitive 1 of 2 ('exponent coefficient') with a positive "
         "exponent"},
        {"zero contraction", " 0.9 1.0", " 0.9 0.0",
         "bad.molden:14: expected a shell whose contraction can be normalised"},
        {"coefficient index past the basis", " 5 0.0", " 6 0.0",
         "bad.molden:25: expected a coefficient line 'index coefficient' with an index from 1 to "
         "5"},
        {"overflowing coefficient", " 5 0.0", " 5 1D999",
         "bad.molden:25: expected a coefficient line 'index coefficient' with an index from 1 to 5 "
         "and a finite coefficient"},
        {"no occupation", "Occup= 2.0\n", "",
         "bad.molden:21: expected 'Occup= number' before the coefficients of orbital 1"},
        {"occupation above 2", "Occup= 2.0", "Occup= 3.0",
         "bad.molden:21: expected 'Occup=' an occupation from 0 to 2"},
        {"unknown spin", "Spin= Alpha", "Spin= Gamma",
         "bad.molden:20: expected 'Spin= Alpha' or 'Spin= Beta'"},
        // Files without a density say what they lack.
        {"nothing occupied", "Occup= 2.0", "Occup= 0.0",
         "bad.molden: no orbital is occupied (every occupation is 0): the file holds no "
         "electrons, so there is no electron density to read"},
        {"no [MO]", "", " 0.9 1.0\n",
         "bad.molden: holds no orbitals (no [MO] section, or an empty one): there is no electron "
         "density to read"},
        {"no [Atoms]", "[Atoms] AU\nC 1 6 0.0 0.0 0.0\nH 2 1 0.0 0.0 2.0\n", "",
         "bad.molden: expected an [Atoms] section"},
        {"[MO] before [GTO]", "[GTO]", "[Basis]",
         "bad.molden:17: expected the [GTO] section before [MO]"},
        {"two [Atoms]", "[GTO]", "[Atoms] AU\nC 1 6 0 0 0\n[GTO]",
         "bad.molden:5: expected one [Atoms] section only"},
        {"atom number twice", "H 2 1", "H 1 1",
         "bad.molden:4: expected an atom number not given before (1 is)"},
        {"orbital not normalised", " 2 0.8", " 2 0.7",
         "bad.molden: the occupied orbitals are not orthonormal under any basis convention known "
         "for Molden files: normalised primitives: <1|1> off by 0.15; primitive norms in the "
         "coefficients: <1|1> off by 0.15; at most 1e-06 is rounding, so its density would be "
         "wrong"},
        {"core larger than the nucleus", "[MO]", "[Core]\n1 : 7\n[MO]",
         "bad.molden:18: expected a [Core] line 'atom_number : core_electrons' leaving a charge "
         "from 0 to the atomic number 6"},
        {"[Pseudo] of an atom not in [Atoms]", "[MO]", "[Pseudo]\nC 3 4\n[MO]",
         "bad.molden:18: expected a [Pseudo] line 'symbol atom_number charge' naming an atom of "
         "[Atoms]"},
    };
    testdata::expect_failures(good_molden, cases, wfn::read_molden, "bad.molden");
}

TEST(MoldenRead, FlagsCountWhereverTheyStandAndHoweverManyShareALine) {
    const Wavefunction reference = wfn::read_molden(solid_harmonic_fixture(), "flags.molden");
    const std::vector<std::pair<std::string, std::string>> placements = {
        {"[5D]\n[7F]\n[9G]\n", ""},     // several lines, before [Atoms]
        {"", "[5D][7F][9G]\n"},         // one line, after [GTO]
        {"[9G] [5D7F]\n", ""},          // one line, blanks between
        {"[9G]\n", "[5D10F]\n[7F]\n"},  // f made spherical after [5D10F] made it Cartesian
    };
    std::mt19937 rng(13);
    std::uniform_real_distribution<double> offset(-1.2, 1.2);
    for (const auto& [before, after] : placements) {
        SCOPED_TRACE(before + "|" + after);
        const Wavefunction w =
            wfn::read_molden(solid_harmonic_fixture(before, after), "flags.molden");
        ASSERT_EQ(w.orbitals.size(), reference.orbitals.size());
        for (int k = 0; k < 5; ++k) {
            const Vec3 x =
                reference.nuclei[0].position + Vec3{offset(rng), offset(rng), offset(rng)};
            for (std::size_t f = 0; f < w.orbitals.size(); ++f)
                EXPECT_NEAR(orbital_value(w, f, x), orbital_value(reference, f, x), 1e-12);
        }
    }
}

// One h shell (one primitive, a contraction coefficient the normalisation must undo) on an
// atom away from the origin, one orbital per function.
std::string h_shell_fixture(bool spherical) {
    std::string text =
        "[Molden Format]\n[Atoms] AU\nCu 1 29 0.2 0.1 -0.4\n[GTO]\n1 0\n"
        "h 1 1.00\n 0.7 0.3\n\n";
    text += spherical ? "[5D]\n[9G]\n[MO]\n" : "[MO]\n";
    for (int k = 1; k <= (spherical ? 11 : 21); ++k)
        text += "Sym= a\nEne= 0.0\nSpin= Alpha\nOccup= 1.0\n" + std::to_string(k) + " 1.0\n";
    return text;
}

TEST(MoldenRead, HShellsAreNormalisedSphericalAndCartesian) {
    const double a = 0.7;
    {
        // Spherical h: all eleven orthonormal, and two of them against their closed forms
        // (m = 0: r^5 P5(cos theta); m = +5: the real part of (x + iy)^5), with the norm of x^5.
        const Wavefunction w = wfn::read_molden(h_shell_fixture(true), "h.molden");
        ASSERT_EQ(w.orbitals.size(), 11u);
        const auto s = occupied_overlaps(w);
        for (std::size_t i = 0; i < s.size(); ++i)
            for (std::size_t j = 0; j < s.size(); ++j)
                EXPECT_NEAR(s[i][j], i == j ? 1.0 : 0.0, 1e-12) << i << ", " << j;
        std::mt19937 rng(17);
        std::uniform_real_distribution<double> offset(-1.2, 1.2);
        for (int k = 0; k < 5; ++k) {
            const Vec3 d = {offset(rng), offset(rng), offset(rng)};
            const double x = d[0], y = d[1], z = d[2], r2 = wfn::dot(d, d);
            const double g = axial_norm(a, 5) * std::exp(-a * r2);
            const double m0 = (63 * std::pow(z, 5) - 70 * z * z * z * r2 + 15 * z * r2 * r2) / 8;
            const double m5 = std::sqrt(126.0) / 16 *
                              (std::pow(x, 5) - 10 * x * x * x * y * y + 5 * x * std::pow(y, 4));
            const Vec3 at = w.nuclei[0].position + d;
            EXPECT_NEAR(orbital_value(w, 0, at), g * m0, 1e-12 * (1 + std::abs(g * m0)));
            EXPECT_NEAR(orbital_value(w, 9, at), g * m5, 1e-12 * (1 + std::abs(g * m5)));
        }
    }
    {
        // Cartesian h: every component normalised on its own (Molden's definition), in the
        // order of the pattern of g: x^5 first, then y^5, z^5, x^4 y, ...
        const Wavefunction w = wfn::read_molden(h_shell_fixture(false), "h.molden");
        ASSERT_EQ(w.orbitals.size(), 21u);
        const auto s = occupied_overlaps(w);
        for (std::size_t i = 0; i < s.size(); ++i) EXPECT_NEAR(s[i][i], 1.0, 1e-12) << i;
        const std::array<int, 3> expected_first[] = {{5, 0, 0}, {0, 5, 0}, {0, 0, 5}, {4, 1, 0}};
        const testdata::Expansion e = testdata::expand(w);
        for (std::size_t f = 0; f < 4; ++f) {
            for (std::size_t p = 0; p < e.primitives.size(); ++p) {
                if (e.orbitals[f][p] == 0.0) continue;
                EXPECT_EQ(e.primitives[p].powers, expected_first[f]) << "function " << f + 1;
            }
        }
    }
}

TEST(MoldenRead, GtoBlocksFollowTheAtomNumbersOfAtomsInAnyOrder) {
    // One orbital on oxygen's s, one on its x and z functions: the hydrogen carries none, so a
    // basis put on the wrong atom moves density visibly.
    const std::string o_shells = "s 2 1.00\n 5.0 0.4\n 0.9 0.7\np 1 1.00\n 1.1 1.0\n";
    const std::string h_shells = "s 1 1.00\n 0.6 1.0\n";
    const std::string o = "O 1 8 0.0 0.0 0.0\n", h = "H 2 1 0.3 0.2 1.8\n";
    // Orbital 1 on oxygen's s function, orbital 2 = 0.6 x + 0.8 z on oxygen; [Pseudo] leaves
    // oxygen the three electrons that make the molecule neutral.
    const auto file = [&](const std::string& atoms, bool h_first, const std::string& s_line,
                          const std::string& xz_lines) {
        return "[Molden Format]\n[Atoms] AU\n" + atoms + "[Pseudo]\nO 1 3\n[GTO]\n" +
               (h_first ? "2 0\n" + h_shells + "\n1 0\n" + o_shells
                        : "1 0\n" + o_shells + "\n2 0\n" + h_shells) +
               "\n[MO]\nSym= a\nEne= -1\nSpin= Alpha\nOccup= 2.0\n" + s_line +
               "Sym= a\nEne= -0.5\nSpin= Alpha\nOccup= 2.0\n" + xz_lines;
    };
    // Oxygen's functions are 1..4 when it comes first in [GTO], 2..5 after hydrogen.
    const Wavefunction reference = wfn::read_wavefunction(
        file(o + h, false, " 1 1.0\n", " 2 0.6\n 4 0.8\n"), "in-order.molden");
    const std::vector<std::pair<const char*, std::string>> variants = {
        {"[GTO] hydrogen first", file(o + h, true, " 2 1.0\n", " 3 0.6\n 5 0.8\n")},
        {"[Atoms] hydrogen first", file(h + o, false, " 1 1.0\n", " 2 0.6\n 4 0.8\n")},
    };
    const wfn::OrbitalDensity expected(reference);
    std::mt19937 rng(19);
    for (const auto& [what, text] : variants) {
        SCOPED_TRACE(what);
        const Wavefunction w = wfn::read_wavefunction(text, "reordered.molden");
        const wfn::OrbitalDensity got(w);
        for (int k = 0; k < 20; ++k) {
            const Vec3 x = random_point_near(reference, rng);
            EXPECT_NEAR(got.evaluate(x).rho, expected.evaluate(x).rho,
                        1e-12 * (1 + expected.evaluate(x).rho));
        }
    }
}

TEST(MoldenRead, CoreSectionsGiveTheNucleiTheirValenceCharge) {
    // Sodium with a 10-electron core: one valence electron in one s function.
    const std::string head = "[Molden Format]\n[Atoms] AU\nNa 1 11 0.0 0.0 0.0\n";
    const std::string tail =
        "[GTO]\n1 0\ns 1 1.00\n 0.4 1.0\n\n[MO]\nSym= a\nEne= -0.2\n"
        "Spin= Alpha\nOccup= 1.0\n 1 1.0\n";
    for (const std::string& section :
         {std::string("[Pseudo]\nNa 1 1\n"), std::string("[Core]\n1 : 10\n"),
          std::string("[Nval]\nNa 1\n"), std::string("[Core]\nNa 10\n")}) {
        SCOPED_TRACE(section);
        for (const std::string& text : {head + section + tail, section + head + tail}) {
            const Wavefunction w = wfn::read_wavefunction(text, "ecp.molden");
            EXPECT_EQ(w.nuclei[0].atomic_number, 11);
            EXPECT_EQ(w.nuclei[0].charge, 1.0);
            EXPECT_NE(w.conventions.find("valence-only density at Na1 (10 core electrons)"),
                      std::string::npos)
                << w.conventions;
        }
    }
}

bool readable(const std::string& path) { return std::ifstream(path).good(); }

TEST(MoldenRead, AmmoniaOfThreeWritersHasOneDensityAtTheNHBondCriticalPoint) {
    // The same geometry and basis (pure d) from ORCA, Turbomole and Molpro 2012: one
    // calculation by three programs, whose SCF convergence differs by some 1e-5 in the density.
    // A convention read wrong (Turbomole's Cartesian factors, ORCA's primitive norms) moves
    // the bcp density by far more.
    const char* files[] = {"nh3_molpro2012.molden", "nh3_orca.molden", "nh3_turbomole.molden"};
    for (const char* file : files)
        if (!readable(other_program_file(file))) GTEST_SKIP() << "no " << other_program_file(file);
    std::vector<double> rho;
    for (const char* file : files) {
        const std::string path = other_program_file(file);
        const Wavefunction w = wfn::read_wavefunction_file(path);
        const wfn::OrbitalDensity field(w);
        rho.push_back(
            bondpath::find_bond_critical_point(field, bondpath::molecule_of(w), 0, 1).property.rho);
    }
    for (double r : rho) EXPECT_NEAR(r, rho[0], 2e-4 * rho[0]);
}

// The Molden file with every orbital coefficient times `scale`, then cut (not rounded) to
// `decimals` decimals, as writers of fixed decimals print them.
std::string cut_coefficients(const std::string& text, int decimals, double scale = 1.0) {
    std::istringstream in(text);
    std::string out, line;
    bool in_mo = false;
    const double unit = std::pow(10.0, decimals);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        if (!first.empty() && first[0] == '[') in_mo = first == "[MO]";
        double value = 0.0;
        if (in_mo && line.find('=') == std::string::npos && (fields >> value)) {
            value *= scale;
            char buf[64];
            std::snprintf(buf, sizeof buf, " %s %.*f", first.c_str(), decimals,
                          std::trunc(value * unit) / unit);
            line = buf;
        }
        out += line + "\n";
    }
    return out;
}

// Coefficients printed with 6 decimals are off orthonormal by up to some 1e-5 under the right
// convention: the file reads at its own precision, chooses the convention it chose at full
// precision, and gives the bcp of the full file to 1e-4. Orbitals 0.1% too long fit no
// convention even at that precision.
TEST(MoldenRead, CoefficientsOfSixDecimalsReadAtTheirOwnPrecision) {
    for (const char* name : {"water-ccpvtz-pure", "hf-ccpvqz-cart"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string(SAME_CALCULATION_DIR) + "/" + name + ".psi4.molden";
        const std::string full_text = testdata::file_text(path);
        const Wavefunction full = wfn::read_wavefunction(full_text, "full.molden");
        const Wavefunction cut =
            wfn::read_wavefunction(cut_coefficients(full_text, 6), "cut.molden");
        EXPECT_EQ(cut.conventions, full.conventions);
        const wfn::OrbitalDensity full_field(full), cut_field(cut);
        const bondpath::Molecule mol = bondpath::molecule_of(full);
        const bondpath::CriticalPoint a = bondpath::find_bond_critical_point(full_field, mol, 0, 1);
        const bondpath::CriticalPoint b = bondpath::find_bond_critical_point(cut_field, mol, 0, 1);
        EXPECT_LT(wfn::distance(a.position, b.position), 1e-4);
        EXPECT_NEAR(b.property.rho, a.property.rho, 1e-4);
        try {
            wfn::read_wavefunction(cut_coefficients(full_text, 6, 1.001), "long.molden");
            ADD_FAILURE() << "orbitals 0.1% too long were read";
        } catch (const wfn::FormatError& e) {
            EXPECT_NE(std::string(e.what()).find("is rounding"), std::string::npos) << e.what();
        }
    }
}

// The memory a file may ask for is bounded by its size: sixteen dense values for each byte of
// text and 2^20 more. An [MO] section of orbitals that list no coefficients over 2100 Cartesian
// h functions would fill gigabytes from a few kilobytes; it is refused at the first orbital
// beyond the bound, before that orbital's storage is taken.
TEST(MoldenRead, OrbitalsBeyondWhatTheTextCanHoldAreRefused) {
    std::string text = "[Molden Format]\n[Atoms] AU\nH 1 1 0.0 0.0 0.0\n[GTO]\n1 0\n";
    for (int k = 0; k < 100; ++k) text += "h 1 1.0\n1.0 1.0\n";
    text += "\n[MO]\n";
    for (int k = 0; k < 3000; ++k) text += "Occup= 1.0\n";
    const std::size_t functions = 100 * 21;
    const std::size_t fit = (16 * text.size() + (std::size_t{1} << 20)) / functions;
    ASSERT_LT(fit, 3000u);
    try {
        wfn::read_molden(text, "hostile.molden");
        ADD_FAILURE() << "read";
    } catch (const wfn::FormatError& e) {
        const std::size_t line = 5 + 200 + 2 + fit + 1;  // the first orbital beyond the bound
        EXPECT_EQ(std::string(e.what()),
                  "hostile.molden:" + std::to_string(line) +
                      ": expected an [MO] section whose orbitals fit the file (" +
                      std::to_string(fit + 1) + " orbitals of 2100 basis functions)");
    }
}

TEST(MoldenRead, PrintedUnitIsTheLastPlaceOfTheNumberAsWritten) {
    const std::pair<const char*, double> cases[] = {
        {"0.123456", 1e-6},
        {"-.14088313098110E-01", 1e-15},
        {"1.4088313098110D-02", 1e-15},
        {"9.75536582173269773e-01", 1e-18},
        {"1.25-100", 1e-102},
        {"5E-7", 1e-7},
        {"12", 0.0},
        {"-3.", 1.0},
    };
    for (const auto& [token, unit] : cases) {
        SCOPED_TRACE(token);
        EXPECT_NEAR(wfn::printed_unit(token), unit, 1e-9 * unit);
    }
}

TEST(MoldenRead, Psi4FilesGiveTheDensityOfNWChemsFileOfTheSameCalculation) {
    // Psi4 1.3.2 writes Cartesian shells with the norm of x^l, NWChem each component
    // normalised: read right, both give one density (to the digits the files print).
    // The calculations of examples/same-calculation/ that both programs wrote as Molden files.
    const std::string dir = SAME_CALCULATION_DIR;
    for (const char* name :
         {"water-631gs-cart", "water-ccpvtz-pure", "hf-ccpvqz-pure", "ch2-uhf-ccpvtz-pure"}) {
        SCOPED_TRACE(name);
        const std::string psi4 = dir + "/" + name + ".psi4.molden";
        const std::string nwchem = dir + "/" + name + ".nwchem.molden";
        ASSERT_TRUE(readable(psi4) && readable(nwchem)) << "missing " << psi4 << " or " << nwchem;
        const Wavefunction a = wfn::read_wavefunction_file(psi4);
        const Wavefunction b = wfn::read_wavefunction_file(nwchem);
        EXPECT_EQ(a.conventions.substr(0, 4), "Psi4");
        const wfn::OrbitalDensity da(a), db(b);
        std::mt19937 rng(23);
        for (int k = 0; k < 40; ++k) {
            const Vec3 x = random_point_near(b, rng);
            const double want = db.evaluate(x).rho;
            EXPECT_NEAR(da.evaluate(x).rho, want, 1e-6 * want + 1e-10) << "point " << k;
        }
    }
}

}  // namespace
