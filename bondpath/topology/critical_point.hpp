// The bond critical point between two atoms: Newton-Raphson on the gradient of the density,
// from the midpoint of the two nuclei, with the step clipped so that it cannot jump into a
// neighbouring basin. Only a (3,-1) point is a result; any other stationary point, or none,
// is an error that names both atoms and what was found. Whether the point's two gradient
// paths really end at the two nuclei is the path tracer's check (path.hpp).
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include "bondpath/topology/molecule.hpp"
#include "bondpath/topology/newton.hpp"

namespace bondpath {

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

// The limits of the search for a bond critical point from `start` (newton.hpp): full
// Newton steps, each clipped to `max_step`, at most 200 of them, within `reach` of `anchor`,
// converged below 1e-10 e/bohr^4 at the point where it stopped. The two-atom call's search,
// the molecular graph's from the midpoints of atom pairs, and the search that settles a path
// at a maximum.
NewtonLimits bond_point_limits(double max_step, const Vec3& anchor, double reach);

// The search for the bond critical point between atoms a and b from their midpoint: steps
// clipped to a tenth of the bond, within half the bond and a bohr of the midpoint.
NewtonResult search_between(const DensityField& field, const Molecule& mol, std::size_t a,
                            std::size_t b);
// That search's result judged: the (3,-1) point it converged to, with G there, or NoBondPath
// saying what it found instead.
CriticalPoint judged_bond_point(const DensityField& field, const Molecule& mol, std::size_t a,
                                std::size_t b, const NewtonResult& search);

// The (3,-1) critical point between atoms a and b (0-based), converged until the gradient
// norm is below 1e-10 e/bohr^4 (or no longer falls), with G there. Throws NoBondPath.
CriticalPoint find_bond_critical_point(const DensityField& field, const Molecule& mol,
                                       std::size_t a, std::size_t b);

}  // namespace bondpath
