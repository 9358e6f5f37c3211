// What the orbitals give without a point: the molecule's kinetic energy T, analytically
// (basis/kinetic.hpp), and the spin density rho_alpha - rho_beta as an orbital density of its
// own. T is of the orbitals alone: a model core (core_density.hpp) carries no kinetic energy
// that the file's energy counts. The spin density is the orbitals' too: a model core is paired.
#pragma once

#include <optional>
#include <string>

#include "wavefunction/model/model.hpp"

namespace wfn {

// T = sum_i n_i <phi_i| -1/2 nabla^2 |phi_i> over the occupied orbitals (hartree).
double kinetic_energy(const Wavefunction& w);

// T as the file states it through its energy and virial ratio: E = T + V and V = -(-V/T) T,
// so T = E / (1 - (-V/T)). Unset where the file gives either not, or a ratio of 1.
std::optional<double> stated_kinetic_energy(const Wavefunction& w);

// Where the spin density comes from, if anywhere.
enum class SpinSource {
    closed_shell,     // every occupied orbital doubly occupied, or two sets of one space
    unrestricted,     // alpha and beta sets (spin natural orbitals included)
    restricted_open,  // orbitals of both spins, the singly occupied ones alpha
    spin_matrix,      // natural orbitals, and the file's spin density matrix (spin_orbitals)
    not_given,        // natural orbitals of both spins with other occupations: no spin split
};

struct SpinOfFile {
    SpinSource source = SpinSource::closed_shell;
    double alpha = 0.0, beta = 0.0;  // electrons of each spin in the orbitals, where known
    bool open_shell() const {
        return source == SpinSource::unrestricted || source == SpinSource::restricted_open ||
               source == SpinSource::spin_matrix;
    }
    // In words, for the summary: "unrestricted, 5 alpha and 4 beta electrons", or why the file
    // gives no spin density.
    std::string describe() const;
};

SpinOfFile spin_of(const Wavefunction& w);

// The wavefunction whose density is rho_alpha - rho_beta: the alpha orbitals with their
// occupations, the beta ones with theirs negated, the singly occupied orbitals of a restricted
// open shell as alpha and its doubly occupied ones left out, or the natural orbitals of the
// file's spin density matrix (Wavefunction::spin_orbitals); no extra density. Unset where
// spin_of(w) is not open-shell. Its occupations are negative for beta: it is no file's model
// (check_model refuses it), only the input of an OrbitalDensity, whose screening bounds take
// |n|.
std::optional<Wavefunction> spin_density_wavefunction(const Wavefunction& w);

}  // namespace wfn
