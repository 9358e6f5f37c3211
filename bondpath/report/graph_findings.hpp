// The molecular graph's findings in words: what the search could not settle (a nucleus
// without a maximum, a non-nuclear maximum and the nuclei it is joined to), what each other
// bond point's paths reach, and what lies between two atoms without a bond. The graph returns
// these as data (graph.hpp); bonds.txt, the program's notes and its messages say them here.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "bondpath/topology/graph.hpp"

namespace bondpath {

// One sentence per finding of the search, for bonds.txt's notes and the program's.
std::vector<std::string> graph_notes(const MolecularGraph& g, const Molecule& mol);

// The points of bond b's report (its two profiles, the bcp once) where lambda2 >= 0, and
// all of them. There the density curves up across the path in every direction: no plane
// holds a principal axis, and lambda1/lambda2 - 1 is no ellipticity (Fe-C of ferrocene: -129
// and, at lambda2 just below zero beside them, +149). H* and H, lengths of lines displaced by
// the ellipticity, are then undefined for the bond.
struct Lambda2Count {
    std::size_t nonnegative = 0, points = 0;
};
Lambda2Count lambda2_nonnegative(const Bond& b);

// The warning for the bonds that have such points, or empty when none has.
std::string lambda2_warning(const MolecularGraph& g, const Molecule& mol);

// One plain sentence on what the paths of an other bond point of `g` reach.
std::string account_of(const MolecularGraph& g, const Molecule& mol, const OtherBondPoint& o);

// What lies between atoms a and b instead of their bond, and what each is bonded to; empty
// when graph_between found their bond.
std::string between_account(const GraphBetween& near, const Molecule& mol, std::size_t a,
                            std::size_t b);

}  // namespace bondpath
