// The block evaluator against the single-point engine, the independent route that every search
// already rests on: every example of every reader and density kind and every file of the other
// programs, at points near the nuclei, in the bonds and far out, in blocks of several sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "example_files.hpp"
#include "wavefunction/basis/shells.hpp"
#include "wavefunction/density/block_density.hpp"
#include "wavefunction/density/core_density.hpp"
#include "wavefunction/formats/read.hpp"
#include "wavefunction/vec3.hpp"

namespace {

using wfn::operator+;
using wfn::operator-;
using wfn::operator*;

// Points around the molecule: near each nucleus (0.01 to 1 bohr off), on and around the lines
// between nuclei, and out to 6 bohr beyond the outermost atoms, where rho falls to 1e-6 and
// below.
std::vector<wfn::Vec3> points_around(const wfn::Wavefunction& w, std::size_t count) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0), t(0.0, 1.0);
    std::uniform_int_distribution<std::size_t> atom(0, w.nuclei.size() - 1);
    std::vector<wfn::Vec3> out;
    while (out.size() < count) {
        const wfn::Vec3 a = w.nuclei[atom(rng)].position, b = w.nuclei[atom(rng)].position;
        const wfn::Vec3 off{unit(rng), unit(rng), unit(rng)};
        switch (out.size() % 3) {
            case 0:
                out.push_back(a + std::pow(10.0, -2.0 * t(rng)) * off);
                break;
            case 1:
                out.push_back(a + t(rng) * (b - a) + 1.5 * off);
                break;
            default:
                out.push_back(a + 6.0 * off);
        }
    }
    return out;
}

// Each quantity against its scale: rho relative to itself; the gradient, Hessian and G
// relative to their own size plus rho (per bohr, per bohr^2), since at a nucleus or a symmetric
// point the gradient is zero but for rounding, whose size follows the terms, not the sum.
void expect_agreement(const wfn::OrbitalDensity& field, const std::vector<wfn::Vec3>& points,
                      const wfn::DensityValues& got, double tolerance) {
    double worst = 0.0;
    for (std::size_t k = 0; k < points.size(); ++k) {
        const wfn::DensityPoint want = field.evaluate_with_kinetic(points[k]);
        const double rho_scale = std::abs(want.rho) + 1e-300;
        worst = std::max(worst, std::abs(got.rho[k] - want.rho) / rho_scale);
        const double g_scale = wfn::norm(want.gradient) + want.rho + 1e-300;
        for (int a = 0; a < 3; ++a)
            worst = std::max(worst, std::abs(got.gradient[k][a] - want.gradient[a]) / g_scale);
        double h_norm = 0.0;
        for (const auto& row : want.hessian) h_norm += wfn::dot(row, row);
        const double h_scale = std::sqrt(h_norm) + want.rho + 1e-300;
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                worst =
                    std::max(worst, std::abs(got.hessian[k][a][b] - want.hessian[a][b]) / h_scale);
        if (!got.kinetic.empty())
            worst = std::max(worst, std::abs(got.kinetic[k] - want.kinetic) /
                                        (std::abs(want.kinetic) + want.rho + 1e-300));
    }
    EXPECT_LT(worst, tolerance);
}

std::vector<std::string> wavefunction_files(const std::vector<std::string>& folders) {
    std::vector<std::string> files;
    for (const std::string& folder : folders) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext == ".wfn" || ext == ".wfx" || ext == ".molden" || ext == ".fchk")
                files.push_back(entry.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Both codes of the blocks, the baseline's and AVX2's, whichever this processor takes by
// itself, on every file of these folders that reads; returns how many did.
int agreeing_files(const std::vector<std::string>& folders) {
    const wfn::BlockCode own = wfn::block_code();
    int checked = 0;
    for (const std::string& path : wavefunction_files(folders)) {
        SCOPED_TRACE(path);
        wfn::Wavefunction w;
        try {
            w = wfn::read_wavefunction_file(path);
        } catch (const wfn::FormatError&) {
            continue;  // files kept to be refused (the readers' tests hold their messages)
        }
        wfn::add_core_densities(w);
        const wfn::OrbitalDensity field(w);
        const std::vector<wfn::Vec3> points = points_around(w, 300);
        for (const wfn::BlockCode code : {wfn::BlockCode::baseline, wfn::BlockCode::avx2}) {
            SCOPED_TRACE(code == wfn::BlockCode::avx2 ? "AVX2" : "baseline");
            if (!wfn::use_block_code(code)) continue;  // a processor without AVX2
            expect_agreement(field, points,
                             wfn::evaluate_points(field, points, wfn::Derivatives::second, true),
                             1e-12);
        }
        ++checked;
    }
    wfn::use_block_code(own);
    return checked;
}

TEST(BlockDensity, AgreesWithTheSinglePointEngineOnEveryFile) {
    const int checked =
        agreeing_files({WAVEFUNCTIONS_DIR, SAME_CALCULATION_DIR, FCHK_DIR, PSI4_DIR, XTB_DIR});
    EXPECT_GE(checked, 40) << checked;
}

// The other programs' files, beside the repository (skipped where they are absent).
TEST(BlockDensity, AgreesWithTheSinglePointEngineOnOtherProgramsFiles) {
    if (!std::filesystem::is_directory(OTHER_PROGRAMS_DIR))
        GTEST_SKIP() << "no " << OTHER_PROGRAMS_DIR;
    const int checked = agreeing_files({OTHER_PROGRAMS_DIR});
    EXPECT_GE(checked, 16) << checked;  // every one of them reads
}

// The lower orders give the same numbers as the Hessian's evaluation, and any block size and
// any cutting of the points into blocks gives the same values (to rounding): each point gets
// the contributions of exactly the shells that the single-point screening keeps.
TEST(BlockDensity, OrdersAndBlockSizesAgree) {
    for (const char* file : {"benzene.molden", "formaldehyde.wfn"}) {
        SCOPED_TRACE(file);
        const wfn::Wavefunction w = testdata::example(file);
        const wfn::OrbitalDensity field(w);
        const std::vector<wfn::Vec3> points = points_around(w, 500);
        const wfn::DensityValues full =
            wfn::evaluate_points(field, points, wfn::Derivatives::second);
        EXPECT_TRUE(full.kinetic.empty());
        for (const std::size_t size : {std::size_t{1}, std::size_t{7}, std::size_t{64},
                                       wfn::OrbitalDensity::max_block_size}) {
            SCOPED_TRACE(size);
            const wfn::Blocks blocks = wfn::blocks_of(points, size);
            std::set<std::size_t> seen(blocks.order.begin(), blocks.order.end());
            EXPECT_EQ(seen.size(), points.size());
            for (std::size_t b = 0; b < blocks.count(); ++b)
                EXPECT_LE(blocks.starts[b + 1] - blocks.starts[b], size);
            for (const wfn::Derivatives d :
                 {wfn::Derivatives::none, wfn::Derivatives::first, wfn::Derivatives::second}) {
                wfn::DensityValues got = wfn::sized_values(points.size(), d, false);
                wfn::evaluate_blocks(field, points, blocks, 0, blocks.count(), d, got);
                EXPECT_EQ(got.gradient.empty(), d == wfn::Derivatives::none);
                EXPECT_EQ(got.hessian.empty(), d != wfn::Derivatives::second);
                for (std::size_t k = 0; k < points.size(); ++k) {
                    EXPECT_NEAR(got.rho[k], full.rho[k], 1e-13 * full.rho[k]);
                    if (d == wfn::Derivatives::none) continue;
                    for (int a = 0; a < 3; ++a) {
                        EXPECT_NEAR(got.gradient[k][a], full.gradient[k][a],
                                    1e-13 * (wfn::norm(full.gradient[k]) + full.rho[k]));
                    }
                }
            }
        }
    }
}

// The orbitals at a block of points against the basis layer's own values of the functions
// times the file's coefficients, orbital by orbital in the file's order, with their
// occupations and spins: every example and test file, both codes, blocks of several sizes.
TEST(BlockDensity, OrbitalValuesAgreeWithTheBasisFunctionsTimesTheCoefficients) {
    const wfn::BlockCode own = wfn::block_code();
    int checked = 0;
    for (const std::string& path : wavefunction_files(
             {WAVEFUNCTIONS_DIR, FCHK_DIR, PSI4_DIR, XTB_DIR, SAME_CALCULATION_DIR})) {
        SCOPED_TRACE(path);
        wfn::Wavefunction w;
        try {
            w = wfn::read_wavefunction_file(path);
        } catch (const wfn::FormatError&) {
            continue;
        }
        wfn::add_core_densities(w);
        const wfn::OrbitalDensity field(w);
        std::vector<std::size_t> occupied;
        for (std::size_t i = 0; i < w.orbitals.size(); ++i)
            if (w.orbitals[i].occupation != 0.0) occupied.push_back(i);
        ASSERT_EQ(field.orbital_count(), occupied.size());
        for (std::size_t i = 0; i < occupied.size(); ++i) {
            EXPECT_EQ(field.orbital_occupations()[i], w.orbitals[occupied[i]].occupation);
            EXPECT_EQ(field.orbital_spins()[i], w.orbitals[occupied[i]].spin);
        }
        const std::vector<wfn::Vec3> points = points_around(w, 120);
        const std::vector<wfn::Vec3> at = wfn::centres(w);
        // want[i][k], and the size of its terms, sum |c chi|: the scale of its rounding. (Far
        // out, where both codes leave out their tiny exponentials, e^-40 and below in the basis
        // layer, below 1e-20 of the largest coefficient in the engine, values agree to 1e-15.)
        std::vector<std::vector<double>> want(occupied.size()), scale(occupied.size());
        for (const wfn::Vec3& x : points) {
            const std::vector<double> chi = wfn::function_values(w.basis, at, x);
            for (std::size_t i = 0; i < occupied.size(); ++i) {
                double v = 0.0, size = 0.0;
                const std::vector<double>& c = w.orbitals[occupied[i]].coefficients;
                for (std::size_t f = 0; f < chi.size() && f < c.size(); ++f) {
                    v += c[f] * chi[f];
                    size += std::abs(c[f] * chi[f]);
                }
                want[i].push_back(v);
                scale[i].push_back(size);
            }
        }
        for (const wfn::BlockCode code : {wfn::BlockCode::baseline, wfn::BlockCode::avx2}) {
            SCOPED_TRACE(code == wfn::BlockCode::avx2 ? "AVX2" : "baseline");
            if (!wfn::use_block_code(code)) continue;
            for (const std::size_t size : {std::size_t{1}, std::size_t{13}, std::size_t{64}}) {
                const wfn::Blocks blocks = wfn::blocks_of(points, size);
                const std::size_t stride = size + 3;  // any stride at least the block's size
                double worst = 0.0;
                std::vector<double> values(occupied.size() * stride);
                for (std::size_t b = 0; b < blocks.count(); ++b) {
                    const std::span<const std::size_t> index(
                        blocks.order.data() + blocks.starts[b],
                        blocks.starts[b + 1] - blocks.starts[b]);
                    field.evaluate_orbitals_block(points, index, values.data(), stride);
                    for (std::size_t i = 0; i < occupied.size(); ++i)
                        for (std::size_t k = 0; k < index.size(); ++k) {
                            const std::size_t p = index[k];
                            worst = std::max(worst, std::abs(values[i * stride + k] - want[i][p]) /
                                                        (scale[i][p] + 1e-4));
                        }
                }
                EXPECT_LT(worst, 1e-11) << size;
            }
        }
        ++checked;
    }
    wfn::use_block_code(own);
    EXPECT_GE(checked, 40) << checked;
}

TEST(BlockDensity, RefusesABlockLargerThanItsLimit) {
    const wfn::Wavefunction w = testdata::example("ethene.wfn");
    const wfn::OrbitalDensity field(w);
    const std::vector<wfn::Vec3> points(wfn::OrbitalDensity::max_block_size + 1, wfn::Vec3{});
    std::vector<std::size_t> index(points.size());
    for (std::size_t k = 0; k < index.size(); ++k) index[k] = k;
    std::vector<double> rho(points.size());
    wfn::BlockOutput out;
    out.rho = rho.data();
    try {
        field.evaluate_block(points, index, wfn::Derivatives::none, out);
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "a block of 257 points (at most 256)");
    }
    std::vector<double> values(points.size() * field.orbital_count());
    try {
        field.evaluate_orbitals_block(points, index, values.data(), points.size());
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "a block of 257 points (at most 256)");
    }
    const std::span<const std::size_t> few(index.data(), 10);
    try {
        field.evaluate_orbitals_block(points, few, values.data(), 9);
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "a stride of 9 for 10 points");
    }
}

}  // namespace
