// The files of bondpath --all --atoms: atoms.csv (one row per basin, for spreadsheets),
// atoms.txt (the same for people, with the sums that check the integration), the summary's
// line, and the charges that graph.html colours its atoms by. Writers only: the basins come
// integrated (basins/basins.hpp), and each file is composed in memory as text; writing it is
// the caller's. Atomic units throughout; numbers with the C locale's printf.
//
// Entry points for --all --atoms (the files beside bonds.csv):
//   AtomsTable table = atoms_table(basins, mol, graph, w, kinetic);  // w: the loaded molecule
//   table.extra.push_back({"localisation_index", values});           // optional columns
//   atoms_csv(table, crlf)          -> atoms.csv
//   atoms_text(table, input, crlf)  -> atoms.txt
//   atoms_summary_line(table)       -> the summary's line ("atoms: 3 basins, sum N ...")
//   atom_charges(table)             -> graph_html's `charges` (graph.html colours atoms by q)
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bondpath/basins/basins.hpp"
#include "bondpath/topology/graph.hpp"
#include "bondpath/topology/molecule.hpp"
#include "wavefunction/model/model.hpp"

namespace bondpath {

inline constexpr std::string_view atoms_csv_header =
    "atom,population,charge,lagrangian,k_kinetic,g_kinetic,energy,volume_0.001,volume_0.002,"
    "dipole";

// A column of more values per basin, appended to atoms.csv and atoms.txt under its name: one
// value per basin, in the order of Basins::basins.
struct AtomColumn {
    std::string name;
    std::vector<double> values;
};

// What the atoms' files are written from. The references must outlive the table.
struct AtomsTable {
    const Basins& basins;
    const Molecule& mol;
    const MolecularGraph& graph;
    // Z of each atom of `mol`: the nuclear charge with the model core's charge put back, as
    // add_core_densities leaves Nucleus::charge, so that q = Z - N counts the core's
    // electrons in N.
    std::vector<double> nuclear_charges;
    double electrons = 0.0;  // the electrons of the density, model cores included
    double molecular_charge = 0.0;
    std::optional<double> energy;   // E, where the file states it
    std::optional<double> kinetic;  // T, from the orbitals (wavefunction/density/orbital_sums)
    // N_alpha - N_beta of an open-shell file, what the spin populations add up to.
    std::optional<double> spin_electrons;
    // The core density that N counts, in words: "the model cores added at Si1 (10
    // electrons)" (Wavefunction::cores_added), "the file's own core density"; empty when none.
    // With one, the atomic energies are left out: the file's E and the orbitals' T are of the
    // valence electrons alone.
    std::string cores;
    std::vector<AtomColumn> extra;
};

// The table of a loaded molecule (its cores added): Z from the nuclei, the electrons from
// the orbitals' occupations and the model cores, E from the file, T as given (the caller
// computes it with wfn::kinetic_energy, or leaves it unset).
AtomsTable atoms_table(const Basins& basins, const Molecule& mol, const MolecularGraph& graph,
                       const wfn::Wavefunction& w, std::optional<double> kinetic);

// The basin's name: the atom's label, or NNA1 ... for the non-nuclear maxima in the graph's
// order, as the graph's files name them.
std::string basin_name(const AtomsTable& t, const BasinIntegrals& b);
// q(Omega) = Z - N(Omega); of a non-nuclear maximum, -N(Omega).
double basin_charge(const AtomsTable& t, const BasinIntegrals& b);
// E(Omega) = K(Omega) E / T, where E and T are known and no model core was added.
std::optional<double> basin_energy(const AtomsTable& t, const BasinIntegrals& b);

// atoms.csv: atoms_csv_header, then spin_population (open-shell files) and the extra columns'
// names; one row per basin, energy empty where unknown.
std::string atoms_csv(const AtomsTable& t, bool crlf);
// atoms.txt: the table, then the sums against the molecule's, the largest |L(Omega)|, and
// notes (model cores counted, basins past the integration limit).
std::string atoms_text(const AtomsTable& t, const std::string& input, bool crlf);
// One line for the summary: "atoms: 3 basins, sum N 10.00000 (10 electrons), largest |L|
// 2.1e-05 (O1)".
std::string atoms_summary_line(const AtomsTable& t);

// q of every atom of `mol` (NaN for an atom without a basin): what graph.html colours by.
std::vector<double> atom_charges(const AtomsTable& t);

}  // namespace bondpath
