// Formatted checkpoint reader: Psi4's files (Cartesian g in Psi4's order, pure d to h, UHF and
// ROHF) against the density Psi4 itself computed at fixed points; the Gaussian and Q-Chem files
// of ../shared/other-programs (read, electrons, orthonormality, a bond critical point, and two
// of them against Psi4's density of the same calculation); natural orbitals of a density
// matrix against the orbitals it came from; the choice of a correlated density; broken files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "becke_quadrature.hpp"
#include "bondpath/report/report_header.hpp"
#include "bondpath/topology/critical_point.hpp"
#include "example_files.hpp"
#include "tests/scratch_dir.hpp"
#include "wavefunction/check/self_check.hpp"
#include "wavefunction/density/density.hpp"
#include "wavefunction/density/density_matrix.hpp"
#include "wavefunction/formats/read.hpp"
#include "wavefunction/formats/writer_conventions.hpp"

namespace {

using testdata::expect_density;
using testdata::file_text;
using wfn::Vec3;

// NAME.rho beside the files: "x y z rho" lines that Psi4 wrote (make-psi4-files.sh).
std::vector<testdata::RhoPoint> psi4_density(const std::string& file) {
    return testdata::density_points(std::string(FCHK_DIR) + "/" + file);
}

std::string fchk_path(const std::string& file) { return std::string(FCHK_DIR) + "/" + file; }
std::string other_path(const std::string& file) {
    return std::string(OTHER_PROGRAMS_DIR) + "/" + file;
}
bool have_other_programs() { return std::filesystem::is_directory(OTHER_PROGRAMS_DIR); }

// The text with one array field rewritten by `edit` (its values as words; N= follows them), or
// dropped when `edit` is empty.
std::string with_array(const std::string& text, const std::string& label,
                       const std::function<void(std::vector<std::string>&)>& edit) {
    const std::size_t start = text.find("\n" + label + " ") + 1;
    EXPECT_NE(start, std::string::npos + 1) << label;
    const std::size_t header_end = text.find('\n', start) + 1;
    const std::string header = text.substr(start, header_end - start);
    const std::size_t count = std::stoul(header.substr(header.find("N=") + 2));
    std::vector<std::string> values;
    std::size_t end = header_end;
    while (values.size() < count) {  // whole lines, as many values as they hold
        const std::size_t next = text.find('\n', end) + 1;
        std::istringstream line(text.substr(end, next - end));
        for (std::string v; line >> v;) values.push_back(v);
        end = next;
    }
    if (!edit) return text.substr(0, start) + text.substr(end);
    edit(values);
    char n[32];
    std::snprintf(n, sizeof n, "N=%12zu\n", values.size());
    std::string out = text.substr(0, start) + header.substr(0, header.find("N=")) + n;
    for (std::size_t k = 0; k < values.size(); ++k)
        out += " " + values[k] + ((k % 5 == 4 || k + 1 == values.size()) ? "\n" : "");
    return out + text.substr(end);
}

std::string without(const std::string& text, const std::vector<std::string>& labels) {
    std::string out = text;
    for (const std::string& label : labels) out = with_array(out, label, nullptr);
    return out;
}

double electrons(const wfn::Wavefunction& w) { return wfn::measure_orbitals(w).electrons; }

TEST(FchkRead, Psi4FilesGiveTheDensityPsi4Computed) {
    const struct {
        const char* file;
        const char* conventions;
        double electrons;
    } cases[] = {
        {"water_cation_cartesian_g_psi4",
         "unrestricted; Cartesian d-h components each normalised; "
         "Cartesian g in Molden's order",
         9},
        {"water_pure_h_psi4", "restricted", 10},
        {"water_cation_rohf_psi4", "unrestricted; Cartesian d-h components each normalised", 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const wfn::Wavefunction w =
            wfn::read_wavefunction_file(fchk_path(std::string(c.file) + ".fchk"));
        EXPECT_EQ(w.conventions,
                  std::string("formatted checkpoint written by Psi4; ") + c.conventions);
        EXPECT_EQ(w.density.kind, wfn::DensityKind::scf);
        EXPECT_NEAR(electrons(w), c.electrons, 1e-9);
        // The file prints eight digits; Psi4 computed from its own unrounded orbitals.
        expect_density(w, psi4_density(std::string(c.file) + ".rho"), 1e-7);
    }
}

// Psi4 writes the one set of ROHF orbitals twice, as alpha and beta; without the beta set the
// file is what a restricted open-shell file is: doubly and singly occupied orbitals.
TEST(FchkRead, RestrictedOpenShellHasDoublyAndSinglyOccupiedOrbitals) {
    const std::string text =
        without(file_text(fchk_path("water_cation_rohf_psi4.fchk")),
                {"Beta Orbital Energies", "Beta MO coefficients", "Spin SCF Density"});
    const wfn::Wavefunction w = wfn::read_wavefunction(text, "rohf.fchk");
    ASSERT_EQ(w.orbitals.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(w.orbitals[i].occupation, i < 4 ? 2.0 : 1.0);
        EXPECT_EQ(w.orbitals[i].spin, wfn::Spin::both);
    }
    EXPECT_NE(w.conventions.find("restricted open shell"), std::string::npos) << w.conventions;
    expect_density(w, psi4_density("water_cation_rohf_psi4.rho"), 1e-7);
}

// Gaussian 03's restricted open-shell checkpoint of CH3 (5 alpha and 4 beta electrons, the
// alpha orbitals alone) stores the alpha density as its "Total SCF Density". Read right, the
// first four orbitals hold two electrons and the fifth one; checked by quadrature apart from
// the reader: the density integrates to 9 electrons, the stored matrix's density to the 5
// alpha ones, and so the spin density 2 rho_alpha - rho to n_alpha - n_beta = 1.
TEST(FchkRead, Gaussian03RestrictedOpenShellReadsFromItsOrbitals) {
    if (!have_other_programs()) GTEST_SKIP() << OTHER_PROGRAMS_DIR << " is absent";
    const std::string path = other_path("ch3_rohf_sto3g_g03.fchk");
    const wfn::Wavefunction w = wfn::read_wavefunction_file(path);
    ASSERT_EQ(w.orbitals.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(w.orbitals[i].occupation, i < 4 ? 2.0 : 1.0);
        EXPECT_EQ(w.orbitals[i].spin, wfn::Spin::both);
    }
    EXPECT_EQ(w.density.kind, wfn::DensityKind::scf);
    EXPECT_EQ(w.conventions,
              "formatted checkpoint; restricted open shell; 'Total SCF Density' not used: it "
              "holds the alpha density alone, as Gaussian 03 writes it for a restricted open "
              "shell");
    std::vector<double> stored;
    with_array(file_text(path), "Total SCF Density", [&](std::vector<std::string>& values) {
        for (const std::string& v : values) stored.push_back(std::stod(v));
    });
    const std::size_t n = w.basis.functions;
    ASSERT_EQ(stored.size(), n * (n + 1) / 2);
    const wfn::OrbitalDensity field(w);
    const std::vector<Vec3> at = wfn::centres(w);
    double total = 0.0, alpha = 0.0;
    testdata::becke_grid(w.nuclei, 80, 24, [&](const Vec3& x, double weight) {
        const std::vector<double> chi = wfn::function_values(w.basis, at, x);
        double rho_alpha = 0.0;
        for (std::size_t i = 0, k = 0; i < n; ++i)
            for (std::size_t j = 0; j <= i; ++j, ++k)
                rho_alpha += (i == j ? 1.0 : 2.0) * stored[k] * chi[i] * chi[j];
        total += weight * field.evaluate(x).rho;
        alpha += weight * rho_alpha;
    });
    EXPECT_NEAR(total, 9.0, 1e-4);
    EXPECT_NEAR(alpha, 5.0, 1e-4);
    EXPECT_NEAR(2.0 * alpha - total, 1.0, 1e-4);
}

// A periodic checkpoint (Gaussian's PBC: the count of translation vectors and the vectors, in
// bohr, beside the atoms) says what it is. A count of 0, as molecular files carry it, reads.
TEST(FchkRead, APeriodicCalculationIsRefusedAsSuch) {
    const std::string good = file_text(fchk_path("water_pure_h_psi4.fchk"));
    const std::string count_at = "Atomic numbers                             I   N=";
    const std::string vectors_at = "Force Field";
    const auto periodic = [&](const char* count, const char* vectors) {
        std::string text = good;
        if (*count) text.insert(text.find(count_at), count);
        if (*vectors) {
            // The vectors after the coordinates (three lines of them here).
            const std::size_t at = text.find("Current cartesian coordinates");
            std::size_t end = at;
            for (int k = 0; k < 3; ++k) end = text.find('\n', end) + 1;
            text.insert(end, vectors);
        }
        return text;
    };
    const char* two = "Number of translation vectors              I                2\n";
    const char* six =
        "Translation vectors                        R   N=           6\n"
        "  9.44863062E+00  0.00000000E+00  0.00000000E+00  0.00000000E+00  9.44863062E+00\n"
        "  0.00000000E+00\n";
    const char* nine =
        "Translation vectors                        R   N=           9\n"
        "  9.44863062E+00  0.00000000E+00  0.00000000E+00  0.00000000E+00  9.44863062E+00\n"
        "  0.00000000E+00  0.00000000E+00  0.00000000E+00  9.44863062E+00\n";
    const std::string refused =
        "), which this program does not treat: it reads the wavefunctions of molecules";
    const struct {
        const char* what;
        std::string text;
        std::string message;  // "": reads
    } cases[] = {
        {"count and vectors", periodic(two, six),
         "pbc.fchk: a periodic calculation (2 translation vectors" + refused},
        {"vectors alone", periodic("", nine),
         "pbc.fchk: a periodic calculation (3 translation vectors" + refused},
        {"a molecule's count of 0",
         periodic("Number of translation vectors              I                0\n",
                  "Translation vectors                        R   N=           0\n"),
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.text, good);
        try {
            wfn::read_wavefunction(c.text, "pbc.fchk");
            EXPECT_EQ(c.message, "");
        } catch (const wfn::FormatError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// Orbitals of NBasis coefficients, NIndep of them: dropping the last three (virtual) orbitals
// and saying so must leave the density as it was.
TEST(FchkRead, FewerIndependentFunctionsThanBasisFunctions) {
    const std::string good = file_text(fchk_path("water_pure_h_psi4.fchk"));
    const wfn::Wavefunction full = wfn::read_wavefunction(good, "full.fchk");
    std::string text = with_array(good, "Alpha MO coefficients", [&](auto& v) {
        v.resize(v.size() - 3 * static_cast<std::size_t>(std::sqrt(v.size())));
    });
    text = with_array(text, "Alpha Orbital Energies", [](auto& v) { v.resize(v.size() - 3); });
    const std::string label = "Number of independent functions";
    const std::size_t at = text.find(label), end = text.find('\n', at);
    const int n = std::stoi(text.substr(end - 6, 6));
    text.replace(at, end - at,
                 label + std::string(12, ' ') + "I" + std::string(15, ' ') + std::to_string(n - 3));
    const wfn::Wavefunction w = wfn::read_wavefunction(text, "fewer.fchk");
    expect_density(w, psi4_density("water_pure_h_psi4.rho"), 1e-7);
    EXPECT_EQ(w.orbitals.size(), full.orbitals.size());
    // The same text with NIndep left at NBasis: the orbital array is too short for it.
    EXPECT_THROW(wfn::read_wavefunction(with_array(good, "Alpha MO coefficients",
                                                   [](auto& v) { v.resize(v.size() - 3); }),
                                        "short.fchk"),
                 wfn::FormatError);
}

// Without orbitals, the SCF density matrix is all there is: its natural orbitals must give the
// density of the orbitals it was made from (lower triangle, overlap and its square root).
TEST(FchkRead, NaturalOrbitalsOfTheScfDensityMatrixGiveTheOrbitalDensity) {
    std::vector<std::string> files = {fchk_path("water_cation_cartesian_g_psi4.fchk"),
                                      fchk_path("water_pure_h_psi4.fchk")};
    if (have_other_programs()) files.push_back(other_path("nitrogen-mp2.fchk"));
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::string good = file_text(file);
        const wfn::Wavefunction orbitals =
            wfn::read_wavefunction(good, file, wfn::ReadOptions{"scf"});
        std::vector<std::string> drop = {"Alpha MO coefficients"};
        if (good.find("\nBeta MO coefficients") != std::string::npos)
            drop.push_back("Beta MO coefficients");
        const wfn::Wavefunction natural =
            wfn::read_wavefunction(without(good, drop), file, wfn::ReadOptions{"scf"});
        EXPECT_EQ(natural.density.kind, wfn::DensityKind::scf);
        EXPECT_NE(natural.conventions.find("natural orbitals of the SCF density"),
                  std::string::npos);
        EXPECT_NEAR(electrons(natural), electrons(orbitals), 1e-6);
        const wfn::OrbitalDensity a(orbitals), b(natural);
        for (const Vec3& x : {Vec3{0.1, 0.2, 0.3}, Vec3{0.5, -0.8, 0.2}, Vec3{-0.4, 1.1, -0.9}}) {
            const wfn::DensityPoint p = a.evaluate(x), q = b.evaluate(x);
            EXPECT_NEAR(q.rho, p.rho, 1e-7 * p.rho);
            EXPECT_NEAR(q.hessian[0][1], p.hessian[0][1], 1e-7 * std::abs(p.hessian[0][0]));
        }
    }
}

// A basis with a function twice over has a singular overlap matrix: the natural orbitals must
// still come out, over the independent part of the basis, with the same density.
TEST(FchkRead, NaturalOrbitalsOfALinearlyDependentBasis) {
    const std::string good = file_text(fchk_path("water_cation_rohf_psi4.fchk"));
    const wfn::Wavefunction orbitals = wfn::read_wavefunction(good, "rohf.fchk");
    // The last shell (s on the second H, three primitives) once more, with no density on it.
    const auto repeat_last = [](std::size_t count) {
        return [count](std::vector<std::string>& v) {
            const std::vector<std::string> last(v.end() - static_cast<std::ptrdiff_t>(count),
                                                v.end());
            v.insert(v.end(), last.begin(), last.end());
        };
    };
    std::string text = without(good, {"Alpha MO coefficients", "Beta MO coefficients"});
    text = with_array(text, "Shell types", repeat_last(1));
    text = with_array(text, "Number of primitives per shell", repeat_last(1));
    text = with_array(text, "Shell to atom map", repeat_last(1));
    text = with_array(text, "Primitive exponents", repeat_last(3));
    text = with_array(text, "Contraction coefficients", repeat_last(3));
    text = with_array(text, "Total SCF Density", [](auto& v) { v.resize(v.size() + 14, "0.0"); });
    const std::string from = "Number of basis functions                  I               13";
    text.replace(text.find(from), from.size(), from.substr(0, from.size() - 2) + "14");
    const wfn::Wavefunction natural = wfn::read_wavefunction(text, "dependent.fchk");
    EXPECT_NEAR(electrons(natural), 9.0, 1e-6);
    expect_density(natural, psi4_density("water_cation_rohf_psi4.rho"), 1e-7);
}

TEST(FchkRead, MostCorrelatedDensityByDefaultAndTheOthersByName) {
    if (!have_other_programs()) GTEST_SKIP() << OTHER_PROGRAMS_DIR << " is absent";
    const std::string path = other_path("nitrogen-mp2.fchk");
    const wfn::Wavefunction mp2 = wfn::read_wavefunction_file(path);
    const wfn::Wavefunction scf = wfn::read_wavefunction_file(path, wfn::ReadOptions{"SCF"});
    const wfn::Wavefunction asked = wfn::read_wavefunction_file(path, wfn::ReadOptions{"mp2"});
    EXPECT_EQ(mp2.density.kind, wfn::DensityKind::mp2);
    EXPECT_EQ(asked.density.kind, wfn::DensityKind::mp2);
    EXPECT_EQ(scf.density.kind, wfn::DensityKind::scf);
    EXPECT_NEAR(electrons(mp2), 7.0, 1e-6);
    // UMP2 natural orbitals: fractional occupations, the SCF ones are whole.
    EXPECT_GT(mp2.orbitals.size(), scf.orbitals.size());
    EXPECT_LT(mp2.orbitals[1].occupation, 1.999);
    const wfn::OrbitalDensity a(mp2), b(scf);
    for (const Vec3& x : {Vec3{0.3, 0.0, 0.0}, Vec3{0.9, 0.4, -0.2}, Vec3{1.5, 1.0, 0.5}}) {
        const double relative = std::abs(a.evaluate(x).rho / b.evaluate(x).rho - 1.0);
        EXPECT_GT(relative, 1e-5);  // correlation moves density ...
        EXPECT_LT(relative, 0.05);  // ... but only a little
    }
    try {
        wfn::read_wavefunction_file(path, wfn::ReadOptions{"cc"});
        ADD_FAILURE() << "no error";
    } catch (const wfn::FormatError& e) {
        EXPECT_EQ(std::string(e.what()), path + ": holds no cc density; it holds scf, mp2");
    }
    // Other formats hold one density only.
    EXPECT_THROW(
        wfn::read_wavefunction_file(testdata::example_path("ethene.wfn"), wfn::ReadOptions{"mp2"}),
        wfn::FormatError);
}

// The rounding the density check allows for: half a unit in the last printed digit.
TEST(FchkRead, HalfAUnitInTheLastPrintedDigit) {
    const struct {
        const char* number;
        double half_unit;
    } cases[] = {
        {"-1.23456789e-01", 5e-10},
        {"2.07738224E+00", 5e-9},
        {"0.00000000e+00", 5e-9},
        {"0.5D+01", 0.5},
        {"1.0-100", 5e-102},
        {"12.5", 0.05},
        {"7", 0.5},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(wfn::printed_half_unit(c.number), c.half_unit, 1e-6 * c.half_unit) << c.number;
}

// The orbitals of a checkpoint must be the density matrix it stores, or the matrix is used.
// By hand: the alpha HOMO and LUMO swapped, which leaves the orbitals orthonormal and the
// electrons right, so that only the stored matrix shows the fault (in the Cartesian g file
// the conventions must then come from that matrix too). The density must be the one Psi4
// computed from its own orbitals.
TEST(FchkRead, OrbitalsThatAreNotTheStoredDensityGiveWayToIt) {
    const struct {
        const char* file;
        std::size_t functions, homo;  // HOMO: 1-based
        const char* conventions;      // after the note on the orbitals
    } cases[] = {
        {"water_pure_h_psi4", 39, 5, "natural orbitals of the SCF density"},
        {"water_cation_cartesian_g_psi4", 38, 5,
         "Cartesian d-h components each normalised; Cartesian g in Molden's order; natural "
         "orbitals of the SCF density"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string good = file_text(fchk_path(std::string(c.file) + ".fchk"));
        const std::string text = with_array(good, "Alpha MO coefficients", [&](auto& v) {
            const auto homo = static_cast<std::ptrdiff_t>((c.homo - 1) * c.functions);
            std::swap_ranges(v.begin() + homo,
                             v.begin() + homo + static_cast<std::ptrdiff_t>(c.functions),
                             v.begin() + homo + static_cast<std::ptrdiff_t>(c.functions));
        });
        const wfn::Wavefunction w = wfn::read_wavefunction(text, "swapped.fchk");
        EXPECT_EQ(w.density.kind, wfn::DensityKind::scf);
        const std::string note =
            "natural orbitals of 'Total SCF Density': the file's orbitals do not reproduce it";
        EXPECT_EQ(bondpath::density_caveat(w).substr(0, note.size()), note);
        EXPECT_NE(w.conventions.find("; orbitals not used: they do not reproduce 'Total SCF "
                                     "Density' (max |P_orbitals - P_file| = "),
                  std::string::npos)
            << w.conventions;
        EXPECT_NE(w.conventions.find(std::string("); ") + c.conventions), std::string::npos)
            << w.conventions;
        expect_density(w, psi4_density(std::string(c.file) + ".rho"), 1e-7);
    }
}

// Psi4 1.3.2's MP2 gradients (make-mp2-files.sh): conventional MP2 stores the SCF density as
// "Total CC Density"; DF-MP2 stores its MP2 density so and writes orbitals that are not the
// SCF ones. The report and the summary line say which density was used and what the file
// called it; every SCF density is the conventional SCF calculation's (DF-SCF is within 1e-5 of
// it), the DF-MP2 density is not (it differs by 1.6e-4 near the oxygen and 1.6% at the bcp).
TEST(FchkRead, Psi4Mp2CheckpointsSayWhichDensityTheyHold) {
    const std::string scf_file = fchk_path("water_convmp2_psi4.fchk");
    const wfn::Wavefunction scf = wfn::read_wavefunction_file(scf_file, wfn::ReadOptions{"scf"});
    const struct {
        const char* file;
        const char* density;  // --density, "" for the default
        const char* kind;
        const char* note;
        bool scf;  // the density is the SCF one
    } cases[] = {
        {"water_convmp2_psi4.fchk", "", "SCF",
         "stored as 'Total CC Density', which equals the file's SCF density; the job line says "
         "MP2",
         true},
        {"water_convmp2_psi4.fchk", "scf", "SCF", "", true},
        {"water_dfmp2_psi4.fchk", "", "CC", "the job line says DF-MP2", false},
        {"water_dfmp2_psi4.fchk", "cc", "CC", "the job line says DF-MP2", false},
        {"water_dfmp2_psi4.fchk", "scf", "SCF",
         "natural orbitals of 'Total SCF Density': the file's orbitals do not reproduce it (max "
         "|P_orbitals - P_file| = 66)",
         true},
    };
    const ScratchDir scratch;
    const std::string report = scratch.file("qx_pro.out");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.density);
        std::vector<std::string> args = {fchk_path(c.file), "O1", "H2", "--output", report};
        if (*c.density) args.insert(args.end(), {"--density", c.density});
        const testdata::Outcome r = testdata::run_bondpath(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string note = *c.note ? std::string(" (") + c.note + ")" : "";
        EXPECT_NE(r.out.find(std::string("; ") + c.kind + " density" + note + "; "),
                  std::string::npos)
            << r.out;
        EXPECT_NE(testdata::written_text(report).find(std::string("\n Density    : ") + c.kind +
                                                      note + "\n"),
                  std::string::npos);
        const wfn::Wavefunction w =
            wfn::read_wavefunction_file(fchk_path(c.file), wfn::ReadOptions{c.density});
        const wfn::OrbitalDensity field(w), reference(scf);
        for (const Vec3& x : {Vec3{0.0, 0.6, -0.3}, Vec3{0.05, 1.2, -0.7}, Vec3{0.4, -0.3, 0.5}}) {
            const double relative = std::abs(field.evaluate(x).rho / reference.evaluate(x).rho - 1);
            if (c.scf)
                EXPECT_LT(relative, 1e-5);
            else
                EXPECT_GT(relative, 1e-4);
        }
    }
}

// Malonaldehyde's DF-MP2 checkpoint (240 kB, made by Psi4 on demand) with --density scf: its
// orbitals give a density of non-nuclear maxima and no bond; its SCF density matrix gives the
// molecular graph with the hydrogen bond O1...H6 and the ring it closes.
TEST(FchkRead, MalonaldehydesDfMp2CheckpointGivesItsGraphFromTheScfDensity) {
    if (std::system("command -v psi4 >/dev/null 2>&1") != 0) GTEST_SKIP() << "psi4 is absent";
    const ScratchDir scratch;
    const std::filesystem::path& dir = scratch.path();
    const std::string make = "nice bash " + fchk_path("make-mp2-files.sh") + " malonaldehyde " +
                             dir.string() + " >" + (dir / "psi4.log").string() + " 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0) << testdata::file_text((dir / "psi4.log").string());
    const testdata::Outcome r =
        testdata::run_bondpath({(dir / "malonaldehyde_dfmp2_psi4.fchk").string(), "--all",
                                "--density", "scf", "--output-dir", (dir / "bonds").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(": 9 maxima (9 at nuclei, 0 non-nuclear), 9 bond points (9 bonds), 1 "
                         "ring point, 0 cage points\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("n - b + r - c = 9 - 9 + 1 - 0 = 1\n"), std::string::npos);
    EXPECT_NE(r.out.find("bondpath: note: the density is SCF (natural orbitals of 'Total SCF "
                         "Density': the file's orbitals do not reproduce it"),
              std::string::npos);
    const std::string bonds = testdata::file_text((dir / "bonds" / "bonds.csv").string());
    EXPECT_NE(bonds.find("\nO1-H6,O1,H6,"), std::string::npos) << bonds;
}

// The table of formatted checkpoints' conventions: the writer's own first (Psi4's Cartesian g
// in Molden's order, everyone else's in Gaussian's), both norms of Cartesian components, and
// the g order a candidate only where a file has Cartesian g shells, each candidate once.
TEST(FchkRead, ConventionsTableTriesTheWritersOwnFirst) {
    const struct {
        bool psi4, cartesian_g;
        const char* first;  // as the "Read as" line names it
        std::size_t count;
    } cases[] = {
        {true, true, "Cartesian d-h components each normalised; Cartesian g in Molden's order", 4},
        {false, true, "Cartesian d-h components each normalised; Cartesian g in Gaussian's order",
         4},
        {true, false, "Cartesian d-h components each normalised", 2},
        {false, false, "Cartesian d-h components each normalised", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "psi4 " << c.psi4 << ", g " << c.cartesian_g);
        const std::vector<wfn::fchk::Convention> all =
            wfn::fchk::conventions_to_try(c.psi4, c.cartesian_g);
        ASSERT_EQ(all.size(), c.count);
        EXPECT_EQ(wfn::fchk::describe(all.front(), c.cartesian_g), c.first);
        std::vector<std::string> named;
        for (const wfn::fchk::Convention& k : all) {
            EXPECT_TRUE(c.cartesian_g || !k.molden_g_order);
            named.push_back(wfn::fchk::describe(k, true));
        }
        std::sort(named.begin(), named.end());
        EXPECT_EQ(std::unique(named.begin(), named.end()), named.end());
    }
}

TEST(FchkRead, GhostAtomsKeepTheirPlaceWithoutCharge) {
    if (!have_other_programs()) GTEST_SKIP() << OTHER_PROGRAMS_DIR << " is absent";
    const wfn::Wavefunction w = wfn::read_wavefunction_file(other_path("water_dimer_ghost.fchk"));
    const char* symbols[] = {"H", "O", "H", "H", "O", "H"};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(w.nuclei[i].symbol, symbols[i]);
        EXPECT_EQ(w.nuclei[i].charge, i < 3 ? (i == 1 ? 8.0 : 1.0) : 0.0);
        EXPECT_EQ(w.nuclei[i].atomic_number, i < 3 ? (i == 1 ? 8 : 1) : 0);
    }
    // The ghosts' basis functions are used: the density at a ghost's place is not zero.
    const wfn::OrbitalDensity field(w);
    EXPECT_GT(field.evaluate(w.nuclei[4].position).rho, 1e-6);
}

TEST(FchkRead, BrokenFilesFailWithTheLineAndWhatWasExpected) {
    const std::string good = file_text(fchk_path("water_cation_rohf_psi4.fchk"));
    const std::string n = "rohf.fchk";
    const std::vector<testdata::BrokenFile> cases = {
        {"truncated array", "", "Alpha MO coefficients                      R   N=         169\n",
         n + ": unexpected end of file, expected the 169 values of 'Alpha MO coefficients' (line "
             "54)"},
        {"array cut short by the next field",
         "  3.80389000e-01  5.03315130e+00  1.16959610e+00  3.80389000e-01  9.00000000e-01\n", "",
         n + ":38: expected the 16 values of 'Primitive exponents' (line 34), found 'Contraction'"},
        {"more values than the count",
         "Primitive exponents                        R   N=          16",
         "Primitive exponents                        R   N=          15",
         n + ":38: expected a field line 'label  I|R|C|L  value' or 'label  I|R|C|L  N= count'"},
        {"basis functions and shells disagree",
         "Number of basis functions                  I               13",
         "Number of basis functions                  I               14",
         n + ":9: expected as many basis functions as the shells hold (13), found 14"},
        {"shell arrays disagree",
         "Number of primitives per shell             I   N=           6\n"
         "           3           3           3           1           3           3",
         "Number of primitives per shell             I   N=           5\n"
         "           3           3           3           1           3",
         n + ":30: expected 'Number of primitives per shell' with N= 6, found N= 5"},
        {"electrons disagree", "Number of electrons                        I                9",
         "Number of electrons                        I               10",
         n + ":6: expected as many electrons as alpha and beta together (9)"},
        {"unknown shell type", "           0           0           1           2           0",
         "           0           0           1           7           0",
         n + ":28: expected shell types from -5 (pure h) to 5 (Cartesian h), found 7 for shell 4"},
        {"NaN", "  1.30709320e+02", "             NaN",
         n + ":35: expected the 16 values of 'Primitive exponents' (line 34), found 'NaN'"},
        {"overflow", "  1.30709320e+02", "  1.30709320e+999",
         n + ":35: expected value 1 of 'Primitive exponents' as a finite real number, found "
             "'1.30709320e+999'"},
        {"shell on no atom",
         "           1           1           1           1           2           3",
         "           1           1           1           1           2           4",
         n + ":32: expected atom numbers from 1 to 3 for shell 6, found 4"},
        {"negative nuclear charge", "  8.00000000e+00  1.00000000e+00",
         " -8.00000000e+00  1.00000000e+00",
         n + ":13: expected nuclear charges from 0 to the atomic number (atom 1)"},
        {"no field line", "Number of atoms                            I                3",
         "Number of atoms",
         n + ":3: expected a field line 'label  I|R|C|L  value' or 'label  I|R|C|L  N= count'"},
        {"a count the text cannot hold",
         "Alpha MO coefficients                      R   N=         169",
         "Alpha MO coefficients                      R   N=  999999999",
         n + ":89: expected the 999999999 values of 'Alpha MO coefficients' (line 54), found "
             "'Total'"},
        {"field missing", "Shell types", "Shell typos", n + ": expected the field 'Shell types'"},
    };
    testdata::expect_failures(
        good, cases,
        [](std::string_view text, const std::string& name) { return wfn::read_fchk(text, name); },
        n);
}

// Checkpoints without a density, cut from a real one: the atoms and the energy alone (as a
// force-field optimisation leaves them), and the basis without orbitals or density matrix.
// Each says what it lacks, not which field.
TEST(FchkRead, FilesWithoutADensitySayWhatTheyLack) {
    std::istringstream in(file_text(fchk_path("water_cation_rohf_psi4.fchk")));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
    ASSERT_EQ(lines[48].substr(0, 12), "Total Energy");
    std::string atoms_only, basis_only;
    for (std::size_t k = 0; k < 49; ++k) {
        if (k < 21 || k == 48) atoms_only += lines[k];
        basis_only += lines[k];
    }
    const std::pair<std::string, std::string> cases[] = {
        {atoms_only,
         "opt.fchk: holds the atoms but no basis set, and so no orbitals and no density matrix"},
        {basis_only,
         "opt.fchk: holds a basis set but no orbitals and no density matrix: there is no "
         "electron density to read"},
    };
    for (const auto& [text, message] : cases) {
        try {
            wfn::read_wavefunction(text, "opt.fchk");
            ADD_FAILURE() << "read: " << message;
        } catch (const wfn::FormatError& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, message.size()), message) << e.what();
        }
    }
}

TEST(FchkRead, ContentMakesAFormattedCheckpointAndTheExtensionHints) {
    const std::string good = file_text(fchk_path("water_cation_rohf_psi4.fchk"));
    EXPECT_EQ(wfn::detect_format(good, "water.txt"), wfn::Format::fchk);
    EXPECT_EQ(wfn::detect_format(good, "water.wfn"), wfn::Format::fchk);
    EXPECT_EQ(wfn::detect_format("title\njob\n", "water.fch"), wfn::Format::fchk);
    EXPECT_EQ(wfn::detect_format("title\njob\n", "water.FCHK"), wfn::Format::fchk);
    EXPECT_EQ(wfn::detect_format("title\njob\n", "water.dat"), wfn::Format::unknown);
    EXPECT_EQ(wfn::detect_format(file_text(testdata::example_path("ethene.wfn")), "x.fchk"),
              wfn::Format::wfn);
}

}  // namespace
