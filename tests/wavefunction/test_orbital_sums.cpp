// The molecule's kinetic energy from the kinetic-energy integrals against closed forms of
// Gaussians and against the energy and virial ratio that the writing program printed; the spin
// density against the sum rule (it integrates to N_alpha - N_beta = 2S) and against the alpha
// and beta densities built apart.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/wavefunction/becke_quadrature.hpp"
#include "tests/wavefunction/example_files.hpp"
#include "wavefunction/basis/kinetic.hpp"
#include "wavefunction/basis/overlap.hpp"
#include "wavefunction/density/density.hpp"
#include "wavefunction/density/orbital_sums.hpp"
#include "wavefunction/formats/read.hpp"

namespace {

using wfn::Vec3;

std::string same_calculation_file(const std::string& file) {
    return std::string(SAME_CALCULATION_DIR) + "/" + file;
}

// One normalised primitive's kinetic energy. r^l Y_lm e^{-a r^2} is a ground state of the
// oscillator of frequency 2a within its l, of energy (l + 3/2) 2a shared equally by T and V:
// T = (2l + 3) a / 2. x, xy and xyz are such solid harmonics.
TEST(KineticIntegrals, ASolidHarmonicGaussianHasKineticEnergyTwoLPlusThreeAHalves) {
    const wfn::Powers powers[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}};
    for (const wfn::Powers& p : powers)
        for (double a : {0.27, 1.0, 13.5}) {
            const wfn::Basis basis = wfn::primitive_basis({wfn::Primitive{0, p, a}});
            const std::vector<Vec3> at{{0.4, -1.2, 2.0}};
            const double one = 1.0;
            const double s = wfn::orbital_overlaps(basis, at, {&one})[0];
            const double t = wfn::kinetic_energy(basis, at, {&one}, {1.0 / s});
            const int l = p[0] + p[1] + p[2];
            EXPECT_NEAR(t, (2 * l + 3) * a / 2.0, 1e-12 * a) << "l " << l << ", a " << a;
        }
}

// Two s Gaussians on two centres: T_ab = mu (3 - 2 mu R^2) S_ab, mu = ab / (a + b) (the
// textbook closed form), against the matrix element of the basis's kinetic matrix.
TEST(KineticIntegrals, TwoCentreSIntegralHasItsClosedForm) {
    const wfn::Basis basis = wfn::primitive_basis(
        {wfn::Primitive{0, {0, 0, 0}, 0.8}, wfn::Primitive{1, {0, 0, 0}, 2.3}});
    for (double R : {0.0, 0.7, 1.9}) {
        const std::vector<Vec3> at{{0.0, 0.0, 0.0}, {0.3 * R, -0.4 * R, std::sqrt(0.75) * R}};
        const std::vector<double> S = wfn::basis_overlap(basis, at);
        const std::vector<double> T = wfn::basis_kinetic(basis, at);
        const double mu = 0.8 * 2.3 / 3.1;
        EXPECT_NEAR(T[1], mu * (3.0 - 2.0 * mu * R * R) * S[1], 1e-14) << "R " << R;
        EXPECT_DOUBLE_EQ(T[1], T[2]);
        EXPECT_NEAR(T[0], 1.5 * 0.8 * S[0], 1e-14);
    }
}

struct Stated {
    std::string path;
    double relative;  // how close T is to what the file's E and -V/T give
};

// T of every occupied orbital against the writer's E / (1 - (-V/T)): restricted and
// unrestricted, Cartesian and pure shells to h, contracted shells and .wfn primitives, natural
// orbitals of a correlated density. The ratio is printed to 8 or more decimals.
TEST(KineticEnergy, AgreesWithTheEnergyAndVirialRatioThatTheFilesState) {
    std::vector<Stated> files;
    for (const char* f :
         {"benzene.wfn", "cyclopropane.wfn", "decane.wfn", "ethane.wfn", "ethene-twisted.wfn",
          "ethene.wfn", "ethyne.wfn", "formaldehyde.wfn", "water-dimer.wfn"})
        files.push_back({testdata::example_path(f), 1e-7});
    for (const char* f : {"ch2-uhf-ccpvtz-pure.nwchem.wfn", "hf-ccpvqz-cart.nwchem.wfn",
                          "hf-ccpvqz-pure.nwchem.wfn", "nh2-uhf-ccpvtz-cart.nwchem.wfn",
                          "water-631gs-cart.nwchem.wfn", "water-ccpvtz-pure.nwchem.wfn"})
        files.push_back({same_calculation_file(f), 1e-7});
    if (std::filesystem::is_directory(OTHER_PROGRAMS_DIR))
        for (const char* f :
             {"h2o_sto3g.wfn", "lih_cation_uhf.wfn", "lih_cation_uhf.wfx", "lih_cation_cisd.wfn",
              "water_sto3g_hf_g03.fchk", "water_ccpvdz_pure_hf_g03.fchk", "ch3_rohf_sto3g_g03.fchk",
              "water_dimer_ghost.fchk", "he_spdfgh_orbital.wfn"})
            files.push_back({testdata::other_program_file(f), 1e-7});
    for (const Stated& f : files) {
        SCOPED_TRACE(f.path);
        const wfn::Wavefunction w = wfn::read_wavefunction_file(f.path);
        ASSERT_TRUE(w.energy.has_value());
        const std::optional<double> stated = wfn::stated_kinetic_energy(w);
        ASSERT_TRUE(stated.has_value());
        EXPECT_NEAR(wfn::kinetic_energy(w), *stated, f.relative * *stated);
    }
    // Molden files state no energy.
    EXPECT_FALSE(testdata::example("formaldehyde.molden").energy.has_value());
}

}  // namespace

namespace {

// A real array field of a formatted checkpoint, read here by its label line alone.
std::vector<double> fchk_array(const std::string& path, const std::string& label) {
    std::istringstream in(testdata::file_text(path));
    std::vector<double> out;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(label, 0) != 0) continue;
        const std::size_t n = std::stoul(line.substr(line.find("N=") + 2));
        double v = 0.0;
        while (out.size() < n && in >> v) out.push_back(v);
        break;
    }
    return out;
}

struct OpenShell {
    std::string path;
    double two_s;  // N_alpha - N_beta
    wfn::SpinSource source;
    std::string stored = "Spin SCF Density";  // the spin density matrix of a formatted checkpoint
};

std::vector<OpenShell> open_shell_files() {
    std::vector<OpenShell> files = {
        {same_calculation_file("nh2-uhf-ccpvtz-cart.psi4.fchk"), 1.0,
         wfn::SpinSource::unrestricted},
        {same_calculation_file("nh2-uhf-ccpvtz-cart.nwchem.wfn"), 1.0,
         wfn::SpinSource::unrestricted},
        {same_calculation_file("ch2-uhf-ccpvtz-pure.psi4.fchk"), 2.0,
         wfn::SpinSource::unrestricted},
        // Psi4 writes a restricted open shell as two sets with the same orbitals.
        {std::string(FCHK_DIR) + "/water_cation_rohf_psi4.fchk", 1.0,
         wfn::SpinSource::unrestricted}};
    if (std::filesystem::is_directory(OTHER_PROGRAMS_DIR)) {
        for (const auto& [f, source] :
             {std::pair{"lih_cation_uhf.wfn", wfn::SpinSource::unrestricted},
              {"lih_cation_uhf.wfx", wfn::SpinSource::unrestricted},
              {"lih_cation_cisd.wfn", wfn::SpinSource::unrestricted},  // spin natural orbitals
              {"ch3_rohf_sto3g_g03.fchk", wfn::SpinSource::restricted_open}})
            files.push_back({testdata::other_program_file(f), 1.0, source});
        // The MP2 density's natural orbitals, and the spin density from its own matrix.
        files.push_back({testdata::other_program_file("nitrogen-mp2.fchk"), 1.0,
                         wfn::SpinSource::spin_matrix, "Spin MP2 Density"});
    }
    return files;
}

// The spin density integrates to N_alpha - N_beta = 2S on a grid of its own, for unrestricted
// sets, spin natural orbitals and a restricted open shell that holds its singly occupied
// orbitals as orbitals of both spins.
TEST(SpinDensity, IntegratesToTwiceTheSpin) {
    for (const OpenShell& f : open_shell_files()) {
        SCOPED_TRACE(f.path);
        const wfn::Wavefunction w = wfn::read_wavefunction_file(f.path);
        const wfn::SpinOfFile spin = wfn::spin_of(w);
        EXPECT_EQ(spin.source, f.source);
        EXPECT_NEAR(spin.alpha - spin.beta, f.two_s, 1e-6);
        const std::optional<wfn::Wavefunction> s = wfn::spin_density_wavefunction(w);
        ASSERT_TRUE(s.has_value());
        const wfn::OrbitalDensity field(*s);
        double integral = 0.0;
        testdata::becke_grid(w.nuclei, 60, 20, [&](const Vec3& x, double weight) {
            integral += weight * field.evaluate(x).rho;
        });
        EXPECT_NEAR(integral, f.two_s, 2e-4);
    }
}

// At points about the molecule, the spin density and its derivatives are the alpha density's
// less the beta density's, each built from its own set as an ordinary density; where the file
// stores its spin density matrix ("Spin SCF Density", "Spin MP2 Density"), also sum P_uv chi_u
// chi_v over it.
TEST(SpinDensity, IsTheAlphaDensityLessTheBetaDensity) {
    for (const OpenShell& f : open_shell_files()) {
        if (f.source == wfn::SpinSource::restricted_open) continue;
        SCOPED_TRACE(f.path);
        const wfn::Wavefunction w = wfn::read_wavefunction_file(f.path);
        const bool sets = f.source == wfn::SpinSource::unrestricted;
        wfn::Wavefunction alpha = w, beta = w;
        std::erase_if(alpha.orbitals,
                      [](const wfn::Orbital& o) { return o.spin != wfn::Spin::alpha; });
        std::erase_if(beta.orbitals,
                      [](const wfn::Orbital& o) { return o.spin != wfn::Spin::beta; });
        const wfn::OrbitalDensity a(alpha), b(beta), s(*wfn::spin_density_wavefunction(w));
        const std::vector<double> stored =
            f.path.ends_with(".fchk") ? fchk_array(f.path, f.stored) : std::vector<double>{};
        const std::size_t n = w.basis.functions;
        if (!stored.empty()) {
            ASSERT_EQ(stored.size(), n * (n + 1) / 2);
        }
        const std::vector<Vec3> at = wfn::centres(w);
        const Vec3& c = w.nuclei[0].position;
        for (const Vec3& d : {Vec3{0.2, 0.1, -0.3}, Vec3{-0.9, 0.6, 0.4}, Vec3{1.4, -1.1, 1.7}}) {
            const Vec3 x{c[0] + d[0], c[1] + d[1], c[2] + d[2]};
            const wfn::DensityPoint pa = a.evaluate(x), pb = b.evaluate(x), ps = s.evaluate(x);
            const double scale = pa.rho + pb.rho;
            if (sets) {
                EXPECT_NEAR(ps.rho, pa.rho - pb.rho, 1e-13 * scale);
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(ps.gradient[k], pa.gradient[k] - pb.gradient[k], 1e-12 * scale);
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j)
                        EXPECT_NEAR(ps.hessian[i][j], pa.hessian[i][j] - pb.hessian[i][j],
                                    1e-11 * scale);
            }
            if (stored.empty()) {
                EXPECT_TRUE(sets) << "no " << f.stored;
                continue;
            }
            const std::vector<double> chi = wfn::function_values(w.basis, at, x);
            double rho = 0.0;
            for (std::size_t i = 0, k = 0; i < n; ++i)
                for (std::size_t j = 0; j <= i; ++j, ++k)
                    rho += (i == j ? 1.0 : 2.0) * stored[k] * chi[i] * chi[j];
            EXPECT_NEAR(ps.rho, rho, 1e-6 * std::abs(rho) + 1e-10);
        }
    }
}

// Closed shells give no spin density; nor do natural orbitals of both spins (the MP2 density
// of a doublet), whose occupations say nothing of the spins.
TEST(SpinDensity, IsNotGivenForClosedShellsNorForNaturalOrbitalsOfBothSpins) {
    for (const char* f : {"water-dimer.wfn", "formaldehyde.molden"}) {
        const wfn::Wavefunction w = testdata::example(f);
        EXPECT_EQ(wfn::spin_of(w).source, wfn::SpinSource::closed_shell) << f;
        EXPECT_FALSE(wfn::spin_density_wavefunction(w).has_value()) << f;
    }
    // A closed shell written as two sets (RHF orbitals as alpha and beta, a UHF singlet that
    // fell onto them): the same space twice, no spin density. One beta orbital changed
    // into one outside the occupied space makes the sets differ.
    wfn::Wavefunction twice = testdata::example("water-dimer.wfn");
    std::vector<wfn::Orbital> sets;
    for (const wfn::Spin spin : {wfn::Spin::alpha, wfn::Spin::beta})
        for (wfn::Orbital o : twice.orbitals) {
            o.occupation /= 2.0;
            o.spin = spin;
            sets.push_back(o);
        }
    twice.orbitals = sets;
    EXPECT_EQ(wfn::spin_of(twice).source, wfn::SpinSource::closed_shell);
    wfn::Orbital& last = twice.orbitals.back();
    for (std::size_t f = 0; f < twice.basis.functions; ++f)
        last.coefficients[f] *= 1.0 + 0.1 * static_cast<double>(f % 3);
    EXPECT_EQ(wfn::spin_of(twice).source, wfn::SpinSource::unrestricted);
    const wfn::Wavefunction mp2 =
        wfn::read_wavefunction_file(std::string(FCHK_DIR) + "/water_dfmp2_psi4.fchk");
    EXPECT_EQ(wfn::spin_of(mp2).source, wfn::SpinSource::not_given);
    EXPECT_FALSE(wfn::spin_density_wavefunction(mp2).has_value());
}

}  // namespace
