// The atomic basins of the density: for every maximum of the molecular graph (a nucleus, or a
// non-nuclear maximum, a pseudo-atom), the region whose gradient paths of rho end there,
// bounded by the zero-flux surfaces, and what it holds.
//
// Each basin is integrated around its maximum in spherical coordinates: a sphere that lies
// inside the basin (the beta sphere, checked by ascents from its surface), integrated whole;
// outside it, rays at the nodes of a product quadrature (Gauss-Legendre in cos theta, even
// steps in phi), and along each ray the stretches that lie in the basin. Where a ray leaves the
// basin (and where it comes back, in rings and past a neighbour's cap) is found by bisection,
// each point decided by the maximum its gradient path reaches; each stretch is integrated with
// Gauss-Legendre nodes in r. The quadrature points go through the block evaluator.
#pragma once

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "bondpath/topology/graph.hpp"
#include "bondpath/topology/molecule.hpp"
#include "wavefunction/density/density.hpp"

namespace bondpath {

class Progress;

struct BasinOptions {
    // Angular nodes: `theta` Gauss-Legendre nodes in cos theta, 2 * theta steps in phi; half as
    // many again for a basin with three or more bond points, whose surfaces meet at ridges.
    int theta = 64;
    // Gauss-Legendre nodes per piece of a stretch of a ray inside the basin; a piece starting
    // r bohr from the maximum is 0.5 + 0.15 r bohr long, or the rest of the stretch.
    int radial_per_bohr = 12;
    // Where the crossing of a surface is located to (bohr).
    double surface_tolerance = 1e-3;
    // Rays end where rho falls below this (e/bohr^3) past their last crossing, or at `limit`.
    double outer_density = 1e-10;
    double limit = 25.0;  // bohr from the maximum
    // The maxima to integrate (indices into MolecularGraph::maxima); empty: all of them. The
    // others are left at zero (for the bench, which times a few basins of a large molecule).
    std::vector<std::size_t> only;
    unsigned threads = 0;          // 0: one per core
    Progress* progress = nullptr;  // says how far the basins have got; nullptr: nowhere
};

// The quadrature points of one basin, a block at a time, with their weights (bohr^3): what an
// integral of anything else over the basins needs. The points lie in basin `basin` (an index
// into MolecularGraph::maxima); the sum of weight * f over all blocks of a basin is the integral
// of f over it.
struct BasinBlock {
    std::size_t basin = 0;
    std::span<const Vec3> points;
    std::span<const double> weights;
};

// More integrals over the basins, taken with the same points: add() is called for every block
// of every basin, from any of the worker threads (`thread` below worker_count(threads)), so an
// integrand keeps one sum per thread and adds them up after integrate_basins returns.
class BasinIntegrand {
  public:
    virtual ~BasinIntegrand() = default;
    // Called once before the first block with the number of worker threads.
    virtual void start(unsigned threads) = 0;
    virtual void add(const BasinBlock& block, unsigned thread) = 0;
};

// What one basin holds (atomic units).
struct BasinIntegrals {
    std::size_t maximum = no_index;  // into MolecularGraph::maxima
    std::size_t atom = no_index;     // the nucleus, no_index for a non-nuclear maximum
    double population = 0.0;         // N(Omega), the model core's electrons included
    double lagrangian = 0.0;         // L(Omega) = -1/4 of the integral of the Laplacian
    double k_kinetic = 0.0;          // K(Omega), from -1/2 nabla^2
    double g_kinetic = 0.0;          // G(Omega), from 1/2 grad phi . grad phi
    double volume_001 = 0.0;         // bohr^3 where rho >= 0.001
    double volume_002 = 0.0;         // bohr^3 where rho >= 0.002
    Vec3 first_moment{};             // M(Omega) = -integral of (r - R) rho, e bohr
    double spin_population = 0.0;    // N_alpha - N_beta, with a spin density given
    double beta_radius = 0.0;        // bohr
    std::size_t rays = 0, crossings = 0;
    // Rays that still lay in the basin where rho had not fallen below outer_density at
    // `limit`: the basin reaches past the integration limit.
    std::size_t rays_at_limit = 0;
    // Points along the rays whose gradient path ended at no known maximum (taken to lie where
    // their neighbour inward does).
    std::size_t undecided = 0;
};

struct Basins {
    std::vector<BasinIntegrals> basins;  // one per maximum, in the graph's order
    bool spin = false;                   // spin populations integrated
};

// Thrown when a basin cannot be completed: names the maximum and says why.
class BasinFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The basins of every maximum of `graph`. `density` gives the quadrature points' values (block
// evaluator, with G), `field` the gradient paths (the same density, or a field around it);
// `spin`, when given, the spin density rho_alpha - rho_beta (an orbital density whose
// occupations are +1 for alpha and -1 for beta orbitals), integrated per basin. `extra`, when
// given, sees every block of quadrature points. Throws BasinFailure.
Basins integrate_basins(const wfn::OrbitalDensity& density, const DensityField& field,
                        const Molecule& mol, const MolecularGraph& graph,
                        const BasinOptions& options, const wfn::OrbitalDensity* spin = nullptr,
                        BasinIntegrand* extra = nullptr);

}  // namespace bondpath
