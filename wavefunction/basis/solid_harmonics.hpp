// The functions of a shell written over its Cartesian components: the real solid harmonics of
// a pure shell, the scaled components of a Cartesian one. A reader builds a shell's transform
// over the component order of its format; the scalings and signs that tell writers apart are
// each reader's conventions (its table), applied to these rows.
#pragma once

#include <vector>

#include "wavefunction/basis/cartesian.hpp"

namespace wfn {

// Rows: the functions of a shell; columns: its Cartesian components in the order given. A
// basis function is sum_c row[c] x^i y^j z^k times the shell's radial part.
using Transform = std::vector<std::vector<double>>;

// Real solid harmonics S_lm in the m order 0, +1, -1, +2, -2, ... (+m the cosine-like, -m the
// sine-like), each scaled to the norm of x^l (Helgaker, Jorgensen, Olsen, "Molecular
// Electronic-Structure Theory", eq. 6.4.48), over the components of `order` (all (l+1)(l+2)/2
// power sets of degree l, in any order).
Transform spherical_transform(int l, const std::vector<Powers>& order);

// The transform of Cartesian functions over the components of `order`: each component
// normalised on its own (`each_component`), or all of them with the norm of x^l.
Transform cartesian_transform(const std::vector<Powers>& order, bool each_component);

// m of row k of a spherical transform: 0, +1, -1, +2, -2, ...
int spherical_m(std::size_t k);

}  // namespace wfn
