// What --atoms writes of the electrons that the basins share (topology/overlaps.hpp): the
// table of every pair of basins (delocalisation.csv), the columns it adds to atoms.csv, the
// delocalisation index of each bond (for bonds.csv and bonds.txt, graph_files.hpp), the
// para-delocalisation index of each six-membered ring of the graph, and the atomic overlap
// matrices themselves (atomic_overlaps.txt, docs/files.md) for other tools. Each file is
// composed in memory as text; writing it is the caller's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "bondpath/basins/overlaps.hpp"
#include "bondpath/report/atoms_files.hpp"
#include "bondpath/topology/graph.hpp"
#include "bondpath/topology/rings.hpp"

namespace bondpath {

inline constexpr std::string_view delocalisation_csv_header =
    "atom1,atom2,distance_bohr,bonded,delocalisation_index";

// A basin as the tables name it: its nucleus's label, or NNAk for the k-th non-nuclear maximum.
std::string basin_name(const MolecularGraph& g, const Molecule& mol, std::size_t maximum);

// Whether a bond path joins the basins of maxima a and b: a bond between their nuclei, or
// another bond point whose two paths end at the two (a non-nuclear maximum's).
bool bonded_basins(const MolecularGraph& g, std::size_t a, std::size_t b);

// delocalisation.csv: one row per pair of basins (every pair, in the order of the maxima),
// under delocalisation_csv_header; distance between the maxima in bohr, bonded 1 or 0.
std::string delocalisation_csv(const MolecularGraph& g, const Molecule& mol,
                               const Delocalisation& d, bool crlf);

// Which formula the indices took, for the files and the summary: "from the orbitals of a
// closed-shell determinant", "... natural orbitals, in Mueller's approximation", with
// ", the model cores' electrons counted as localised" where some basin holds such electrons.
std::string delocalisation_note(const Delocalisation& d);

// The columns atoms.csv and atoms.txt append (AtomsTable::extra), one value per basin in the
// graph's order: {"localisation_index", lambda(A)} and {"shared_half", delta(A)/2 =
// N(A) - lambda(A)}.
std::vector<AtomColumn> atom_delocalisation_columns(const Delocalisation& d);

// The delta of each bond of g.bonds, in its order; NaN where an atom of it has no maximum.
std::vector<double> bond_delocalisation(const MolecularGraph& g, const Delocalisation& d);

// The para-delocalisation index of a six-membered ring: the mean delta of its three pairs of
// opposite atoms (1-4, 2-5, 3-6); NaN where an atom of it has no maximum.
double para_delocalisation_index(const BondRing& ring, const Delocalisation& d,
                                 const std::vector<std::size_t>& maximum_of_atom);

// The six-membered rings of the graph with their para-delocalisation index, for the ring
// table of bonds.txt.
struct RingDelocalisation {
    BondRing ring;
    double pdi = 0.0;  // NaN where an atom of the ring has no maximum
};
std::vector<RingDelocalisation> ring_delocalisation(const MolecularGraph& g, const Molecule& mol,
                                                    const Delocalisation& d);

// atomic_overlaps.txt: the form of the orbitals, their sets with occupations and pair weights'
// rule, and per basin and set the lower triangle of S(basin), row by row (docs/files.md).
std::string atomic_overlaps_text(const MolecularGraph& g, const Molecule& mol,
                                 const AtomicOverlaps& s, const std::string& input, bool crlf);

}  // namespace bondpath
