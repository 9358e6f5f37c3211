// What the readers of contracted bases share: the real solid harmonics written over Cartesian
// components, the norm of x^l exp(-a r^2), and the factor that normalises one Cartesian
// component (xy, xxz, ...) relative to x^l. Component orders belong to each format and stay
// with its reader (Molden's, which others share in part, is here); these functions take the
// order as an argument. Up to h functions (l = 5).
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace wfn {

using Powers = std::array<int, 3>;

// Number of Cartesian components of angular momentum l: (l + 1)(l + 2)/2.
std::size_t cartesian_count(int l);

// (n)!! for odd n, with (-1)!! = 1.
double double_factorial(int n);

// The Cartesian components of angular momentum l (up to h) in the order Molden files list
// them: x^l, y^l, z^l first. Other formats share parts of it: Gaussian's formatted checkpoints
// up to f, and the g order of Gaussian's .wfn files.
const std::vector<Powers>& molden_cartesian_order(int l);

// Rows: the functions of a shell; columns: its Cartesian components in the order given. A
// basis function is N(a, l) exp(-a r^2) sum_c row[c] x^i y^j z^k.
using Transform = std::vector<std::vector<double>>;

// Real solid harmonics S_lm in the m order 0, +1, -1, +2, -2, ... (+m the cosine-like, -m the
// sine-like), each scaled to the norm of x^l (Helgaker, Jorgensen, Olsen, "Molecular
// Electronic-Structure Theory", eq. 6.4.48), over the components of `order` (all (l+1)(l+2)/2
// power sets of degree l, in any order).
Transform spherical_transform(int l, const std::vector<Powers>& order);

// The transform of Cartesian functions over the components of `order`: each component
// normalised on its own (`each_component`), or all of them with the norm of x^l.
Transform cartesian_transform(const std::vector<Powers>& order, bool each_component);

// The Cartesian amplitudes of a shell: amp[k] = sum_f c[f] t[f][k] over its functions f
// (amp is resized to the components of t).
void shell_amplitudes(const Transform& t, const double* c, std::vector<double>& amp);

// sqrt((2l-1)!! / ((2i-1)!! (2j-1)!! (2k-1)!!)) for x^i y^j z^k of degree l: the factor that
// gives the component the norm of x^l (1 for xx, sqrt(3) for xy).
double cartesian_component_norm(const Powers& p);

// <contracted|contracted> of a contraction of m normalised primitives x^l exp(-a_i r^2):
// the sum over i, j of c_i c_j (2 sqrt(a_i a_j) / (a_i + a_j))^(l + 3/2).
double contraction_self_overlap(const double* c, const double* a, std::size_t m, int l);

// Norm factor of x^l exp(-a r^2).
double axial_norm(double a, int l);

}  // namespace wfn
