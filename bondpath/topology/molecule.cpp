// The atoms of a wavefunction as the report names them, with atomic weights and single-bond
// covalent radii for H to Kr (the element table, wavefunction/elements.cpp). The report's atom
// table prints those as information; the profile does not use them, so heavier elements simply get
// 0.
#include "bondpath/topology/molecule.hpp"

#include <string>

#include "text/units.hpp"

namespace bondpath {

Molecule molecule_of(const wfn::Wavefunction& w) {
    Molecule mol;
    for (std::size_t i = 0; i < w.nuclei.size(); ++i) {
        const wfn::Nucleus& n = w.nuclei[i];
        const std::string symbol = n.symbol.empty() ? "X" : n.symbol;
        Atom atom{symbol + std::to_string(i + 1), n.atomic_number, standard_mass(n.atomic_number),
                  covalent_radius_angstrom(n.atomic_number) / text::units::angstrom_per_bohr,
                  n.position};
        atom.ghost = n.charge == 0.0;
        mol.atoms.push_back(std::move(atom));
    }
    return mol;
}

std::size_t nearest_atom(const Molecule& mol, const Vec3& x) {
    std::size_t nearest = no_index;
    for (std::size_t i = 0; i < mol.atoms.size(); ++i)
        if (nearest == no_index ||
            distance(x, mol.atoms[i].position) < distance(x, mol.atoms[nearest].position))
            nearest = i;
    return nearest;
}

std::size_t atom_of_maximum(const Molecule& mol, const Vec3& x) {
    const std::size_t nearest = nearest_atom(mol, x);
    if (nearest != no_index && distance(x, mol.atoms[nearest].position) <= nuclear_attractor_radius)
        return nearest;
    return no_index;
}

}  // namespace bondpath
