// Empty sets through the readers, the self-check and the density engine: a spin set that holds
// no occupied orbital, a shell list or an orbital set of size 0. One hydrogen atom (or helium)
// with s, p and Cartesian d functions, its one occupied orbital a single normalised s Gaussian,
// written in each format: every reader must give that Gaussian's closed-form density, and an
// empty list must end in a message, not in a look at an element that is not there (these
// tests run in the sanitizer build too, where such a look stops them).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "example_files.hpp"
#include "wavefunction/basis/shells.hpp"
#include "wavefunction/check/self_check.hpp"
#include "wavefunction/density/density.hpp"
#include "wavefunction/formats/read.hpp"

namespace {

using wfn::Vec3;
using wfn::operator-;

constexpr double s_exponent = 0.9;  // of the occupied s Gaussian; p 0.8 and d 0.6 stay empty
const Vec3 centre = {0.1, -0.2, 0.3};

// --- a formatted checkpoint of one atom ---

std::string fchk_field(const std::string& label, char type, const std::string& value) {
    std::string line = label;
    line.resize(43, ' ');
    return line + type + "   " + value + "\n";
}

std::string fchk_array(const std::string& label, char type, const std::vector<std::string>& v) {
    std::string out = fchk_field(label, type, "N= " + std::to_string(v.size()));
    for (std::size_t k = 0; k < v.size(); ++k)
        out += " " + v[k] + (k % 5 == 4 || k + 1 == v.size() ? "\n" : "");
    return out;
}

struct FchkAtom {
    int z = 1;
    int alpha = 1, beta = 0;
    bool beta_orbitals = true;  // an unrestricted file: a "Beta MO coefficients" array
    std::vector<std::string> shell_types = {"0", "1", "2"};  // s, p, Cartesian d
    std::size_t orbital_values = 10;  // of each MO array: one orbital of the ten functions
    bool independent_field = true;    // "Number of independent functions" 1, else none
};

// Ten basis functions (s, p x y z, d xx yy zz xy xz yz), one independent orbital: the s
// function alone.
std::string fchk_text(const FchkAtom& a) {
    const std::size_t shells = a.shell_types.size();
    const std::size_t functions = std::vector<std::size_t>{0, 1, 4, 10}[shells];
    const std::vector<std::string> exponents = {"0.9", "0.8", "0.6"};
    std::vector<std::string> orbital(a.orbital_values, "0.0");
    if (!orbital.empty()) orbital[0] = "1.0";
    const auto per_shell = [&](const std::string& v) {
        return std::vector<std::string>(shells, v);
    };
    std::string t =
        "one atom, empty sets\nSP        UHF                                                       "
        "  Gen\n";
    t += fchk_field("Number of atoms", 'I', "1");
    t += fchk_field("Charge", 'I', "0");
    t += fchk_field("Number of electrons", 'I', std::to_string(a.alpha + a.beta));
    t += fchk_field("Number of alpha electrons", 'I', std::to_string(a.alpha));
    t += fchk_field("Number of beta electrons", 'I', std::to_string(a.beta));
    t += fchk_field("Number of basis functions", 'I', std::to_string(functions));
    if (a.independent_field) t += fchk_field("Number of independent functions", 'I', "1");
    t += fchk_array("Atomic numbers", 'I', {std::to_string(a.z)});
    t += fchk_array("Nuclear charges", 'R', {std::to_string(a.z) + ".0"});
    t += fchk_array("Current cartesian coordinates", 'R', {"0.1", "-0.2", "0.3"});
    t += fchk_array("Shell types", 'I', a.shell_types);
    t += fchk_array("Number of primitives per shell", 'I', per_shell("1"));
    t += fchk_array("Shell to atom map", 'I', per_shell("1"));
    t += fchk_array(
        "Primitive exponents", 'R',
        std::vector<std::string>(exponents.begin(), exponents.begin() + static_cast<long>(shells)));
    t += fchk_array("Contraction coefficients", 'R', per_shell("1.0"));
    t += fchk_array("Alpha MO coefficients", 'R', orbital);
    if (a.beta_orbitals) t += fchk_array("Beta MO coefficients", 'R', orbital);
    return t;
}

// --- the same atom in the AIM and Molden formats: an occupied alpha orbital (the s Gaussian)
// and an empty beta one (on p_x) ---

// The s Gaussian's normalisation, all digits, for the formats whose coefficients carry it.
std::string s_norm() {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", std::pow(2.0 * s_exponent / std::numbers::pi, 0.75));
    return buf;
}

std::string wfn_text() {
    return "H atom, empty beta set\n"
           "GAUSSIAN              2 MOL ORBITALS     10 PRIMITIVES        1 NUCLEI\n"
           "  H    1    (CENTRE  1)   0.10000000 -0.20000000  0.30000000  CHARGE =  1.0\n"
           "CENTRE ASSIGNMENTS    1  1  1  1  1  1  1  1  1  1\n"
           "TYPE ASSIGNMENTS      1  2  3  4  5  6  7  8  9 10\n"
           "EXPONENTS  0.9 0.8 0.8 0.8 0.6 0.6 0.6 0.6 0.6 0.6\n"
           "MO  1     MO 0.0        OCC NO =    1.0000000  ORB. ENERGY =   -0.500000\n " +
           s_norm() +
           " 0 0 0 0 0 0 0 0 0\n"
           "MO  2     MO 0.0        OCC NO =    0.0000000  ORB. ENERGY =    0.500000\n"
           " 0 1.5 0 0 0 0 0 0 0 0\n"
           "END DATA\n";
}

std::string wfx_text() {
    return "<Title>\nH atom, empty beta set\n</Title>\n"
           "<Number of Nuclei>\n1\n</Number of Nuclei>\n"
           "<Number of Occupied Molecular Orbitals>\n2\n</Number of Occupied Molecular Orbitals>\n"
           "<Atomic Numbers>\n1\n</Atomic Numbers>\n"
           "<Nuclear Cartesian Coordinates>\n0.1 -0.2 0.3\n</Nuclear Cartesian Coordinates>\n"
           "<Net Charge>\n0.0\n</Net Charge>\n"
           "<Number of Primitives>\n10\n</Number of Primitives>\n"
           "<Primitive Centers>\n1 1 1 1 1 1 1 1 1 1\n</Primitive Centers>\n"
           "<Primitive Types>\n1 2 3 4 5 6 7 8 9 10\n</Primitive Types>\n"
           "<Primitive Exponents>\n0.9 0.8 0.8 0.8 0.6 0.6 0.6 0.6 0.6 0.6\n"
           "</Primitive Exponents>\n"
           "<Molecular Orbital Occupation Numbers>\n1.0 0.0\n"
           "</Molecular Orbital Occupation Numbers>\n"
           "<Molecular Orbital Spin Types>\nAlpha Beta\n</Molecular Orbital Spin Types>\n"
           "<Molecular Orbital Primitive Coefficients>\n<MO Number>\n1\n</MO Number>\n" +
           s_norm() +
           " 0 0 0 0 0 0 0 0 0\n<MO Number>\n2\n</MO Number>\n0 1.5 0 0 0 0 0 0 0 0\n"
           "</Molecular Orbital Primitive Coefficients>\n";
}

const std::string molden_gto =
    "[GTO]\n1 0\ns 1 1.00\n 0.9 1.0\np 1 1.00\n 0.8 1.0\nd 1 1.00\n 0.6 1.0\n\n";

std::string molden_text(const std::string& gto = molden_gto) {
    return "[Molden Format]\n[Atoms] AU\nH 1 1 0.1 -0.2 0.3\n" + gto +
           "[MO]\nSym= a\nEne= -0.5\nSpin= Alpha\nOccup= 1.0\n 1 1.0\n"
           "Sym= a\nEne= 0.5\nSpin= Beta\nOccup= 0.0\n 2 1.0\n";
}

// --- the closed forms of `electrons` in the s Gaussian ---

double gaussian_rho(double electrons, const Vec3& x) {
    const Vec3 d = x - centre;
    return electrons * std::pow(2.0 * s_exponent / std::numbers::pi, 1.5) *
           std::exp(-2.0 * s_exponent * wfn::dot(d, d));
}

// G = 1/2 n |grad phi|^2 with grad phi = -2 a d phi: 2 a^2 |d|^2 rho.
double gaussian_kinetic(double electrons, const Vec3& x) {
    const Vec3 d = x - centre;
    return 2.0 * s_exponent * s_exponent * wfn::dot(d, d) * gaussian_rho(electrons, x);
}

void expect_gaussian_density(const wfn::Wavefunction& w, double electrons) {
    EXPECT_NEAR(wfn::measure_orbitals(w).electrons, electrons, 1e-12);
    const wfn::OrbitalDensity field(w);
    for (const Vec3& x : {Vec3{0.1, -0.2, 0.3}, Vec3{0.5, 0.1, -0.2}, Vec3{-0.7, 0.6, 1.1}}) {
        const wfn::DensityPoint p = field.evaluate_with_kinetic(x);
        EXPECT_NEAR(p.rho, gaussian_rho(electrons, x), 1e-12 * gaussian_rho(electrons, x));
        EXPECT_NEAR(p.kinetic, gaussian_kinetic(electrons, x), 1e-12 * gaussian_rho(electrons, x));
    }
}

TEST(EmptySets, ASpinSetWithoutOccupiedOrbitalsReadsInEveryFormat) {
    FchkAtom helium;
    helium.z = 2;
    helium.alpha = helium.beta = 1;
    helium.beta_orbitals = false;
    FchkAtom open_shell;  // restricted open shell: no beta orbitals at all
    open_shell.beta_orbitals = false;
    const struct {
        const char* what;
        std::string name, text;
        double electrons;
    } cases[] = {
        // The checkpoint of the fuzz finding's kind: Cartesian d shells, whose convention the
        // occupied orbitals cannot tell (none has a d component), and an empty beta set.
        {"unrestricted checkpoint, no beta electron", "h.fchk", fchk_text(FchkAtom{}), 1.0},
        {"restricted open-shell checkpoint", "h-rohf.fchk", fchk_text(open_shell), 1.0},
        {"restricted checkpoint, no d in the orbitals", "he.fchk", fchk_text(helium), 2.0},
        {".wfn with an empty orbital", "h.wfn", wfn_text(), 1.0},
        {".wfx with an empty beta set", "h.wfx", wfx_text(), 1.0},
        {"Molden with an empty beta set", "h.molden", molden_text(), 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const wfn::Wavefunction w = wfn::read_wavefunction(c.text, c.name);
        expect_gaussian_density(w, c.electrons);
    }
}

TEST(EmptySets, AnEmptyShellListOrOrbitalSetIsAMessage) {
    FchkAtom no_shells;  // nor a count of independent functions: as many as basis functions
    no_shells.shell_types = {};
    no_shells.orbital_values = 0;
    no_shells.independent_field = false;
    FchkAtom no_orbital;
    no_orbital.orbital_values = 0;
    const std::string one = "GAUSSIAN              2 MOL ORBITALS     10 PRIMITIVES";
    const struct {
        const char* what;
        std::string name, text;
        std::string message;
    } cases[] = {
        {"checkpoint without shells", "x.fchk", fchk_text(no_shells),
         "x.fchk:15: expected at least one shell"},
        {"checkpoint with an empty orbital array", "x.fchk", fchk_text(no_orbital),
         "x.fchk:26: expected 'Alpha MO coefficients' with N= 10, found N= 0"},
        {".wfn without orbitals", "x.wfn",
         std::string(wfn_text())
             .replace(wfn_text().find(one), one.size(),
                      "GAUSSIAN              0 MOL ORBITALS     10 PRIMITIVES"),
         "x.wfn:2: expected the line 'GAUSSIAN n MOL ORBITALS n PRIMITIVES n NUCLEI' with "
         "positive counts"},
        {".wfx without primitives", "x.wfx",
         std::string(wfx_text()).replace(wfx_text().find("\n10\n"), 4, "\n0\n"), "x.wfx:"},
        {"Molden without shells", "x.molden", molden_text("[GTO]\n1 0\n\n"),
         "x.molden:12: expected a coefficient line 'index coefficient' with an index from 1 "
         "to 0"},
        {"Molden with an empty [MO] section", "x.molden",
         "[Molden Format]\n[Atoms] AU\nH 1 1 0.1 -0.2 0.3\n" + molden_gto + "[MO]\n",
         "x.molden: holds no orbitals (no [MO] section, or an empty one)"},
        {"Molden with no occupied orbital", "x.molden",
         std::string(molden_text()).replace(molden_text().find("Occup= 1.0"), 10, "Occup= 0.0"),
         "x.molden: no orbital is occupied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            wfn::read_wavefunction(c.text, c.name);
            ADD_FAILURE() << "no error";
        } catch (const wfn::FormatError& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message) << e.what();
        }
    }
}

// The self-check's measures of a model whose orbitals are all empty, and of one without
// a basis: no overlap to take, no electrons.
TEST(EmptySets, TheSelfCheckMeasuresNoOrbitals) {
    wfn::Wavefunction w = wfn::read_wavefunction(molden_text(), "h.molden");
    for (wfn::Orbital& o : w.orbitals) o.occupation = 0.0;
    for (const bool basis : {true, false}) {
        SCOPED_TRACE(basis ? "basis" : "no basis");
        if (!basis) {
            w.basis = wfn::Basis{};
            for (wfn::Orbital& o : w.orbitals) o.coefficients.clear();
        }
        const wfn::CheckResult r = wfn::measure_orbitals(w);
        EXPECT_EQ(r.orthonormality_error, 0.0);
        EXPECT_EQ(r.electrons, 0.0);
        EXPECT_EQ(r.nuclear_charge, 1.0);
    }
}

// The density engine with no orbitals over a basis: an extra density alone (a core without
// valence, say) gives that density, its derivatives and its von Weizsaecker G; with nothing at
// all, zero.
TEST(EmptySets, TheDensityOfNoOrbitalsIsTheExtraDensityAlone) {
    wfn::Wavefunction w;
    w.nuclei.push_back(wfn::Nucleus{"H", 1, 1.0, centre});
    const double c = 1.3, a = 0.7;  // rho = c exp(-a r^2)
    // A basis function of the extra primitive's centre and exponent: the two share a group.
    w.basis = wfn::primitive_basis({wfn::Primitive{0, {1, 0, 0}, a}});
    w.edf_primitives.push_back(wfn::Primitive{0, {0, 0, 0}, a});
    w.edf_coefficients.push_back(c);
    const wfn::OrbitalDensity field(w);
    const wfn::OrbitalDensity nothing(wfn::Wavefunction{});
    const Vec3 x = {0.6, 0.2, -0.4}, d = x - centre;
    const double rho = c * std::exp(-a * wfn::dot(d, d));
    const wfn::DensityPoint p = field.evaluate_with_kinetic(x);
    EXPECT_NEAR(p.rho, rho, 1e-14);
    for (int i = 0; i < 3; ++i) {
        const auto k = static_cast<std::size_t>(i);
        EXPECT_NEAR(p.gradient[k], -2.0 * a * d[k] * rho, 1e-14);
        EXPECT_NEAR(p.hessian[k][k], (4.0 * a * a * d[k] * d[k] - 2.0 * a) * rho, 1e-13);
    }
    // |grad rho|^2 / (8 rho) = a^2 |d|^2 rho / 2
    EXPECT_NEAR(p.kinetic, 0.5 * a * a * wfn::dot(d, d) * rho, 1e-14);
    const wfn::DensityPoint zero = nothing.evaluate_with_kinetic(x);
    EXPECT_EQ(zero.rho, 0.0);
    EXPECT_EQ(zero.kinetic, 0.0);
}

}  // namespace
