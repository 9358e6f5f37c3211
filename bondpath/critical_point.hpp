// The bond critical point between two atoms: Newton-Raphson on the gradient of the density,
// from the midpoint of the two nuclei, with the step clipped so that it cannot jump into a
// neighbouring basin. Only a (3,-1) point is a result; any other stationary point, or none,
// is an error that names both atoms and what was found. Whether the point's two gradient
// paths really end at the two nuclei is the path tracer's check (path.hpp).
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include "molecule.hpp"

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

// A position as messages give it: "(x, y, z) bohr", four decimals.
std::string where(const Vec3& x);

struct CriticalPoint {
    Vec3 position;          // bohr
    DensityPoint property;  // density, gradient, Hessian and G there
    SymmetricEigen eigen;   // of the Hessian
    int iterations;         // Newton steps taken
};

// Thrown when there is no bond critical point or no bond path between the two atoms.
// Not `settled` where the search from their midpoint found nothing to judge by (it did not
// converge, ran away, or met a singular or degenerate Hessian): whether they are bonded is
// then open, and the molecular graph near them tells (graph_between, graph.hpp).
class NoBondPath : public std::runtime_error {
  public:
    explicit NoBondPath(const std::string& what, bool settled = true)
        : std::runtime_error(what), settled_(settled) {}
    bool settled() const { return settled_; }

  private:
    bool settled_;
};

// Newton-Raphson on the gradient of the density from `start`, each step clipped to
// `max_step`, until the gradient norm is below 1e-10 e/bohr^4 (or no longer falls), at most
// 200 steps. `converged` is false when it did not get there: the Hessian turned singular
// (`singular`), or the search went further than `reach` from `anchor` (`ran_away`, with the
// position where it was stopped).
struct NewtonSearch {
    Vec3 position{};
    DensityPoint property{};
    int iterations = 0;
    bool converged = false;
    bool singular = false;
    bool ran_away = false;
};
NewtonSearch newton_search(const DensityField& field, const Vec3& start, double max_step,
                           const Vec3& anchor, double reach);

// The (3,-1) critical point between atoms a and b (0-based), converged until the gradient
// norm is below 1e-10 e/bohr^4 (or no longer falls), with G there. Throws NoBondPath.
CriticalPoint find_bond_critical_point(const DensityField& field, const Molecule& mol,
                                       std::size_t a, std::size_t b);

}  // namespace bondpath
