// The built-in molecules of the report generator: experimental geometries, in bohr, in a
// fixed orientation described by Molecule::orientation. Atom labels are numbered per
// element in table order: C(1), C(2), H(1), ...
#pragma once

#include <string_view>
#include <vector>

#include "promolecule.hpp"

namespace bpgen {

// Names accepted by molecule(), in the order they are listed to the user.
std::vector<std::string_view> molecule_names();

// The named molecule; throws std::invalid_argument for an unknown name.
Molecule molecule(std::string_view name);

}  // namespace bpgen
