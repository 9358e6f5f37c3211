// summary.csv of bondpath --all: the molecule's graph in one row (its counts, its
// Poincare-Hopf sum, the density used and what the run noted), for tables over many molecules
// (bondpath-batch's molecules.csv). It says again what bonds.txt and the messages say; it
// derives nothing of its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "bondpath/topology/graph.hpp"

namespace bondpath {

inline constexpr std::string_view summary_csv_header =
    "atoms,maxima,non_nuclear_maxima,bond_points,bonds,rings,cages,poincare_hopf_sum,density,notes";

// The header and one row: atoms are the nuclei (ghost atoms, without one, are not counted),
// bond points those of n - b + r - c, bonds those between two nuclei;
// `density` as the reports name it ("SCF", with its note); `notes` joined by "; ".
std::string summary_csv(const MolecularGraph& g, const Molecule& mol, const std::string& density,
                        const std::vector<std::string>& notes, bool crlf);

}  // namespace bondpath
