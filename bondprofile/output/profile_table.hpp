// profile.csv: every quantity of the profile in one table, for scripts and spreadsheets.
// One header line, then the points of the data files in their order (ascending distance,
// the first point of the order left out), numbers as in the data files. Written as the
// last file of a run and removed at the start of the next, so that a folder holding it
// older than none of the other files holds a complete run.
#pragma once

namespace bondprofile {

struct Data;

inline constexpr const char* PROFILE_TABLE_FILE_NAME = "profile.csv";
inline constexpr const char* PROFILE_TABLE_HEADER =
    "distance_angstrom,x,y,z,rho,laplacian,lambda1,lambda2,lambda3,ellipticity,phi,twist";

// The pictures that bondprofile-plot draws from the table in its folder.
inline constexpr const char* PROFILE_PICTURE_FILE_NAMES[] = {"profile.png", "profile.svg"};

// Removes the table of an earlier run and the pictures drawn from it, so that no picture of
// an earlier report stays beside the new files; nothing happens when there is none or it
// cannot go (writing the new table then fails and says why).
void withdraw_profile_table();

// Writes the table: distance and coordinates in Angstrom, densities in the units of the
// data files, phi and twist in degrees; twist empty where it is undefined.
void write_profile_table(const Data& d);

}  // namespace bondprofile
