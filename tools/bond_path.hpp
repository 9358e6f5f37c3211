// Bond critical point search and bond path tracing in a promolecule density.
// The search is Newton's method from the bond midpoint; the path follows the unit gradient
// with classical fourth-order Runge-Kutta steps of fixed length. Neither handles ring or
// cage points: a stationary point of the wrong signature is an error, not a result.
#pragma once

#include <cstddef>
#include <functional>

#include "promolecule.hpp"

namespace bpgen {

// Eigen-decomposition of a symmetric 3x3 matrix by cyclic Jacobi rotations.
// values ascending; vectors[i] is the unit eigenvector of values[i].
struct SymmetricEigen {
    Vec3 values;
    Mat3 vectors;
};
SymmetricEigen symmetric_eigen(const Mat3& a);

// Ellipticity lambda1/lambda2 - 1 of ascending eigenvalues; 0 when lambda2 is exactly 0.
double ellipticity(const Vec3& ascending_values);

struct CriticalPoint {
    Vec3 position;          // bohr
    DensityPoint property;  // density, gradient and Hessian there
    SymmetricEigen eigen;   // of the Hessian
    int iterations;         // Newton steps taken
};

// The (3,-1) critical point between atoms a and b (0-based indices into mol.atoms), found by
// Newton's method from their midpoint until the gradient norm is below 1e-10 e/bohr^4.
// Throws std::runtime_error when Newton's method fails or the point found is not a bond
// critical point.
CriticalPoint find_bond_critical_point(const Molecule& mol, std::size_t a, std::size_t b);

// Direction in which the bond path leaves the bcp toward atom `target`: the eigenvector of
// the positive Hessian eigenvalue, signed to point at that atom.
Vec3 path_start_direction(const Molecule& mol, const CriticalPoint& bcp, std::size_t target);

// Called for every point of a profile in order: its position (bohr) and its arc length from
// the bcp (bohr).
using PathVisitor = std::function<void(const Vec3& position, double arc_length)>;

// Traces the gradient path from the bcp toward atom `target` in steps of `spacing` bohr. The
// bcp itself is the first point; the last point lies within 1.5 spacings of the nucleus (the
// density has a cusp there, so the path stops one step short of it). Returns the number of
// points visited. Throws std::runtime_error when the path runs into another nucleus or does
// not arrive within a generous step budget.
std::size_t trace_bond_path(const Molecule& mol, const CriticalPoint& bcp, std::size_t target,
                            double spacing, const PathVisitor& visit);

}  // namespace bpgen
