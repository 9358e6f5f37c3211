// What the critical-point search, the path tracer and the report writer know of a molecule:
// its atoms with the labels the report prints, and the density field around them.
// Lengths in bohr.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "wavefunction/density/density.hpp"
#include "wavefunction/model/model.hpp"
#include "wavefunction/vec3.hpp"

namespace bondpath {

using wfn::DensityField;
using wfn::DensityPoint;
using wfn::Mat3;
using wfn::Vec3;
using wfn::operator+;
using wfn::operator-;
using wfn::operator*;
using wfn::cross;
using wfn::distance;
using wfn::dot;
using wfn::norm;

struct Atom {
    std::string label;      // as the report's atom table prints it: "C1", "C(1)"
    int atomic_number = 0;  // 0 when unknown
    double mass = 0.0;      // g/mol, 0 when unknown
    double radius = 0.0;    // covalent radius, bohr; 0 when unknown
    Vec3 position{};        // bohr
    bool ghost = false;     // a centre of basis functions without a nucleus (charge 0)
};

struct Molecule {
    std::vector<Atom> atoms;
};

// "No atom" (and no maximum, no node) wherever an index into a list is asked for: what the
// lookups below return when there is none, and what the molecular graph stores.
inline constexpr std::size_t no_index = std::numeric_limits<std::size_t>::max();

// Distance from a nucleus within which a maximum of the density is that nucleus's own (bohr):
// a Gaussian basis, a minimal one above all, may put a hydrogen's maximum a few tenths of a
// bohr off its nucleus.
inline constexpr double nuclear_attractor_radius = 0.5;
// The atom whose own maximum a maximum of the density at `x` is: the nearest nucleus, when
// within nuclear_attractor_radius; no_index when none.
std::size_t atom_of_maximum(const Molecule& mol, const Vec3& x);

// The atom nearest to x (the first of equals); no_index when there are none.
std::size_t nearest_atom(const Molecule& mol, const Vec3& x);

// The atoms of a wavefunction as the report names them: element symbol and 1-based position
// ("C1", "H3"; "X" for an unknown element), with the element's weight and radius.
Molecule molecule_of(const wfn::Wavefunction& w);

// Standard atomic weight (g/mol) and covalent radius (Angstrom) of elements H to Kr; 0 for
// any other atomic number.
// (wavefunction/elements.hpp).
using wfn::covalent_radius_angstrom;
using wfn::standard_mass;

}  // namespace bondpath
