// The density engine against independent facts: finite differences of its own density for
// every primitive type up to g, a plain sum over primitives and orbitals for every file the
// repository and the other programs' folder hold, and the electron count and dipole moment
// that NWChem printed for the same calculations, obtained here by numerical quadrature of the
// density.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "becke_quadrature.hpp"
#include "example_files.hpp"
#include "primitive_sums.hpp"
#include "wavefunction/density/core_density.hpp"
#include "wavefunction/density/density.hpp"

namespace {

using wfn::Vec3;
using wfn::operator+;
using wfn::operator*;

// Two nuclei, one primitive of the type under test on the first and an s and a p on the
// second, mixed into two orbitals: value, gradient and Hessian then carry cross terms of
// every kind.
wfn::Wavefunction two_centre_model(int type) {
    wfn::Wavefunction w;
    w.nuclei = {{"C", 6, 6.0, {0.3, -0.2, 0.1}}, {"O", 8, 8.0, {0.4, 0.9, -1.1}}};
    wfn::Primitive p{0, {}, 0.8};
    EXPECT_TRUE(wfn::aim_type_powers(type, p.powers));
    w.basis = wfn::primitive_basis({p, {1, {0, 0, 0}, 1.3}, {1, {0, 1, 0}, 0.6}});
    w.orbitals = {{2.0, {0.9, 0.4, -0.3}}, {1.0, {-0.2, 0.8, 0.5}}};
    w.edf_primitives = {{1, {0, 0, 0}, 2.5}};
    w.edf_coefficients = {0.7};
    return w;
}

TEST(Density, AnalyticDerivativesMatchFiniteDifferencesForEveryPrimitiveType) {
    const double h = 1e-5;
    const std::vector<Vec3> points = {{0.9, 0.1, -0.4}, {-0.2, 0.6, 0.7}, {0.5, -0.8, 0.3}};
    for (int type = 1; type <= 56; ++type) {
        const wfn::OrbitalDensity field(two_centre_model(type), false);
        for (const Vec3& x : points) {
            const wfn::DensityPoint p = field.evaluate(x);
            for (int i = 0; i < 3; ++i) {
                Vec3 up = x, down = x;
                up[i] += h;
                down[i] -= h;
                const wfn::DensityPoint pu = field.evaluate(up), pd = field.evaluate(down);
                const double scale = 1.0 + std::abs(p.rho);
                EXPECT_NEAR(p.gradient[i], (pu.rho - pd.rho) / (2 * h), 1e-7 * scale)
                    << "type " << type << " d/dx" << i;
                for (int j = 0; j < 3; ++j)
                    EXPECT_NEAR(p.hessian[i][j], (pu.gradient[j] - pd.gradient[j]) / (2 * h),
                                1e-6 * scale)
                        << "type " << type << " d2/dx" << i << "dx" << j;
            }
        }
    }
}

TEST(Density, EachPrimitiveTypeHasItsOwnShape) {
    // The value of a lone primitive with coefficient 1 and occupation 1 is chi^2, so the
    // powers can be read back from ratios at points on the axes' diagonals.
    for (int type = 1; type <= 56; ++type) {
        std::array<int, 3> powers{};
        ASSERT_TRUE(wfn::aim_type_powers(type, powers));
        wfn::Wavefunction w;
        w.nuclei = {{"C", 6, 6.0, {0, 0, 0}}};
        w.basis = wfn::primitive_basis({{0, powers, 1.0}});
        w.orbitals = {{1.0, {1.0}}};
        const wfn::OrbitalDensity field(w, false);
        const Vec3 x{0.5, 0.7, 1.1};
        const double chi = std::pow(0.5, powers[0]) * std::pow(0.7, powers[1]) *
                           std::pow(1.1, powers[2]) * std::exp(-(0.25 + 0.49 + 1.21));
        EXPECT_NEAR(field.evaluate(x).rho, chi * chi, 1e-15) << "type " << type;
    }
    std::array<int, 3> p{};
    EXPECT_FALSE(wfn::aim_type_powers(0, p));
    EXPECT_FALSE(wfn::aim_type_powers(57, p));
    // Spot checks of the table against the published order.
    ASSERT_TRUE(wfn::aim_type_powers(8, p));
    EXPECT_EQ(p, (std::array<int, 3>{1, 1, 0}));  // dxy
    ASSERT_TRUE(wfn::aim_type_powers(17, p));
    EXPECT_EQ(p, (std::array<int, 3>{1, 2, 0}));  // fxyy
    ASSERT_TRUE(wfn::aim_type_powers(21, p));
    EXPECT_EQ(p, (std::array<int, 3>{0, 0, 4}));  // gzzzz
    ASSERT_TRUE(wfn::aim_type_powers(35, p));
    EXPECT_EQ(p, (std::array<int, 3>{4, 0, 0}));  // gxxxx
    ASSERT_TRUE(wfn::aim_type_powers(36, p));
    EXPECT_EQ(p, (std::array<int, 3>{0, 0, 5}));  // hzzzzz
    ASSERT_TRUE(wfn::aim_type_powers(46, p));
    EXPECT_EQ(p, (std::array<int, 3>{1, 4, 0}));  // hxyyyy
    ASSERT_TRUE(wfn::aim_type_powers(56, p));
    EXPECT_EQ(p, (std::array<int, 3>{5, 0, 0}));  // hxxxxx
}

// Every example of every reader and kind of density in the repository: restricted,
// unrestricted and restricted open shell, Cartesian and pure shells, natural orbitals of
// correlated densities, general contractions, ECP cores added as extra density. The engine
// agrees with the plain sum (primitive_sums.hpp); the other programs' files get the same check
// in their own sweep (test_other_programs.cpp).
TEST(Density, AgreesWithAPlainSumOverPrimitivesOnEveryExample) {
    std::vector<std::string> files;
    for (const std::string& folder :
         {std::string(WAVEFUNCTIONS_DIR), std::string(SAME_CALCULATION_DIR), std::string(FCHK_DIR),
          std::string(PSI4_DIR), std::string(XTB_DIR)})
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext == ".wfn" || ext == ".wfx" || ext == ".molden" || ext == ".fchk")
                files.push_back(entry.path().string());
        }
    std::sort(files.begin(), files.end());
    int checked = 0;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        wfn::Wavefunction w;
        try {
            w = wfn::read_wavefunction_file(path);
        } catch (const wfn::FormatError&) {
            continue;  // files kept to be refused (the readers' tests hold their messages)
        }
        testdata::expect_engine_matches_plain_sum(std::move(w));
        ++checked;
    }
    EXPECT_GE(checked, 40) << checked;
}

// What a model may lack (the self-check refuses such files, but the engine is built from models
// of any origin): no orbitals, only unoccupied ones, no basis at all. The density is then the
// extra density's alone, and nothing is read that is not there (the sanitizer build checks).
TEST(Density, ModelsWithoutOccupiedOrbitalsGiveTheExtraDensityAlone) {
    wfn::Wavefunction edf_only;
    edf_only.nuclei = {{"C", 6, 6.0, {0.3, -0.2, 0.1}}};
    edf_only.edf_primitives = {{0, {0, 0, 0}, 2.5}};
    edf_only.edf_coefficients = {0.7};
    wfn::Wavefunction no_orbitals = edf_only, unoccupied = edf_only;
    no_orbitals.basis = wfn::primitive_basis({{0, {0, 1, 0}, 0.8}});
    unoccupied.basis = no_orbitals.basis;
    unoccupied.orbitals = {{0.0, {1.0}}};
    const Vec3 x{0.5, 0.1, -0.4};
    const Vec3 d = wfn::operator-(x, edf_only.nuclei[0].position);
    const double want = 0.7 * std::exp(-2.5 * wfn::dot(d, d));
    for (const wfn::Wavefunction* w : {&edf_only, &no_orbitals, &unoccupied}) {
        const wfn::OrbitalDensity field(*w);
        EXPECT_EQ(field.orbital_count(), 0u);
        const wfn::DensityPoint p = field.evaluate_with_kinetic(x);
        EXPECT_NEAR(p.rho, want, 1e-15);
        EXPECT_NEAR(p.gradient[0], -2.0 * 2.5 * d[0] * want, 1e-14);
        EXPECT_TRUE(std::isfinite(p.kinetic));
        EXPECT_EQ(field.evaluate_gradient(x).rho, p.rho);
    }
}

struct Moments {
    double electrons = 0.0;
    Vec3 first{};  // integral of r rho
};

Moments integrate(const wfn::Wavefunction& w, int radial, int polar) {
    const wfn::OrbitalDensity field(w);
    Moments m;
    testdata::becke_grid(w.nuclei, radial, polar, [&](const Vec3& x, double weight) {
        const double rho = field.evaluate(x).rho;
        m.electrons += weight * rho;
        for (int d = 0; d < 3; ++d) m.first[d] += weight * rho * x[d];
    });
    return m;
}

TEST(Density, IntegratesToTheElectronCountAndDipoleThatNWChemPrinted) {
    const auto refs = testdata::references();
    for (const char* name : {"ethene", "formaldehyde", "ethene-spherical"}) {
        SCOPED_TRACE(name);
        const std::string file =
            std::string(name) +
            (std::string(name).find("spherical") != std::string::npos ? ".molden" : ".wfn");
        const wfn::Wavefunction w = testdata::example(file);
        ASSERT_TRUE(refs.count(name));
        const testdata::Reference& ref = refs.at(name);
        const Moments m = integrate(w, 70, 24);
        EXPECT_NEAR(m.electrons, ref.electrons, 1e-3 * ref.electrons);
        // Dipole: nuclear charges at their positions less the electrons' first moment.
        for (int d = 0; d < 3; ++d) {
            double mu = -m.first[d];
            for (const wfn::Nucleus& nuc : w.nuclei) mu += nuc.charge * nuc.position[d];
            EXPECT_NEAR(mu, ref.dipole[d], 0.01) << "component " << d;
        }
    }
}

TEST(Density, ScreeningChangesNothingThatCounts) {
    // Screened and unscreened engines agree far below the tenth significant digit at points
    // all over the molecule, tails included.
    const wfn::Wavefunction w = testdata::example("benzene.wfn");
    const wfn::OrbitalDensity screened(w, true), full(w, false);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coord(-8.0, 8.0);
    for (int k = 0; k < 300; ++k) {
        const Vec3 x{coord(rng), coord(rng), coord(rng) * 0.5};
        const wfn::DensityPoint a = screened.evaluate(x), b = full.evaluate(x);
        EXPECT_NEAR(a.rho, b.rho, 1e-13 * b.rho + 1e-22);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(a.gradient[i], b.gradient[i], 1e-13 * std::abs(b.rho) + 1e-20);
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(a.hessian[i][j], b.hessian[i][j], 1e-12 * std::abs(b.rho) + 1e-19);
        }
    }
}

}  // namespace
