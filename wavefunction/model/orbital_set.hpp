// Orbitals as the readers gather them before they enter the model: one array of
// coefficients, orbital-major, beside their occupations, spins and printed rounding, the
// shape in which a file's MO arrays and a density matrix's natural orbitals come; and the
// one way from it to the model's orbitals. Nothing here reads a file.
#pragma once

#include <cstddef>
#include <vector>

#include "wavefunction/model/model.hpp"

namespace wfn {

struct OrbitalSet {
    std::vector<double> coefficients;  // orbital-major, `functions` each
    std::vector<double> occupations;
    std::vector<Spin> spins;
    std::vector<double> rounding{};  // Orbital::rounding of each, where they were printed
};

// The model's orbitals of a set whose orbitals have `functions` coefficients each.
std::vector<Orbital> orbitals_of(const OrbitalSet& set, std::size_t functions);

}  // namespace wfn
