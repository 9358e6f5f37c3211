// WRCOORDS: gaussian.coords, one 47-column line per atom: a two-character
// lower-case label made from the atom name and x, y, z in Angstrom with
// seven decimals in 15 columns each. No header, no count.
#pragma once

#include <string>

#include "text/text.hpp"

namespace bondprofile {

using namespace text;

struct Data;

inline constexpr const char* COORDS_FILE_NAME = "gaussian.coords";

// The two-character label of an atom name: cut through the first
// underscore, then from the first parenthesis, left-adjust, lower case.
std::string coords_label(const Name& name);

void WRCOORDS(const Data& d);

}  // namespace bondprofile
