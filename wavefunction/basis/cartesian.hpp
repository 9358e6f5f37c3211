// Cartesian Gaussian components x^i y^j z^k of degree l, up to h functions (l = 5): their
// count, the orders the writers list them in, and the factors that normalise them. The basis
// layer's own order is Molden's (x^l, y^l, z^l first); a reader whose format lists another
// order hands it over with its transform (shells.hpp), and the basis maps it.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace wfn {

using Powers = std::array<int, 3>;

// Highest angular momentum of a shell: h functions (l = 5).
constexpr int max_power = 5;

// Number of Cartesian components of angular momentum l: (l + 1)(l + 2)/2.
std::size_t cartesian_count(int l);

// (n)!! for odd n, with (-1)!! = 1.
double double_factorial(int n);

// The components of degree l in the basis layer's order, which is the order Molden files list
// them in: x^l, y^l, z^l first. Gaussian's formatted checkpoints share it up to f, and the g
// order of Gaussian's .wfn files is its g order.
const std::vector<Powers>& cartesian_order(int l);

// Where p stands in cartesian_order(l) for its degree l (0 for a degree beyond h).
std::size_t component_index(const Powers& p);

// The components of degree l in the order of Gaussian's formatted checkpoints: Molden's up to
// f; g and h as the AIM types 21-35 and 36-56 (z first, the power of x rising slowest).
std::vector<Powers> gaussian_order(int l);

// The AIM primitive type numbers 1..56 of .wfn and .wfx files and their powers: 1 s; 2-4 p
// (x, y, z); 5-10 d (xx yy zz xy xz yz); 11-20 f (xxx yyy zzz xxy xxz yyz xyy xzz yzz xyz);
// 21-35 g (zzzz yzzz yyzz yyyz yyyy xzzz xyzz xyyz xyyy xxzz xxyz xxyy xxxz xxxy xxxx);
// 36-56 h in the same pattern (zzzzz yzzzz ... xxxxy xxxxx: the power of x rising slowest).
// Returns false for a number outside 1..56.
bool aim_type_powers(int type, Powers& powers);

// sqrt((2l-1)!! / ((2i-1)!! (2j-1)!! (2k-1)!!)) for x^i y^j z^k of degree l: the factor that
// gives the component the norm of x^l (1 for xx, sqrt(3) for xy).
double cartesian_component_norm(const Powers& p);

// Norm factor of x^l exp(-a r^2).
double axial_norm(double a, int l);

// <contracted|contracted> of a contraction of m normalised primitives x^l exp(-a_i r^2):
// the sum over i, j of c_i c_j (2 sqrt(a_i a_j) / (a_i + a_j))^(l + 3/2).
double contraction_self_overlap(const double* c, const double* a, std::size_t m, int l);

}  // namespace wfn
