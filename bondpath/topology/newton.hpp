// The one Newton-Raphson search for a critical point of the density (a zero of its gradient),
// and the curvatures that tell what kind of point it found. Every caller states its limits:
// the step (the full Newton step, or one taken in the Hessian's eigenvector frame that skips
// flat directions), the cap on a step, the number of steps, how far from an anchor the search
// may go, and what counts as converged. It finds the point that its start leads to and no more;
// whether that point is the one wanted is the caller's judgement. Lengths in bohr.
#pragma once

#include <limits>

#include "bondpath/topology/molecule.hpp"

namespace bondpath {

// Eigen-decomposition of a symmetric 3x3 matrix by cyclic Jacobi rotations.
// values ascending; vectors[i] is the unit eigenvector of values[i].
// bondprofile's JACOBI (profile/jacobi.hpp) stays separate: the profile files depend on its
// exact rotations bit for bit, and it ends the run when it does not converge.
struct SymmetricEigen {
    Vec3 values;
    Mat3 vectors;
};
SymmetricEigen symmetric_eigen(const Mat3& a);

// Ellipticity lambda1/lambda2 - 1 of ascending eigenvalues; 0 when lambda2 is exactly 0.
double ellipticity(const Vec3& ascending_values);
// The Laplacian: the sum of the three curvatures, first to third.
inline double laplacian(const Vec3& values) { return values[0] + values[1] + values[2]; }

// A critical point's kind by the signs of its three curvatures (rank 3, signature): a maximum
// (3,-3), a bond point (3,-1), a ring point (3,+1), a cage point (3,+3). `degenerate` when a
// curvature is zero or not a number: no kind of rank 3. The four kinds count the positive
// curvatures.
enum class CriticalKind { maximum = 0, bond = 1, ring = 2, cage = 3, degenerate };
CriticalKind kind_of(const SymmetricEigen& e);

enum class NewtonStep {
    // The Newton step solved directly; a singular Hessian ends the search (`singular`).
    solve,
    // The Newton step in the Hessian's eigenvector frame, skipping directions whose curvature
    // is below 1e-12: a flat direction gives no step rather than ending the search.
    eigen_frame,
};

struct NewtonLimits {
    NewtonStep step = NewtonStep::solve;
    double max_step = 0.1;  // bohr; a longer step is cut to this length, its direction kept
    int max_steps = 200;
    // The search ends (`ran_away`) where it goes further than `reach` from `anchor`.
    Vec3 anchor{};
    double reach = 1.0;
    // The gradient norm (e/bohr^4) below which the point counts as converged; with
    // `scaled_tolerance`, times the density where that exceeds 1 (near a nucleus the
    // gradient's rounding noise grows with the density).
    double tolerance = 1e-10;
    bool scaled_tolerance = false;
    // Rounding noise stops the gradient falling near the point: three steps in a row that do
    // not lower the best gradient end the search, counted only once the best lies below
    // this (infinity: always).
    double count_stalls_below = std::numeric_limits<double>::infinity();
    // The point reported: the one of the lowest gradient, or where the search stopped.
    bool keep_best = false;
};

struct NewtonResult {
    Vec3 position{};          // bohr; where the search was stopped when it ran away
    DensityPoint property{};  // at position (when ran away: at the last point evaluated)
    int iterations = 0;       // steps taken
    bool converged = false;   // the gradient there is within the tolerance
    bool singular = false;    // the step could not be computed
    bool ran_away = false;    // it left `reach` of `anchor`
    // Of the Hessian at position, and the kind it gives; only when converged.
    SymmetricEigen eigen{};
    CriticalKind kind = CriticalKind::degenerate;
};

// Newton-Raphson on the gradient of the density from `start`, within `limits`; it stops once
// the gradient norm is below 1e-13 e/bohr^4, when it stalls, or after limits.max_steps steps.
NewtonResult newton_search(const DensityField& field, const Vec3& start,
                           const NewtonLimits& limits);

}  // namespace bondpath
