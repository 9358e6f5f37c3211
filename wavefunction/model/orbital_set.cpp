// From a reader's orbital set to the model's orbitals.
#include "wavefunction/model/orbital_set.hpp"

namespace wfn {

std::vector<Orbital> orbitals_of(const OrbitalSet& set, std::size_t functions) {
    std::vector<Orbital> out;
    for (std::size_t i = 0; i < set.occupations.size(); ++i) {
        Orbital o;
        o.occupation = set.occupations[i];
        o.spin = set.spins[i];
        if (i < set.rounding.size()) o.rounding = set.rounding[i];
        const auto first = set.coefficients.begin() + static_cast<std::ptrdiff_t>(i * functions);
        o.coefficients.assign(first, first + static_cast<std::ptrdiff_t>(functions));
        out.push_back(std::move(o));
    }
    return out;
}

}  // namespace wfn
