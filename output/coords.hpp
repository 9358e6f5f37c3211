// WRCOORDS: gaussian.coords, one 47-column line per atom: a two-character
// lower-case label made from the atom name and x, y, z in Angstrom with
// seven decimals in 15 columns each. No header, no count.
#pragma once

#include <string>

#include "driver/data.hpp"

// The two-character label of an atom name: cut through the first
// underscore, then from the first parenthesis, left-adjust, lower case.
std::string coords_label(const Name& name);

// A value with seven decimals right-justified in 15 columns; asterisks
// when it does not fit.
std::string coords_field(double value);

void WRCOORDS();
