// The plane map's data as text (docs/files.md describes each): map.dat, the grid of rho and
// its Laplacian; map-lines.dat, the gradient paths, surface traces and bond paths; and
// map-points.dat, the critical points in the plane. Blocks of lines and points in the layout
// gnuplot reads (a blank line between lines, two between kinds). Numbers are the shortest text
// that reads back to the same value: coordinates as floats, densities as doubles.
#pragma once

#include <string>

#include "bondpath/maps/plane_map.hpp"

namespace bondpath {

std::string map_dat(const PlaneMap& map, const Molecule& mol, const std::string& source, bool crlf);
std::string map_lines_dat(const PlaneMap& map, const Molecule& mol, const std::string& source,
                          bool crlf);
std::string map_points_dat(const PlaneMap& map, const Molecule& mol, const std::string& source,
                           bool crlf);

}  // namespace bondpath
