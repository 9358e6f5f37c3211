// Promolecule electron density: a superposition of spherical atoms, each a short sum of
// exponentials c*exp(-z*r), with its analytic gradient and Hessian, all in atomic units.
// It is a model, not a molecular wavefunction: there is no charge transfer and no pi density,
// so ellipticities come only from the arrangement of the neighbouring atoms and stay small.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "wavefunction/density/density.hpp"
#include "wavefunction/vec3.hpp"

namespace bpgen {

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

struct Exponential {
    double c;  // e/bohr^3 at the nucleus
    double z;  // 1/bohr
};

struct Element {
    std::string_view symbol;
    int nuclear_charge;
    double mass;             // g/mol
    double covalent_radius;  // bohr
    std::vector<Exponential> terms;
};

// The elements of the built-in molecules (H, C, N, O); throws std::invalid_argument otherwise.
const Element& element(std::string_view symbol);

// Spherical density of one atom at distance r (bohr) from its nucleus.
double atom_density(const Element& el, double r);

// Electrons in the spherical atom: the integral of atom_density over all space.
double atom_population(const Element& el);

struct Atom {
    const Element* element;
    std::string label;  // as printed in the report, e.g. "C(1)"
    Vec3 position;      // bohr
};

struct Molecule {
    std::string name;
    std::string formula;
    std::string orientation;  // where the molecule lies, for the report header and the README
    std::vector<Atom> atoms;
};

// Density, gradient and Hessian of the promolecule at x (bohr).
DensityPoint evaluate(const Molecule& mol, const Vec3& x);

// Density and gradient only: what the path tracer needs at every Runge-Kutta stage.
Vec3 density_gradient(const Molecule& mol, const Vec3& x);

}  // namespace bpgen
