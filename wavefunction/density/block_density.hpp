// The density at many points at once: the quadrature points of a basin, the nodes of a grid or
// a plane, the arrays a caller passes. Points are cut into blocks of nearby points (blocks_of);
// each block is evaluated together (OrbitalDensity::evaluate_block, block_density.cpp): the
// shells screened once for the block, the basis functions of the block held as a matrix chi
// (functions x points), and the orbitals formed by matrix products,
//   X = C^T chi,  Y = C (n X)  (C: the near functions' coefficients, n the occupations),
// so that rho = sum_i n_i X_i^2, grad rho = 2 sum_mu grad chi_mu Y_mu and the Hessian
// 2 sum_i n_i grad X_i grad X_i^T + 2 sum_mu grad grad chi_mu Y_mu. A product over K
// functions per orbital and point costs K multiply-adds: rho one product, the gradient two, the
// Hessian five (the gradients of the orbitals, three), where one point at a time takes one,
// four and ten. The single-point engine stays for the searches, whose points come one by one;
// the two agree to rounding (the tests hold them to 1e-12 of the values' scale).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "wavefunction/density/density.hpp"
#include "wavefunction/vec3.hpp"

namespace wfn {

// The density and its derivatives at a set of points, one entry per point in the order given.
// Only what was asked for is filled: the rest stays empty.
struct DensityValues {
    std::vector<double> rho;
    std::vector<Vec3> gradient;   // with Derivatives::first or second
    std::vector<Mat3> hessian;    // with Derivatives::second
    std::vector<double> kinetic;  // G (hartree/bohr^3), when asked for
};

// The points cut into blocks of at most `size` points that lie close together: the indices of
// the points, block after block, and where each block starts (starts.back() is the count).
// Points are sorted along a Morton curve over cells of `cell` bohr, so each block is a compact
// patch of space, whatever order the points came in; a grid's blocks are bricks of it.
struct Blocks {
    std::vector<std::size_t> order;
    std::vector<std::size_t> starts;
    std::size_t count() const { return starts.empty() ? 0 : starts.size() - 1; }
};
Blocks blocks_of(std::span<const Vec3> points, std::size_t size = default_block_size,
                 double cell = 0.25);

// Every point's values on this thread, block by block.
DensityValues evaluate_points(const OrbitalDensity& field, std::span<const Vec3> points,
                              Derivatives derivatives, bool kinetic = false);

// The values of blocks [first, last) of `blocks` written into `out` (sized for all points by
// sized_values): for callers that share the blocks out over threads.
DensityValues sized_values(std::size_t points, Derivatives derivatives, bool kinetic);
void evaluate_blocks(const OrbitalDensity& field, std::span<const Vec3> points,
                     const Blocks& blocks, std::size_t first, std::size_t last,
                     Derivatives derivatives, DensityValues& out);
// The same into arrays of the caller's (one entry a point, each written whole).
void evaluate_blocks(const OrbitalDensity& field, std::span<const Vec3> points,
                     const Blocks& blocks, std::size_t first, std::size_t last,
                     Derivatives derivatives, const BlockOutput& to);

// The code the blocks run: compiled for the x86-64 baseline, or with AVX2 and FMA, which is
// taken wherever the processor has them. use_block_code chooses for the whole process (the
// tests and the bench run both); false, with nothing changed, where the processor lacks AVX2.
enum class BlockCode { baseline, avx2 };
bool use_block_code(BlockCode code);
BlockCode block_code();

// The multiply-adds of the block products this thread has run and the time they took (for the
// bench's share of the core's peak).
struct BlockStats {
    std::uint64_t multiply_adds = 0;
    double product_seconds = 0.0;
};
BlockStats block_stats();

}  // namespace wfn
