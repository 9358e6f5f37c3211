// The trial of conventions: overlaps of the occupied orbitals under each candidate basis.
#include "wavefunction/check/conventions.hpp"

#include <cmath>

namespace wfn {

namespace {

// Only an alpha orbital against a beta one is kept apart; Spin::both is compared with either.
bool same_set(Spin a, Spin b) {
    return !((a == Spin::alpha && b == Spin::beta) || (a == Spin::beta && b == Spin::alpha));
}

// Orbitals tried first under each convention, before all of them.
constexpr std::size_t sample_size = 8;

}  // namespace

Orthonormality judge_overlaps(const std::vector<double>& m, const std::vector<Orbital>& orbitals,
                              const std::vector<std::size_t>& which, const std::vector<Spin>& spins,
                              bool norms_only) {
    const std::size_t n = which.size();
    Orthonormality r;
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t l = k; l < n; ++l) {
            if (norms_only && l != k) continue;
            if (!same_set(spins[k], spins[l])) continue;
            const double e = std::abs(m[k * n + l] - (k == l ? 1.0 : 0.0));
            // The worst pair is chosen by error over its own tolerance, not by raw error: with
            // roundings of 2e-6 on each side the tolerance is 4e-6, and an error of 3e-6 gives an
            // excess of 0.75.
            const double tolerance =
                pair_tolerance(orbitals[which[k]].rounding, orbitals[which[l]].rounding);
            if (!(e / tolerance <= r.excess)) {  // NaN counts as the worst
                r.excess = std::isnan(e) ? HUGE_VAL : e / tolerance;
                r.error = std::isnan(e) ? HUGE_VAL : e;
                r.tolerance = tolerance;
                // `which` turns a position in the matrix into the orbital's number in the model.
                // Both numbers stay 0 when no pair deviates at all.
                r.first = which[k] + 1;
                r.second = which[l] + 1;
            }
        }
    return r;
}

Orthonormality measure_orthonormality(const Basis& basis, const std::vector<Vec3>& centres,
                                      const std::vector<Orbital>& orbitals,
                                      const std::vector<std::size_t>& which, bool norms_only) {
    std::vector<const double*> c;
    std::vector<Spin> spins;
    // Coefficients and spins are gathered in the order of `which`, because the judge uses one
    // index for the matrix, the spins and `which`.
    for (std::size_t i : which) {
        c.push_back(orbitals[i].coefficients.data());
        spins.push_back(orbitals[i].spin);
    }
    return judge_overlaps(orbital_overlaps(basis, centres, c), orbitals, which, spins, norms_only);
}

OrbitalsToJudge orbitals_to_judge(const std::vector<Orbital>& orbitals) {
    OrbitalsToJudge out;
    bool labelled = false, at_most_one = true;
    for (std::size_t i = 0; i < orbitals.size(); ++i) {
        // Looked at before empty orbitals are skipped, so a spin label on an unoccupied orbital
        // also counts as labelling the file.
        labelled = labelled || orbitals[i].spin != Spin::both;
        if (orbitals[i].occupation == 0.0) continue;
        out.which.push_back(i);
        if (orbitals[i].occupation > 1.0 + 1e-6) at_most_one = false;
    }
    out.norms_only = at_most_one && !labelled && out.which.size() > 1;
    return out;
}

ConventionChoice try_conventions(std::size_t candidates,
                                 const std::function<Basis(std::size_t)>& basis_under,
                                 const std::vector<Vec3>& centres,
                                 const std::vector<Orbital>& orbitals,
                                 const std::vector<std::size_t>& which, bool norms_only) {
    ConventionChoice out;
    // With no occupied orbitals every candidate would pass, so none is tried and none is chosen.
    if (which.empty()) return out;
    for (std::size_t k = 0; k < candidates; ++k) {
        const Basis basis = basis_under(k);
        // Eight of the orbitals, spread from the first to the last, turn most wrong
        // conventions down at a fraction of the cost of all of them.
        if (which.size() > 2 * sample_size) {
            std::vector<std::size_t> sample;
            // Integer division spreads the picks and includes both ends: for 20 orbitals the
            // positions are 0, 2, 5, 8, 10, 13, 16 and 19. More than 16 orbitals keep the eight
            // distinct.
            for (std::size_t s = 0; s < sample_size; ++s)
                sample.push_back(which[s * (which.size() - 1) / (sample_size - 1)]);
            const Orthonormality quick =
                measure_orthonormality(basis, centres, orbitals, sample, norms_only);
            if (!quick.within_rounding()) {
                // The trial recorded for a candidate turned down here holds the figures of the
                // sample, not of all the orbitals.
                out.trials.push_back({k, quick});
                continue;
            }
        }
        out.trials.push_back(
            {k, measure_orthonormality(basis, centres, orbitals, which, norms_only)});
        const Orthonormality& t = out.trials.back().result;
        // The strict comparison keeps the earlier candidate on a tie, so the order of the reader's
        // table matters.
        if (t.within_rounding() &&
            (!out.chosen || t.excess < out.trials[*out.chosen].result.excess))
            out.chosen = out.trials.size() - 1;
        // Tests the raw error, not the excess: a candidate that passes only through the looser
        // tolerance of coarsely printed digits does not end the search.
        if (t.error <= orthonormality_tolerance) break;
    }
    // Inside the loop `chosen` is a position in `trials`, needed to look up the best excess so
    // far; the caller receives the candidate's number.
    if (out.chosen) out.chosen = out.trials[*out.chosen].candidate;
    return out;
}

}  // namespace wfn
