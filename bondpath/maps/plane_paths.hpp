// Gradient paths of the density within a plane: the gradient projected into the plane,
// followed on its unit vector (dx/ds = +-g / |g|, g the projected gradient) with the
// Dormand-Prince 5(4) method of the bond paths, and sampled every `step` of arc length. In a
// plane of mirror symmetry the projection is the gradient itself and the lines are the
// density's own gradient paths; in any other they are those of the density restricted to the
// plane. A path stops where the density falls below a floor, at the border of the map, where
// the projected gradient vanishes or turns round (a critical point of the restricted
// density), or at a bound on its length.
#pragma once

#include <cstddef>
#include <vector>

#include "bondpath/maps/contours.hpp"
#include "bondpath/maps/plane.hpp"

namespace bondpath {

struct InPlaneOptions {
    double step = 0.05;        // bohr between the sampled points
    double tolerance = 1e-8;   // bohr, local error of one Runge-Kutta step
    double floor = 1e-3;       // e/bohr^3: the path stops below this density
    Extent bounds;             // the path stops on leaving it
    double max_length = 40.0;  // bohr
};

enum class InPlaneEnd { floor, border, critical_point, length };

struct InPlanePath {
    std::vector<MapPoint> points;  // the start first, then every step, then where it stopped
    InPlaneEnd end = InPlaneEnd::length;
};

// The path from `start` that ascends (sign +1) or descends (sign -1).
InPlanePath follow_in_plane(const DensityField& field, const Plane& plane, MapPoint start,
                            double sign, const InPlaneOptions& options);

}  // namespace bondpath
