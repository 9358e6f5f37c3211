// A spherical core density for atoms whose core electrons an effective core potential took
// out of the wavefunction. The valence density alone is hollow at such a nucleus, so the atom
// has no maximum and often no bond critical point to its neighbours; with a core added it has
// both, and the density in the bonding region barely changes (the core has decayed there).
// The model is coarse by design: Slater's rules give each core shell its screened exponent,
// and each shell is a 1s-like function (STO-6G) of the same mean radius.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "wavefunction/model.hpp"

namespace wfn {

// The core electrons that a valence-only density of element z may lack (0 for H and He).
// `valence`: the shells below the valence shell, which tight binding (xtb) and large-core
// ECPs leave out: the noble-gas core, with the filled d shell below from group 12 on (Zn and
// Ga 28, Cd and I 46) and the 4f shell from Hf on (Hf 68, Hg 78). `small`: the shells of
// principal quantum number n - 2 and below (n the period), which small-core ECPs leave out
// (Cu 10, Ag and I 28, Cs 46, Au 60); the same as `valence` up to Ar.
struct CoreSizes {
    int valence = 0;
    int small = 0;
};
CoreSizes core_sizes(int z);

// A file whose electrons fall short of its nuclear charges (less its charge) by more than
// rounding, read as valence-only: the atoms whose density at the nucleus is that of an atom
// without core electrons, and the core each of them lacks where their cores make up the
// shortfall exactly. One core size per element, the valence core or the small one; where
// both kinds fit, the reading with more valence cores is taken.
struct ValenceOnlyReading {
    std::vector<std::size_t> atoms;  // without core electrons, 0-based, in file order
    std::vector<int> cores;          // the core of each of `atoms`; empty when none fits
    int valence_total = 0;           // the valence cores of `atoms` together
    int small_total = 0;             // their small cores together
};
ValenceOnlyReading read_valence_only(const Wavefunction& w, double missing);

// The atoms as a report names them, runs of three or more of one element in a row joined
// ("C1-C6, O7, H8, H9"); past eight runs, the count of the rest ("and 40 more").
std::string atom_list(const Wavefunction& w, const std::vector<std::size_t>& atoms);

// Adds the core of every nucleus whose charge is below its atomic number (and above 0: ghosts
// have no core) as extra density primitives, and sets its charge to the atomic number. Files
// with an extra density of their own already carry their cores: only the charges are set.
// w.cores_added says what was added, atoms with equal cores together: "Si1 (10 electrons)",
// "C1-C6, O8 (2 electrons each)", groups joined by "; "; empty when nothing was.
void add_core_densities(Wavefunction& w);

}  // namespace wfn
