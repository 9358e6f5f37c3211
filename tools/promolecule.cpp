// Spherical-atom densities and their superposition, with analytic first and second
// derivatives. The derivatives are undefined at a nucleus itself (the density has a cusp
// there); callers keep away from the nuclei, and a point closer than 1e-12 bohr gets the
// radial parts only.
#include "promolecule.hpp"

#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>

#include "text/units.hpp"
#include "wavefunction/elements.hpp"

namespace bpgen {

namespace {

constexpr double bohr_per_angstrom = 1.0 / text::units::angstrom_per_bohr;

// Each heavy atom: a 1s core term normalised to two electrons (c = 2 z^3 / 8 pi, z = 2 zeta
// with Slater's 1s exponent) and one valence term. The valence terms are fitted so that the
// superposition gives the densities that molecular wavefunctions give at typical bond critical
// points (C=C 0.33, C-H 0.28, C=O 0.41, C#N 0.47 e/bohr^3). A spherical valence term can only
// do that by holding more charge than the free atom's valence shell, so the atoms integrate to
// somewhat more than Z electrons; what the profiles need is the shape near the bond, not the
// electron count.
// Weight and covalent radius from the one element table (wavefunction/elements.hpp).
Element model(std::string_view symbol, int z, std::vector<Exponential> terms) {
    return {symbol, z, wfn::standard_mass(z), wfn::covalent_radius_angstrom(z) * bohr_per_angstrom,
            std::move(terms)};
}

const std::vector<Element>& elements() {
    static const std::vector<Element> table{
        model("H", 1, {{1.19, 2.93}}),
        model("C", 6, {{116.05, 11.34}, {2.49, 2.15}}),
        model("N", 7, {{188.9, 13.34}, {4.00, 2.60}}),
        model("O", 8, {{286.1, 15.32}, {10.76, 3.46}}),
    };
    return table;
}

struct Radial {
    double f;    // density
    double df;   // d/dr
    double d2f;  // d2/dr2
};

Radial radial(const Element& el, double r) {
    Radial out{0.0, 0.0, 0.0};
    for (const Exponential& t : el.terms) {
        const double v = t.c * std::exp(-t.z * r);
        out.f += v;
        out.df -= t.z * v;
        out.d2f += t.z * t.z * v;
    }
    return out;
}

}  // namespace

const Element& element(std::string_view symbol) {
    for (const Element& el : elements())
        if (el.symbol == symbol) return el;
    throw std::invalid_argument("no density model for element " + std::string(symbol));
}

double atom_density(const Element& el, double r) { return radial(el, r).f; }

double atom_population(const Element& el) {
    // Integral of c exp(-z r) over all space: 4 pi c * 2 / z^3.
    double n = 0.0;
    for (const Exponential& t : el.terms) n += 8.0 * std::numbers::pi * t.c / (t.z * t.z * t.z);
    return n;
}

DensityPoint evaluate(const Molecule& mol, const Vec3& x) {
    DensityPoint p;
    for (const Atom& atom : mol.atoms) {
        const Vec3 d = x - atom.position;
        const double r = norm(d);
        const Radial rad = radial(*atom.element, r);
        p.rho += rad.f;
        if (r < 1e-12) {
            for (int i = 0; i < 3; ++i) p.hessian[i][i] += rad.d2f;
            continue;
        }
        const Vec3 u = (1.0 / r) * d;
        // Hessian of a radial function: f'' along u, f'/r across it.
        const double across = rad.df / r;
        for (int i = 0; i < 3; ++i) {
            p.gradient[i] += rad.df * u[i];
            for (int j = 0; j < 3; ++j)
                p.hessian[i][j] += (rad.d2f - across) * u[i] * u[j] + (i == j ? across : 0.0);
        }
    }
    return p;
}

Vec3 density_gradient(const Molecule& mol, const Vec3& x) {
    Vec3 g{0.0, 0.0, 0.0};
    for (const Atom& atom : mol.atoms) {
        const Vec3 d = x - atom.position;
        const double r = norm(d);
        if (r < 1e-12) continue;
        double df = 0.0;
        for (const Exponential& t : atom.element->terms) df -= t.z * t.c * std::exp(-t.z * r);
        g = g + (df / r) * d;
    }
    return g;
}

}  // namespace bpgen
