// A spherical core density for atoms whose core electrons an effective core potential took
// out of the wavefunction. The valence density alone is hollow at such a nucleus, so the atom
// has no maximum and often no bond critical point to its neighbours; with a core added it has
// both, and the density in the bonding region barely changes (the core has decayed there).
// The model is coarse by design: Slater's rules give each core shell its screened exponent,
// and each shell is a 1s-like function (STO-6G) of the same mean radius.
#pragma once

#include <string>

#include "model.hpp"

namespace wfn {

// Adds the core of every nucleus whose charge is below its atomic number (and above 0: ghosts
// have no core) as extra density primitives, and sets its charge to the atomic number. Files
// with an extra density of their own already carry their cores: only the charges are set.
// w.cores_added says what was added, "Si1 (10 electrons)", atoms joined by ", "; empty when
// nothing was.
void add_core_densities(Wavefunction& w);

}  // namespace wfn
