// The element table: symbols of all 118 elements, and for H to Kr the standard atomic
// weight, the single-bond covalent radius and the van der Waals radius. One table for the
// readers (symbols), the report's atom table (weights, covalent radii) and the molecular
// graph's pair search (van der Waals radii).
#pragma once

#include <string>

namespace wfn {

// Element symbol of atomic number z (1..118), "" otherwise; atomic number of a symbol in any
// letter case, 0 when unknown.
std::string element_symbol(int z);
int atomic_number(std::string symbol);

// Standard atomic weight (g/mol) and covalent radius (Angstrom) of elements H to Kr; 0 for
// any other atomic number.
double standard_mass(int z);
double covalent_radius_angstrom(int z);

// Covalent radius (Angstrom) of elements H to Cm, the same source; 0 for any other atomic
// number. For telling heavy elements apart by their bonds: the report's atom table keeps to
// covalent_radius_angstrom.
double covalent_radius_any_angstrom(int z);

// Van der Waals radius (Angstrom) of elements H to Kr; 2.0 for the transition metals
// without a value and every other element.
double vdw_radius_angstrom(int z);

}  // namespace wfn
