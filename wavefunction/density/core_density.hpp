// A spherical core density for atoms whose core electrons an effective core potential took
// out of the wavefunction. The valence density alone is hollow at such a nucleus, so the atom
// has no maximum and often no bond critical point to its neighbours; with a core added it has
// both, and the density in the bonding region barely changes (the core has decayed there).
// The model is coarse by design: Slater's rules give each core shell its screened exponent,
// and each shell is a 1s-like function (STO-6G) of the same mean radius.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "wavefunction/model/model.hpp"

namespace wfn {

// Largest difference between the electrons held and the electrons expected.
constexpr double electron_tolerance = 1e-3;

// The core electrons that a valence-only density of element z may lack (0 for H and He).
// `valence`: the shells below the valence shell, which tight binding (xtb) and large-core
// ECPs leave out: the noble-gas core, with the filled d shell below from group 12 on (Zn and
// Ga 28, Cd and I 46) and the 4f shell from Hf on (Hf 68, Hg 78). `small`: the shells of
// principal quantum number n - 2 and below (n the period), which small-core ECPs leave out
// (Cu 10, Ag and I 28, Cs 46, Au 60); the same as `valence` up to Ar.
struct CoreSizes {
    int valence = 0;
    int small = 0;
};
CoreSizes core_sizes(int z);

// A file whose electrons fall short of its nuclear charges (less its charge) by more than
// rounding, read as valence-only: the atoms whose density at the nucleus is that of an atom
// without core electrons, and the core each of them lacks where their cores make up the
// shortfall exactly. One core size per element, the valence core or the small one; where
// both kinds fit, the reading with more valence cores is taken.
struct ValenceOnlyReading {
    std::vector<std::size_t> atoms;  // without core electrons, 0-based, in file order
    std::vector<int> cores;          // the core of each of `atoms`; empty when none fits
    int valence_total = 0;           // the valence cores of `atoms` together
    int small_total = 0;             // their small cores together
};
ValenceOnlyReading read_valence_only(const Wavefunction& w, double missing);

// Whether the density at the nucleus of `atom` is that of an atom of element z without core
// electrons (below a tenth of what its 1s electrons alone put there).
bool hollow_at_nucleus(const Wavefunction& w, std::size_t atom, int z);

// Whether an effective core potential of element z can take `core` electrons out: a closed
// set of shells below z's valence shell, the sizes the ECPs in use take (2, 10, 18, 28, 36,
// 46, 54, 60, 68, 78: ECP10 of Na to Zn, ECP18 of Zn, ECP28 of Ga to Xe and the lanthanides,
// ECP46 of Cs to La and the large-core In to Xe, ECP60 of Hf to Rn, ECP78 of Pb to Pu ...).
bool ecp_core_size(int z, int core);

// Psi4 1.3's formatted checkpoint and Molden files and NWChem's Molden files write an ECP
// atom's charge where its atomic number belongs (iodine under the def2 ECP of 28 electrons:
// 25, manganese's number), and no [Pseudo]: read as written, the atom is another element with
// no core to add. The element is told from the file's other clues, and the atom gets its
// charge below its atomic number, so that add_core_densities adds its core. Both functions
// return the reasons for the "Read as" line ("" when no atom needed them) and set
// w.elements_told; both run once the reader has the basis and the orbitals.
//
// By the symbol of each atom (Molden's [Atoms]): named[k] is the element that atom k's symbol
// names (0 when it names none). Where the symbol names a heavier element than the atomic
// number, by one of its ECP cores, and the density at the nucleus has no core electrons, the
// symbol's element is taken. Where the density at the nucleus holds core electrons, it agrees
// with the atomic number, which is kept, and the disagreement said. Where neither reading
// explains the file (no core at the nucleus, and no ECP of the named element leaves that
// charge), FormatError says so.
std::string tell_ecp_elements_by_symbol(Wavefunction& w, const std::vector<int>& named,
                                        const std::string& name);

// Without symbols (formatted checkpoints): an atom of atomic number q from Li on whose nuclear
// charge is q too, whose density at the nucleus has no core electrons, in a file whose
// electrons match the nuclear charges as written (a valence-only file that keeps the atomic
// numbers falls short by its cores instead, see read_valence_only), carries an ECP of charge
// q. The elements up to Cm whose small or valence core leaves q are its candidates (iodine's
// 25: Br, I, Lu, At); of these, the one whose covalent radius fits the atom's nearest bond best
// (the distance less the neighbour's radius) is taken, and the choice is said with the others. An
// atom without neighbours gets the lightest, said so too; no candidate: FormatError.
std::string tell_ecp_elements_by_neighbours(Wavefunction& w, const std::string& name);

// The atoms as a report names them, runs of three or more of one element in a row joined
// ("C1-C6, O7, H8, H9"); past eight runs, the count of the rest ("and 40 more").
std::string atom_list(const Wavefunction& w, const std::vector<std::size_t>& atoms);

// Adds the core of every nucleus whose charge is below its atomic number (and above 0: ghosts
// have no core) as extra density primitives, and sets its charge to the atomic number. Files
// with an extra density of their own already carry their cores: only the charges are set.
// w.cores_added says what was added, atoms with equal cores together: "Si1 (10 electrons)",
// "C1-C6, O8 (2 electrons each)", groups joined by "; "; empty when nothing was.
void add_core_densities(Wavefunction& w);

}  // namespace wfn
