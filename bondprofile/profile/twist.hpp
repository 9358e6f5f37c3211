// The twist of a bond: the signed rotation of the principal axis of ellipticity (the
// lambda2 eigenvector) about the path direction, measured from its direction at the bcp.
// Where the ellipticity is small the axis is undefined and so is the twist; it is never
// guessed there, and an undefined axis at the bcp leaves the whole profile undefined.
#pragma once

#include <vector>

namespace bondprofile {

struct Data;

// Below this ellipticity lambda1 and lambda2 are too close for their eigenvectors to
// mean a direction.
inline constexpr double TWIST_MIN_ELLIPTICITY = 0.02;

// The twist in degrees at every point, indexed by point number - 1; NaN where it is
// undefined. Needs PTORDER (the points by ascending distance). The path direction runs
// towards increasing distance (from the first bond atom to the second); a positive twist
// turns the axis anticlockwise looking back along that direction (right-hand rule). The
// axis has no sign, so the angle is taken modulo 180 degrees and unwrapped outward from the
// bcp to run continuously, across undefined stretches too.
std::vector<double> twist_profile(const Data& d);

}  // namespace bondprofile
