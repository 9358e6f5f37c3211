// The bond path: the gradient path of the density from the bond critical point to a nucleus,
// integrated in arc length on the unit gradient with an adaptive Runge-Kutta method
// (Dormand-Prince 5(4), error per step below 1e-10 bohr) and sampled at every multiple of
// the step. The path leaves the bcp along the eigenvector of the positive curvature, turned
// toward the target nucleus, and ends about 0.1 bohr before it: the last point lies between
// 0.1 bohr and 0.1 bohr plus one step from the nucleus.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "bondpath/topology/critical_point.hpp"

namespace bondpath {

inline constexpr double path_end_distance = 0.1;  // bohr

// Smallest and largest accepted point spacing (bohr).
inline constexpr double min_spacing = 1e-8;
inline constexpr double max_spacing = 0.2;
inline bool spacing_in_range(double h) { return h >= min_spacing && h <= max_spacing; }

struct PathPoint {
    Vec3 position;          // bohr
    double arc;             // arc length from the bcp, bohr
    DensityPoint property;  // density, gradient, Hessian and G there
};

// The nucleus that a path at `x` has arrived at: within path_end_distance of it; no_index
// when none.
std::size_t arrived_at_nucleus(const Molecule& mol, const Vec3& x);

// Where a path that has stopped making headway near `x` ends: the search from `x` within
// `limits` (anchored at x by the caller), whether it found a maximum, and whose own maximum
// that is (atom_of_maximum: no_index for a non-nuclear one).
struct SettledMaximum {
    NewtonResult search;
    bool found = false;  // converged to a maximum (3,-3)
    std::size_t atom = no_index;
};
SettledMaximum settle_at_maximum(const DensityField& field, const Molecule& mol, const Vec3& x,
                                 const NewtonLimits& limits);

// The direction of steepest ascent at x, the unit gradient; none where the gradient has
// vanished (|grad rho| at most flat_gradient, a critical point or a flat stretch), where each
// integrator of gradient paths decides for itself what that means.
inline constexpr double flat_gradient = 1e-12;  // bohr^-4
std::optional<Vec3> unit_gradient(const DensityField& field, const Vec3& x);

using PathVisitor = std::function<void(const PathPoint&)>;

// Traces the path from the bcp toward atom `target` (0-based) with points `step` bohr apart,
// the bcp itself first. Returns the number of points. Throws NoBondPath, naming the bond
// atoms a and b, when the path ends anywhere but at `target`: at another nucleus, at another
// critical point, or nowhere within a generous length.
std::size_t trace_bond_path(const DensityField& field, const Molecule& mol,
                            const CriticalPoint& bcp, std::size_t a, std::size_t b,
                            std::size_t target, double step, const PathVisitor& visit);

// A bond's critical point and its two paths as trace_bond_path gives them, each from the bcp
// outward (back: toward the first atom, forward: toward the second): what its report shows.
struct TracedPaths {
    CriticalPoint bcp;
    std::vector<PathPoint> back, forward;
};

// Throws std::invalid_argument unless a and b are two different atoms of the molecule and
// the spacing lies between min_spacing and max_spacing.
void check_bond_request(const Molecule& mol, std::size_t a, std::size_t b, double spacing);

// The bcp of atoms a and b as find_bond_critical_point finds it and its paths toward a and
// toward b with points `spacing` bohr apart. Throws as check_bond_request does, and
// NoBondPath.
TracedPaths trace_bond(const DensityField& field, const Molecule& mol, std::size_t a, std::size_t b,
                       double spacing);

}  // namespace bondpath
