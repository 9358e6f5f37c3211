// What tells a writer's convention: under the right one the occupied orbitals are orthonormal.
// Each reader keeps its writers' conventions as a table beside it and says how to build the
// basis under each; the trial, the measure and the choice are done here, once. The list of
// candidates is the reader's and short, so the search is bounded.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "wavefunction/basis/overlap.hpp"
#include "wavefunction/model/model.hpp"

namespace wfn {

// Largest deviation of an orbital overlap from the unit matrix, tolerated as rounding of
// coefficients printed to full precision.
constexpr double orthonormality_tolerance = 1e-6;
// What |<i|j> - delta_ij| may be for two orbitals whose printed coefficients allow
// `rounding_i` and `rounding_j` (Orbital::rounding): never less than the above.
inline double pair_tolerance(double rounding_i, double rounding_j) {
    return std::max(orthonormality_tolerance, rounding_i + rounding_j);
}

// Where the overlaps of a set of orbitals are furthest from the unit matrix, against what the
// printed digits allow there.
struct Orthonormality {
    double error = 0.0;  // |<i|j> - delta_ij| there
    double tolerance = orthonormality_tolerance;
    double excess = 0.0;                // error over tolerance: above 1 is not rounding
    std::size_t first = 0, second = 0;  // 1-based orbital numbers of the pair

    bool within_rounding() const { return excess <= 1.0; }
};

// Judges the overlaps m (n x n, of the orbitals numbered `which`, 0-based) within each spin
// set of `spins` (one per orbital of `which`): alpha and beta orbitals are not compared. With
// `norms_only`, the diagonal alone.
Orthonormality judge_overlaps(const std::vector<double>& m, const std::vector<Orbital>& orbitals,
                              const std::vector<std::size_t>& which, const std::vector<Spin>& spins,
                              bool norms_only);

// The overlaps of the orbitals numbered `which` under `basis`, judged with their own spins.
Orthonormality measure_orthonormality(const Basis& basis, const std::vector<Vec3>& centres,
                                      const std::vector<Orbital>& orbitals,
                                      const std::vector<std::size_t>& which, bool norms_only);

// The occupied orbitals a trial judges, and whether by their norms alone: a file that labels
// no spin sets but has more than one orbital, every one holding at most one electron, is an
// unrestricted file whose alpha and beta orbitals need not be orthogonal (the self-check
// sorts out its sets afterwards).
struct OrbitalsToJudge {
    std::vector<std::size_t> which;
    bool norms_only = false;
};
OrbitalsToJudge orbitals_to_judge(const std::vector<Orbital>& orbitals);

struct ConventionTrial {
    std::size_t candidate;
    Orthonormality result;
};

struct ConventionChoice {
    std::optional<std::size_t> chosen;  // candidate taken; none when none is within rounding
    std::vector<ConventionTrial> trials;
};

// Tries the candidates 0, 1, ... in order, the orbitals `which` under basis_under(k): the first
// under which they are orthonormal to full precision is taken; failing that, the one that
// misses by least against what the printed digits allow, if it is within that. More than 16
// orbitals: eight spread from the first to the last are tried first, and a candidate that
// fails them is not tried on all.
ConventionChoice try_conventions(std::size_t candidates,
                                 const std::function<Basis(std::size_t)>& basis_under,
                                 const std::vector<Vec3>& centres,
                                 const std::vector<Orbital>& orbitals,
                                 const std::vector<std::size_t>& which, bool norms_only);

}  // namespace wfn
