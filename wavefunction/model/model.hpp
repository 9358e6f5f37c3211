// The one model every wavefunction reader fills: nuclei, a basis of contracted shells
// (basis/shells.hpp: the fchk and Molden readers' shells as the file gives them, the primitives
// of .wfn and .wfx files as shells of one primitive), orbitals given as coefficients over the
// basis functions, plus optional extra density primitives (the core density of effective core
// potentials). Every writer's conventions are settled by its reader: the functions are what
// the file means. All lengths are in bohr.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "wavefunction/basis/shells.hpp"
#include "wavefunction/elements.hpp"
#include "wavefunction/vec3.hpp"

namespace wfn {

struct Nucleus {
    std::string symbol;  // element symbol as the periodic table spells it: "C", "Cl"
    int atomic_number;   // 0 for a ghost or dummy centre
    double charge;       // nuclear charge as the file gives it (smaller than Z with an ECP)
    Vec3 position;       // bohr
};

// Which electrons an orbital holds: both spins (restricted and natural orbitals, occupation up
// to 2) or one (the alpha and beta sets of an unrestricted wavefunction, up to 1). Orbitals of
// one set are orthonormal; an alpha and a beta orbital need not be orthogonal.
enum class Spin { both, alpha, beta };

struct Orbital {
    double occupation;                 // electrons in the orbital: 0..2
    std::vector<double> coefficients;  // one per basis function, in the basis's order
    Spin spin = Spin::both;
    // How far the rounding of the coefficients as the file prints them may move an overlap
    // <i|j> of this orbital, as its share: <i|j> may be off by rounding_i + rounding_j (see
    // check/printed_rounding.hpp, which every reader sets it by). 0 for coefficients printed to
    // full precision.
    double rounding = 0.0;
};

// Which density the orbitals make: the SCF one, or a correlated one that a formatted
// checkpoint stores as a density matrix ("Total NAME Density") and that is read as its natural
// orbitals; `other` for the rest of such fields (CI Rho(1), ...), read only when asked for.
enum class DensityKind { scf, mp2, mp3, cc, ci, other };

// The density used and what a user must know of it, as data: the report words it wherever the
// density is named (bondpath/report/report_header.hpp).
struct DensityRead {
    DensityKind kind = DensityKind::scf;
    // Its name as the file spells it, the NAME of its field ("MP2", "CI Rho(1)"); "SCF" for
    // the SCF density, also where a field of another name holds it.
    std::string name = "SCF";
    // The stored SCF density matrix is used because the file's orbitals do not reproduce it:
    // the largest difference of an element (max |P_orbitals - P_file|).
    std::optional<double> orbitals_mismatch;
    // The field of a "correlated" density that holds the file's SCF one ("Total CC Density").
    std::string stored_as;
    // The method of the job line where it differs from the density's field: a CC density of a
    // job whose method is MP2 (Psi4's MP2 gradients).
    std::string job_method;
};

struct Wavefunction {
    std::string title;
    std::vector<Nucleus> nuclei;
    Basis basis;
    std::vector<Orbital> orbitals;
    // Extra density sum_k edf_coefficients[k] * edf_primitives[k], added to the orbital density
    // (used for core electrons that an effective core potential removed).
    std::vector<Primitive> edf_primitives;
    std::vector<double> edf_coefficients;
    // Which shell each extra density primitive belongs to: the primitives of one shell make the
    // density of one spatial orbital (its electrons in one 1s-like function), whose kinetic
    // energy density follows from the density alone (density.hpp). Empty: one shell per centre.
    std::vector<int> edf_shells;
    // Molecular charge where the file states it; unknown otherwise (.wfn, Molden).
    std::optional<double> net_charge;
    // What the reader found out about the file, for the report and the summary line: the
    // writer's conventions applied, and atoms whose core electrons the density lacks (an ECP
    // without a core density); and the density used.
    std::string conventions;
    DensityRead density;
    // Atoms whose core electrons an effective core potential removed and add_core_densities
    // put back as a model density: "Si1 (10 electrons)"; empty when none.
    std::string cores_added;
    // Atoms whose file gives an effective core potential's charge where the atomic number
    // belongs, read as the element that their other clues name (tell_ecp_elements_by_symbol
    // and _by_neighbours, core_density.hpp): "I2 read as iodine, its ECP charge 25 written as
    // its atomic number"; empty when none. The reasons are on the "Read as" line.
    std::string elements_told;
    // The file is valence-only without a word of it (tight binding, some ECP writers): the
    // self-check found its missing cores from the electron count and the density at the
    // nuclei, and lowered those nuclear charges as an ECP reader does.
    bool cores_undeclared = false;
    // The molecular charge that the electrons imply, where the file states none and it is
    // not 0 (a cation written without its charge, say); unset otherwise.
    std::optional<int> implied_charge;
    // The molecule's total energy and the virial ratio -V/T where the file states them
    // (hartree: a .wfn file's last line, a .wfx file's <Energy ...> and <Virial Ratio (-V/T)>,
    // a formatted checkpoint's "Total Energy" or, for its SCF density, "SCF Energy", and its
    // "Virial Ratio"); unset otherwise (Molden). The energy is the one of the density read
    // where the file says which, the method's total energy otherwise.
    std::optional<double> energy;
    std::optional<double> virial_ratio;
    // The natural orbitals of the spin density rho_alpha - rho_beta, with occupations of either
    // sign, where the orbitals are natural orbitals of both spins and the file stores the
    // spin density matrix beside the density's (a formatted checkpoint's "Spin MP2 Density");
    // empty otherwise. Not part of the density: wavefunction/density/orbital_sums.hpp reads
    // them.
    std::vector<Orbital> spin_orbitals;
};

// Checks what every reader promises of its result: counts agree, every number is finite,
// exponents positive, centres in range, occupations within 0..2, at least one nucleus and one
// occupied orbital. Throws FormatError naming the file.
void check_model(const Wavefunction& w, const std::string& name);

// The positions of the nuclei, which the basis's shells refer to by number.
std::vector<Vec3> centres(const Wavefunction& w);

// An atom as the notes name it: its symbol and its place in the file, 1-based ("C1", "Si3";
// "X2" for a centre without a symbol).
std::string atom_label(const Nucleus& n, std::size_t i);

}  // namespace wfn
