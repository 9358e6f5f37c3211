// Length units: Angstrom per bohr, and the powers that convert densities and their
// second derivatives. Two values of the bohr exist on purpose. The report's and the
// profile's numbers were fixed with the older 0.529177249, and every profile file
// depends on it byte for byte; wavefunction files that give Angstrom coordinates were
// converted by their writers with CODATA 2018, so they are converted back with that.
#pragma once

namespace text {

namespace units {

// The report and the profile: bondprofile's unit normalisation, bondpath's Angstrom
// reports and its tables.
inline constexpr double angstrom_per_bohr = 0.529177249;
inline constexpr double bohr3_in_angstrom3 = 0.14818474347690475;  // angstrom_per_bohr^3
inline constexpr double bohr5_in_angstrom5 = 0.04149596045712854;  // angstrom_per_bohr^5

// Angstrom coordinates in wavefunction files (Molden's [Atoms] Angs): CODATA 2018.
inline constexpr double file_angstrom_per_bohr = 0.529177210903;

}  // namespace units

}  // namespace text
