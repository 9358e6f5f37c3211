// Contour lines of a function sampled on a square grid (marching squares): where the function
// crosses a level along a cell edge, the crossing is placed by linear interpolation between
// the edge's two nodes, and the crossings of neighbouring cells are joined into lines. A cell
// whose four corners alternate about the level (a saddle) is split by the value at its centre,
// the mean of its corners. A node counts as above the level when its value is at least the
// level. The lines are exact for a function that is linear along every edge; for any other,
// a crossing at fraction t of an edge of length h is off its level by at most
// t (1 - t) h^2 / 2 times the largest second derivative along that edge.
#pragma once

#include <cstddef>
#include <vector>

#include "bondpath/maps/plane.hpp"

namespace bondpath {

struct MapPoint {
    double x = 0.0, y = 0.0;  // bohr, in the plane's coordinates
};

// A contour line: open (it ends at the grid's border) or closed (last point = first).
struct Polyline {
    std::vector<MapPoint> points;
};

// The lines of `values` (one a node, MapGrid::index) at `level`. A node value that is not a
// number counts as below every level.
std::vector<Polyline> contour_lines(const MapGrid& grid, const std::vector<double>& values,
                                    double level);

// The default levels of rho, e/bohr^3: {1, 2, 4, 8} x 10^k for k = -3 .. 1; the Laplacian's
// are the same with both signs.
std::vector<double> default_levels();

}  // namespace bondpath
