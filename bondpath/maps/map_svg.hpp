// The two pictures of a plane map, as SVG text written here (no plotting program): rho's
// contours with the gradient paths, the interatomic-surface traces and the bond paths; or the
// Laplacian's contours, solid where it is positive and dashed where it is negative, with the
// bond paths. Both show the critical points in the plane by kind, label the atoms in it and
// carry a scale bar in Angstrom. The contours are contour_lines' own, point for point but for
// points closer than a quarter of a pixel to the one before, which are left out.
#pragma once

#include <string>

#include "bondpath/maps/plane_map.hpp"

namespace bondpath {

enum class MapField { rho, laplacian };

// `source`: the wavefunction file's name, for the title.
std::string map_svg(const PlaneMap& map, const Molecule& mol, MapField field,
                    const std::string& source);

// The text of a level list as the pictures' legends give it: "{1, 2, 4, 8} x 10^k, k = -3 .. 1"
// (in its typographic form) for the default levels, else the count and the range.
std::string levels_legend(const std::vector<double>& levels);

}  // namespace bondpath
