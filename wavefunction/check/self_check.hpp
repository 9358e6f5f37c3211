// The check every model read must pass before its density is used: the occupied orbitals are
// orthonormal under the analytic overlap of the basis (within each spin set), and the
// electrons they hold (with any extra core density) match the nuclear charges less the
// molecular charge. A reader whose convention guess is wrong (a normalisation, a component
// order, a sign) fails here instead of yielding a density that looks right and is not.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "wavefunction/check/conventions.hpp"
#include "wavefunction/density/core_density.hpp"
#include "wavefunction/model/model.hpp"

namespace wfn {

struct CheckResult {
    // |<i|j> - delta_ij| within a spin set where it is largest against its pair_tolerance,
    // and that tolerance.
    double orthonormality_error = 0.0;
    double tolerance = orthonormality_tolerance;
    std::size_t worst_first = 0;  // 1-based numbers of the orbitals where it is
    std::size_t worst_second = 0;
    double electrons = 0.0;       // occupations plus the integral of the extra density
    double nuclear_charge = 0.0;  // sum of the nuclear charges as the file gives them

    bool orthonormal() const { return orthonormality_error <= tolerance; }
};

// The measures of the check without judging them. Orbitals with zero occupation are left out.
CheckResult measure_orbitals(const Wavefunction& w);

// measure_orbitals, where an unrestricted file that does not label its spin sets (the alpha
// orbitals, then the beta ones, all with occupations up to 1) gets its sets assigned when
// they come out orthonormal so: the first orbital that is not orthogonal to those before it
// starts the beta set.
CheckResult check_orbitals(Wavefunction& w);

// check_orbitals, then the electron count; throws FormatError naming the file when the check
// fails.
void self_check(Wavefunction& w, const std::string& name);

}  // namespace wfn
