// The atoms of a wavefunction as the report names them, with atomic weights (IUPAC,
// abridged) and single-bond covalent radii (Cordero et al., Dalton Trans. 2008, 2832) for H
// to Kr. The report's atom table prints those as information; the profile does not use
// them, so heavier elements simply get 0.
#include "molecule.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "report_writer.hpp"

namespace bondpath {

namespace {

struct ElementData {
    double mass;
    double radius;
};

constexpr ElementData table[] = {
    {1.008, 0.31},  {4.0026, 0.28}, {6.94, 1.28},   {9.0122, 0.96}, {10.81, 0.84},  {12.011, 0.76},
    {14.007, 0.71}, {15.999, 0.66}, {18.998, 0.57}, {20.180, 0.58}, {22.990, 1.66}, {24.305, 1.41},
    {26.982, 1.21}, {28.085, 1.11}, {30.974, 1.07}, {32.06, 1.05},  {35.45, 1.02},  {39.948, 1.06},
    {39.098, 2.03}, {40.078, 1.76}, {44.956, 1.70}, {47.867, 1.60}, {50.942, 1.53}, {51.996, 1.39},
    {54.938, 1.39}, {55.845, 1.32}, {58.933, 1.26}, {58.693, 1.24}, {63.546, 1.32}, {65.38, 1.22},
    {69.723, 1.22}, {72.630, 1.20}, {74.922, 1.19}, {78.971, 1.20}, {79.904, 1.20}, {83.798, 1.16},
};
constexpr int known = static_cast<int>(sizeof table / sizeof table[0]);

}  // namespace

Molecule molecule_of(const wfn::Wavefunction& w) {
    Molecule mol;
    for (std::size_t i = 0; i < w.nuclei.size(); ++i) {
        const wfn::Nucleus& n = w.nuclei[i];
        const std::string symbol = n.symbol.empty() ? "X" : n.symbol;
        Atom atom{symbol + std::to_string(i + 1), n.atomic_number, standard_mass(n.atomic_number),
                  covalent_radius_angstrom(n.atomic_number) / angstrom_per_bohr, n.position};
        atom.ghost = n.charge == 0.0;
        mol.atoms.push_back(std::move(atom));
    }
    return mol;
}

std::size_t atom_of_maximum(const Molecule& mol, const Vec3& x) {
    std::size_t nearest = mol.atoms.size();
    for (std::size_t i = 0; i < mol.atoms.size(); ++i)
        if (nearest == mol.atoms.size() ||
            distance(x, mol.atoms[i].position) < distance(x, mol.atoms[nearest].position))
            nearest = i;
    if (nearest < mol.atoms.size() &&
        distance(x, mol.atoms[nearest].position) <= nuclear_attractor_radius)
        return nearest;
    return mol.atoms.size();
}

double standard_mass(int z) { return z >= 1 && z <= known ? table[z - 1].mass : 0.0; }

double covalent_radius_angstrom(int z) { return z >= 1 && z <= known ? table[z - 1].radius : 0.0; }

}  // namespace bondpath
