// The atomic overlap matrices S_ij(Omega) = integral over the basin Omega of phi_i phi_j of the
// occupied orbitals (the natural orbitals of a correlated density), taken with the basins'
// own quadrature points (an integrand of integrate_basins, basins.hpp), and the localisation
// and delocalisation indices that follow from them. It integrates no basin itself and knows
// nothing of the surfaces: any partition of space into regions, given as blocks of points and
// weights, gives its matrices, and the sum rules below hold for every one of them.
//
// The indices (atomic units, electrons), with W the pair weights of the orbitals' form:
//   delta(A,B) = 2 sum_sets sum_mn W_mn S_mn(A) S_mn(B),   lambda(A) = sum_sets sum_mn W_mn
//   S_mn(A)^2
// - closed-shell determinant (every orbital of both spins, occupation 2): W_mn = 2, so
//   delta = 4 sum S(A) S(B) and lambda = 2 sum S(A)^2;
// - unrestricted determinant (alpha and beta orbitals of occupation 1, a set per spin): W = 1,
//   delta = 2 sum per spin and lambda = sum per spin, added over the spins;
// - restricted open shell (both spins, occupations 2 and 1): the alpha electrons fill every
//   orbital, the beta ones the doubly occupied ones, so W_mn = 1 + [m and n doubly occupied]:
//   the two determinants' sums over one set of orbitals, exact as the unrestricted form is;
// - natural orbitals of a correlated density (any other occupations, eta_m): Mueller's
//   approximation of the exchange-correlation density, W_mn = sqrt(eta_m eta_n), so
//   delta = 2 sum sqrt(eta_m eta_n) S_mn(A) S_mn(B), lambda = sum sqrt(eta_m eta_n) S_mn(A)^2
//   (a negative occupation, which some correlated densities give their weakest natural orbitals,
//   weighs 0 with the others and eta_m with itself). With eta = 2 it is the closed-shell form.
// Every form has W_mm = eta_m, and that makes the sum rule exact: where sum_B S(B) = 1,
//   lambda(A) + 1/2 sum_{B != A} delta(A,B) = sum_B sum_mn W_mn S_mn(A) S_mn(B)
//                                          = sum_mn W_mn S_mn(A) delta_mn = sum_m eta_m S_mm(A),
// the electrons that the orbitals put in A, N(A). So a larger error than the quadrature's in
// sum_B S(B) = 1 is a fault of the indices. An extra density without orbitals (a model core)
// is not in the matrices; its electrons in each basin (N(A) less the orbitals' share) count as
// localised in it (a closed core shell shares nothing), added to lambda(A).
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "bondpath/basins/basins.hpp"
#include "wavefunction/density/density.hpp"

namespace bondpath {

enum class OrbitalForm { closed_shell, restricted_open_shell, unrestricted, natural_orbitals };

// As the files say it: "closed-shell determinant", "restricted open-shell determinant",
// "unrestricted determinant (alpha and beta orbitals)", "natural orbitals, Mueller's
// approximation".
std::string form_text(OrbitalForm form);

// Orbitals whose overlaps are integrated together: all of one spin, or the orbitals of both
// spins. The numbers index the density's occupied orbitals (OrbitalDensity::orbital_spins).
struct OverlapSet {
    std::string name;                   // "both", "alpha" or "beta"
    std::vector<std::size_t> orbitals;  // into the density's occupied orbitals
    std::vector<double> occupations;
    std::vector<double> weights;  // W_mn, row-major, orbitals.size() squared
    std::size_t size() const { return orbitals.size(); }
};

// The sets of the density's orbitals and the form that their occupations and spins make.
struct OrbitalSets {
    OrbitalForm form = OrbitalForm::closed_shell;
    std::vector<OverlapSet> sets;
};
OrbitalSets orbital_sets(std::span<const double> occupations, std::span<const wfn::Spin> spins);

struct AtomicOverlaps {
    OrbitalSets orbitals;
    // matrices[basin][set]: S of that set over that basin, full and symmetric, row-major.
    std::vector<std::vector<std::vector<double>>> matrices;
    // Element (i, j) of set `set` over `basin`.
    double at(std::size_t basin, std::size_t set, std::size_t i, std::size_t j) const {
        return matrices[basin][set][i * orbitals.sets[set].size() + j];
    }
};

// The integrand: S(Omega) += Phi diag(w) Phi^T for every block of points and weights of a
// basin (Phi: the orbitals of a set at the block's points), the lower triangle alone, as one
// matrix product. Each thread sums into its own matrices for the basin it is in and adds them
// to the basin's under a lock when it moves on to another basin (or at result()).
class OverlapIntegrand : public BasinIntegrand {
  public:
    OverlapIntegrand(const wfn::OrbitalDensity& density, std::size_t basins);
    ~OverlapIntegrand() override;
    void start(unsigned threads) override;
    void add(const BasinBlock& block, unsigned thread) override;
    // The matrices once every block is in: after integrate_basins has returned.
    AtomicOverlaps result();

  private:
    struct Sums;
    struct ThreadSums;
    void flush(ThreadSums& t);
    const wfn::OrbitalDensity& density_;
    OrbitalSets sets_;
    std::vector<std::unique_ptr<Sums>> basins_;
    std::vector<std::unique_ptr<ThreadSums>> threads_;
};

// The indices of every basin and pair.
struct Delocalisation {
    OrbitalForm form = OrbitalForm::closed_shell;
    std::size_t basins = 0;
    std::vector<double> localisation;  // lambda(A), with `localised_extra`
    std::vector<double>
        delocalisation;  // delta(A,B), basins x basins, row-major, 0 on the diagonal
    std::vector<double> orbital_population;  // sum_m eta_m S_mm(A)
    std::vector<double> localised_extra;     // electrons of A that no orbital holds
    double delta(std::size_t a, std::size_t b) const { return delocalisation[a * basins + b]; }
    // delta(A)/2 = 1/2 sum_{B != A} delta(A,B): the electrons that A shares.
    double shared_half(std::size_t a) const;
};

// `extra_electrons`, when not empty, one per basin: the electrons of each basin that are in no
// orbital (a model core's), counted as localised there.
Delocalisation delocalisation_indices(const AtomicOverlaps& overlaps,
                                      std::span<const double> extra_electrons = {});

// The electrons of each basin that no orbital holds: N(Omega) from the basins less the
// orbitals' share, where the density has an extra density (`extra`); zeros otherwise.
std::vector<double> extra_electrons(const Basins& basins, const AtomicOverlaps& overlaps,
                                    bool extra);

}  // namespace bondpath
