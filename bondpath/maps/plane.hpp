// The plane of a map and the grid laid over it: a plane through three points with its own
// axes (x from the first point toward the third, y toward the second, both in bohr, the first
// point at the origin), a rectangle of it, and rho and its Laplacian at the nodes of a square
// grid over that rectangle, evaluated in blocks on every core. Nothing here draws or writes.
#pragma once

#include <cstddef>
#include <vector>

#include "bondpath/topology/molecule.hpp"

namespace bondpath {

struct Plane {
    Vec3 origin{}, x{}, y{}, normal{};  // x, y, normal orthonormal, normal = x cross y
    Vec3 at(double u, double v) const { return origin + u * x + v * y; }
    double u_of(const Vec3& p) const { return dot(p - origin, x); }
    double v_of(const Vec3& p) const { return dot(p - origin, y); }
    double height(const Vec3& p) const { return dot(p - origin, normal); }  // signed, bohr
};

// The plane through a, b and c. Throws std::invalid_argument when they lie on one line (the
// angle at a below a tenth of a degree) or two of them coincide.
Plane plane_through(const Vec3& a, const Vec3& b, const Vec3& c);

// A rectangle of the plane, in its coordinates (bohr).
struct Extent {
    double x0 = 0.0, x1 = 0.0, y0 = 0.0, y1 = 0.0;
    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
    bool holds(double u, double v) const { return u >= x0 && u <= x1 && v >= y0 && v <= y1; }
};

// Square cells of side `spacing`; node (i, j) at (x0 + i spacing, y0 + j spacing).
struct MapGrid {
    Extent extent;  // x1 = x0 + (nx - 1) spacing, y1 likewise
    std::size_t nx = 0, ny = 0;
    double spacing = 0.0;
    double x(std::size_t i) const { return extent.x0 + static_cast<double>(i) * spacing; }
    double y(std::size_t j) const { return extent.y0 + static_cast<double>(j) * spacing; }
    std::size_t index(std::size_t i, std::size_t j) const { return j * nx + i; }
};

// Nodes along the longer side of a grid: fewer cannot draw a contour; at the most, 4 million
// nodes take some 400 MB while they are evaluated and 200 MB of map.dat.
inline constexpr std::size_t min_resolution = 3, max_resolution = 2000;

// The grid over `extent` with `resolution` nodes along its longer side; the cells are square,
// so the shorter side is widened, about its middle, to a whole number of cells. Throws
// std::invalid_argument for an empty extent or a resolution out of range.
MapGrid grid_over(const Extent& extent, std::size_t resolution);

// A value per node, row after row (index(i, j)).
struct GridValues {
    std::vector<double> rho;        // e/bohr^3
    std::vector<double> laplacian;  // e/bohr^5
};

// rho and its Laplacian at every node, blocks of nearby nodes shared out over `threads`
// (0: every core).
GridValues evaluate_grid(const wfn::OrbitalDensity& density, const Plane& plane,
                         const MapGrid& grid, unsigned threads);

}  // namespace bondpath
