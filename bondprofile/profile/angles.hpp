// The angle profile and the order of the points: VECANG (angle between two
// vectors), SORTX (index sort by single-precision keys, quicksort with a
// final insertion pass, no allocation) and the sequence that fills PHI and
// PTORDER of a run.
#pragma once

namespace bondprofile {

// Angle between a and b in degrees, 0 to 180; 0 when either is zero.
void VECANG(const double* a, const double* b, double& angle);

// order(1..n) receives the permutation of 1..n listing key ascending.
// Arrays are passed 0-based: key[i-1] is key(i), order[i-1] is order(i).
void SORTX(int n, const float* key, int* order);

struct Data;

// PHI(n) for every point against REFVEC, folded to 0..90 degrees.
void compute_angle_profile(Data& d);

// PTORDER from PTDIST.
void order_points(Data& d);

}  // namespace bondprofile
