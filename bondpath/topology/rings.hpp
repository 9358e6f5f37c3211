// The rings of the bond graph that a ring point of the density sits in: the chordless cycles
// of a given size among the bonds between nuclei, each with the ring point nearest to its
// centre.
// Only bonds between nuclei count: a cycle through a non-nuclear maximum is not found.
#pragma once

#include <cstddef>
#include <vector>

#include "bondpath/topology/graph.hpp"

namespace bondpath {

struct BondRing {
    std::vector<std::size_t> atoms;     // round the ring, from its lowest atom
    std::size_t ring_point = no_index;  // into MolecularGraph::rings
};

// The chordless cycles of `members` atoms (3 to 12) of the graph's bonds that have a ring point
// within `reach` bohr of their centroid (the nuclei's mean), each ring point given to the cycle
// whose centroid is nearest it; in the order of their ring points. A cycle that holds no ring
// point (the six-membered belts of a cage, around its cage point) is not one. The search
// stops, with what it has, after `max_steps` steps of its walk over the bonds.
std::vector<BondRing> bond_rings(const MolecularGraph& g, const Molecule& mol, std::size_t members,
                                 double reach = 1.5, std::size_t max_steps = 10000000);

// The maximum of each atom of `mol` in g.maxima, no_index for an atom without one.
std::vector<std::size_t> maxima_of_atoms(const MolecularGraph& g, std::size_t atoms);

}  // namespace bondpath
