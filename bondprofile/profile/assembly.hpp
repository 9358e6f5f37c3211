// The profile step: from the report's values, the per-point derivation
// (signed distance with the starting points; the eigen-decomposition,
// ellipticity and Laplacian of the density Hessian), then the assembly: unit
// normalisation, header line and the three summary lines.
#pragma once

#include <string>

#include "text/units.hpp"

namespace bondprofile {

using namespace text;

struct Data;
struct Profile;
struct Report;

// PTDIST, ISTART, EIGVAL, EIGVEC, ELLIP and LAPL of every point from the
// report's points and Hessians, in the order the point pass read them: the
// distance step for each point line, the Hessian step for each Hessian block,
// the readings that a dropped point or a repeated block left included (see
// Report::readings). Ends the run at a third starting point or a Hessian the
// eigen-solver cannot decompose, at the reading where that happens.
void derive_point_profile(const Report& r, Profile& p);

// Hessian step for point n from the upper triangle of its Hessian block, the
// rows as read (HESS(1,1:3), HESS(2,2:3), HESS(3,3): the eigen-solver reads
// nothing else): EIGVAL, EIGVEC, ELLIP, LAPL.
void hessian_step(Profile& p, const double* upper, int n);

// Unit normalisation by AUNITS/UNITLN and the header line.
void normalise_units(Data& d);

// REFVEC = EIGVEC(2,1:3,1), the principal axis of ellipticity at point 1.
void preset_reference_vector(Data& d);

// Messages 5, 6 and 7: bond atoms, starting points, ellipticity at the bcp.
void send_profile_summary(const Data& d);

// A value right-justified with three decimals in 20 columns, then stripped
// of blanks; twenty asterisks when it does not fit.
std::string three_decimals(double value);

// Unit constants, under the names the profile gives them (text/units.hpp).
inline constexpr double BOHR = units::angstrom_per_bohr;    // Angstrom per bohr
inline constexpr double BOHR3 = units::bohr3_in_angstrom3;  // e/bohr^3 -> e/Angstrom^3
inline constexpr double BOHR5 = units::bohr5_in_angstrom5;  // e/bohr^5 -> e/Angstrom^5

}  // namespace bondprofile
