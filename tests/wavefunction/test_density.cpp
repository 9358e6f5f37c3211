// The density engine against independent facts: finite differences of its own density for
// every primitive type up to g, and the electron count and dipole moment that NWChem printed
// for the same calculations, obtained here by numerical quadrature of the density.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "example_files.hpp"
#include "wavefunction/density.hpp"

namespace {

using wfn::Vec3;

// Two nuclei, one primitive of the type under test on the first and an s and a p on the
// second, mixed into two orbitals: value, gradient and Hessian then carry cross terms of
// every kind.
wfn::Wavefunction two_centre_model(int type) {
    wfn::Wavefunction w;
    w.nuclei = {{"C", 6, 6.0, {0.3, -0.2, 0.1}}, {"O", 8, 8.0, {0.4, 0.9, -1.1}}};
    wfn::Primitive p{0, {}, 0.8};
    EXPECT_TRUE(wfn::aim_type_powers(type, p.powers));
    w.primitives = {p, {1, {0, 0, 0}, 1.3}, {1, {0, 1, 0}, 0.6}};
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
        w.primitives = {{0, powers, 1.0}};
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

// Gauss-Legendre nodes and weights on [-1, 1] by Newton's method on P_n.
void gauss_legendre(int n, std::vector<double>& x, std::vector<double>& w) {
    x.assign(n, 0.0);
    w.assign(n, 0.0);
    for (int i = 0; i < n; ++i) {
        double z = std::cos(std::numbers::pi * (i + 0.75) / (n + 0.5));
        double dp = 0.0;
        for (int it = 0; it < 100; ++it) {
            double p0 = 1.0, p1 = z;
            for (int k = 2; k <= n; ++k) {
                const double p2 = ((2 * k - 1) * z * p1 - (k - 1) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            dp = n * (z * p1 - p0) / (z * z - 1.0);
            const double dz = p1 / dp;
            z -= dz;
            if (std::abs(dz) < 1e-15) break;
        }
        x[i] = z;
        w[i] = 2.0 / ((1.0 - z * z) * dp * dp);
    }
}

struct Moments {
    double electrons = 0.0;
    Vec3 first{};  // integral of r rho
};

// Becke's multi-centre quadrature: fuzzy cells around the nuclei, each integrated on a
// Gauss-Chebyshev radial grid (r = R (1 + x) / (1 - x)) times a Gauss-Legendre by uniform
// product grid on the sphere.
Moments integrate(const wfn::Wavefunction& w, int radial, int polar) {
    const wfn::OrbitalDensity field(w);
    std::vector<double> ct, wt;
    gauss_legendre(polar, ct, wt);
    const int azimuthal = 2 * polar;
    Moments m;
    const std::size_t n = w.nuclei.size();
    for (std::size_t a = 0; a < n; ++a) {
        const Vec3& centre = w.nuclei[a].position;
        const double R = w.nuclei[a].atomic_number == 1 ? 0.35 : 0.7;
        for (int i = 1; i <= radial; ++i) {
            const double t = std::numbers::pi * i / (radial + 1);
            const double xr = std::cos(t);
            const double r = R * (1.0 + xr) / (1.0 - xr);
            const double wr = std::numbers::pi / (radial + 1) * std::sin(t) * r * r * 2.0 * R /
                              ((1.0 - xr) * (1.0 - xr));
            for (int j = 0; j < polar; ++j) {
                const double st = std::sqrt(1.0 - ct[j] * ct[j]);
                for (int k = 0; k < azimuthal; ++k) {
                    const double phi = 2.0 * std::numbers::pi * k / azimuthal;
                    const Vec3 x{centre[0] + r * st * std::cos(phi),
                                 centre[1] + r * st * std::sin(phi), centre[2] + r * ct[j]};
                    // Becke cell weight of nucleus a at x.
                    double own = 0.0, total = 0.0;
                    for (std::size_t b = 0; b < n; ++b) {
                        double pb = 1.0;
                        for (std::size_t c = 0; c < n && pb > 0.0; ++c) {
                            if (c == b) continue;
                            const double rb = wfn::distance(x, w.nuclei[b].position);
                            const double rc = wfn::distance(x, w.nuclei[c].position);
                            double mu = (rb - rc) /
                                        wfn::distance(w.nuclei[b].position, w.nuclei[c].position);
                            for (int s = 0; s < 3; ++s) mu = 1.5 * mu - 0.5 * mu * mu * mu;
                            pb *= 0.5 * (1.0 - mu);
                        }
                        total += pb;
                        if (b == a) own = pb;
                    }
                    if (own == 0.0) continue;
                    const double weight =
                        wr * wt[j] * (2.0 * std::numbers::pi / azimuthal) * own / total;
                    const double rho = field.evaluate(x).rho;
                    m.electrons += weight * rho;
                    for (int d = 0; d < 3; ++d) m.first[d] += weight * rho * x[d];
                }
            }
        }
    }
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
