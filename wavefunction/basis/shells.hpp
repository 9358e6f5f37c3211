// The one basis every reader fills: contracted Cartesian Gaussian shells about the nuclei. A
// shell has a centre, an angular momentum l, a contraction (exponents and the coefficients of
// the unnormalised exp(-a_i r^2), every normalisation folded into them) and functions, each a
// polynomial of degree l over the shell's Cartesian components (solid harmonics for a pure
// shell, scaled components for a Cartesian one, a single component for a primitive of a .wfn
// file). The functions are numbered shell after shell. A basis function is
//   chi(r) = sum_i c_i exp(-a_i |r - A|^2) sum_terms t x^i y^j z^k,   (x, y, z) = r - A.
// Lengths in bohr. Nothing here knows a file format.
#pragma once

#include <cstddef>
#include <vector>

#include "wavefunction/basis/cartesian.hpp"
#include "wavefunction/basis/solid_harmonics.hpp"
#include "wavefunction/vec3.hpp"

namespace wfn {

// A Cartesian Gaussian x^l y^m z^n exp(-exponent r^2) about a nucleus, without any
// normalisation factor: what .wfn and .wfx files list, and the extra density is made of.
struct Primitive {
    int center;       // 0-based index into Wavefunction::nuclei
    Powers powers;    // l, m, n: each >= 0, sum at most max_power (s to h)
    double exponent;  // 1/bohr^2, positive
};

// One term of a function: a component of cartesian_order(l) and its factor.
struct Term {
    int component;
    double coefficient;
};

// The functions of a shell over its components; shared by the shells that have the same.
struct AngularPart {
    int l = 0;
    std::vector<std::vector<Term>> functions;
};

struct Shell {
    int centre = 0;  // 0-based index into the nuclei
    int l = 0;
    bool pure = false;  // solid harmonics (descriptive: the functions say it all)
    std::vector<double> exponents;
    std::vector<double> coefficients;  // of exp(-a_i r^2), one per exponent
    std::size_t first_function = 0;
    std::size_t angular = 0;  // index into Basis::angular
};

struct Basis {
    std::vector<Shell> shells;
    std::vector<AngularPart> angular;
    std::size_t functions = 0;

    // Appends a shell whose functions are the rows of `transform` over the components of
    // `order` (every power set of degree l, in the reader's order). Rows that are all zero
    // stay as functions of value zero, so that the numbering of the file holds.
    void add_shell(int centre, int l, bool pure, std::vector<double> exponents,
                   std::vector<double> coefficients, const Transform& transform,
                   const std::vector<Powers>& order);

    const AngularPart& angular_of(const Shell& s) const { return angular[s.angular]; }
    // How many functions the shell has.
    std::size_t size_of(const Shell& s) const { return angular[s.angular].functions.size(); }

    // The distinct Cartesian primitives (centre, exponent, powers) that the functions are made
    // of, with a coefficient that is not zero.
    std::size_t primitive_count() const;
};

// The values of every basis function at x (no derivatives), by the definition above; an
// exponential below e^-40 counts as 0.
std::vector<double> function_values(const Basis& basis, const std::vector<Vec3>& centres,
                                    const Vec3& x);

// The primitives of a .wfn or .wfx file as shells of one primitive and one function each, in
// their order: function k is primitive k (with coefficient 1).
Basis primitive_basis(const std::vector<Primitive>& primitives);

}  // namespace wfn
