// The atomic overlap matrices by one matrix product per block and set (Eigen's triangular
// product: the lower triangle alone), and the indices from them (overlaps.hpp).
#include "bondpath/basins/overlaps.hpp"

#include <Eigen/Core>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace bondpath {

namespace {

using RowMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// An occupation counts as a determinant's 2 or 1 within this: the files print them so.
constexpr double whole = 1e-8;

// An absolute test, so 1.999999995 counts as 2 and 1.9999 does not. A NaN matches nothing and is
// therefore taken as fractional by orbital_sets().
bool is(double occupation, double value) { return std::abs(occupation - value) <= whole; }

}  // namespace

std::string form_text(OrbitalForm form) {
    switch (form) {
        case OrbitalForm::closed_shell:
            return "closed-shell determinant";
        case OrbitalForm::restricted_open_shell:
            return "restricted open-shell determinant";
        case OrbitalForm::unrestricted:
            return "unrestricted determinant (alpha and beta orbitals)";
        case OrbitalForm::natural_orbitals:
            return "natural orbitals, Mueller's approximation";
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return "";
}

// Works in two passes: the first sorts the orbitals into sets by spin and notes what kinds of
// occupation occur, the second fills the weights. They cannot be merged, because the weights
// depend on the form, which is known only once every orbital has been seen.
OrbitalSets orbital_sets(std::span<const double> occupations, std::span<const wfn::Spin> spins) {
    if (occupations.size() != spins.size())
        throw std::invalid_argument("orbital sets: an occupation and a spin per orbital");
    OrbitalSets out;
    const char* names[] = {"both", "alpha", "beta"};
    // Runs parallel to `names`: entry s of both describes the same set, and the weights below
    // recognise the doubly occupied kind by its name "both".
    const wfn::Spin order[] = {wfn::Spin::both, wfn::Spin::alpha, wfn::Spin::beta};
    bool fractional = false, single = false, spin_sets = false;
    for (int s = 0; s < 3; ++s) {
        OverlapSet set;
        set.name = names[s];
        for (std::size_t i = 0; i < occupations.size(); ++i)
            if (spins[i] == order[s]) {
                // Indices go in ascending order and without repeats; the contiguity test in add()
                // relies on this.
                set.orbitals.push_back(i);
                set.occupations.push_back(occupations[i]);
                const double n = occupations[i];
                if (order[s] == wfn::Spin::both) {
                    if (is(n, 1.0))
                        single = true;
                    else if (!is(n, 2.0))
                        fractional = true;
                } else {
                    // An occupation of 0 is neither 1 nor 2, so an empty orbital in the list also
                    // makes the wavefunction fractional, here as in the branch above.
                    spin_sets = true;
                    if (!is(n, 1.0)) fractional = true;
                }
            }
        // Empty sets are dropped, so a set's position does not tell its spin, and add() may call
        // front() and back() on every set.
        if (!set.orbitals.empty()) out.sets.push_back(std::move(set));
    }
    // The order matters: one fractional occupation anywhere outranks the rest. Occupations 2, 2, 1
    // with spin both give the restricted open-shell form; 2, 1.9, 0.1 give natural orbitals.
    out.form = fractional  ? OrbitalForm::natural_orbitals
               : spin_sets ? OrbitalForm::unrestricted
               : single    ? OrbitalForm::restricted_open_shell
                           : OrbitalForm::closed_shell;
    for (OverlapSet& set : out.sets) {
        const std::size_t n = set.size();
        set.weights.assign(n * n, 0.0);
        for (std::size_t m = 0; m < n; ++m)
            for (std::size_t k = 0; k < n; ++k) {
                const double a = set.occupations[m], b = set.occupations[k];
                double w;
                // The diagonal weight is the occupation itself. Where the basins' overlaps add up
                // to the unit matrix, summing W_mn S_mn(A) S_mn(B) over all B then leaves sum n_m
                // S_mm(A), the orbital population of A, so localisation and halved delocalisation
                // together account for its electrons.
                if (m == k)
                    w = a;
                else if (out.form == OrbitalForm::natural_orbitals)
                    w = std::sqrt(std::max(a, 0.0) * std::max(b, 0.0));
                else if (set.name == "both")  // alpha in both orbitals, beta where doubly
                    w = is(a, 2.0) && is(b, 2.0) ? 2.0 : 1.0;
                else
                    w = 1.0;
                set.weights[m * n + k] = w;
            }
    }
    return out;
}

// A basin's matrices, one per set (the lower triangle summed), and the lock of its sums.
struct OverlapIntegrand::Sums {
    // One lock per basin, so threads only wait for each other when they add to the same basin.
    std::mutex lock;
    std::vector<Eigen::MatrixXd> s;
};

// One thread's sums for the basin it is in, and its scratch: the orbitals at the block's points
// (all of them, then a set's rows times the weights).
struct OverlapIntegrand::ThreadSums {
    // no_index means that nothing is pending and the matrices in `s` are zero.
    std::size_t basin = no_index;
    std::vector<Eigen::MatrixXd> s;
    RowMatrix phi, set_phi, weighted;
    std::vector<std::size_t> index;
};

// Allocates one zeroed square matrix per set for every basin. Sums sits behind a pointer because
// its mutex can be neither copied nor moved.
OverlapIntegrand::OverlapIntegrand(const wfn::OrbitalDensity& density, std::size_t basins)
    : density_(density),
      sets_(orbital_sets(density.orbital_occupations(), density.orbital_spins())) {
    for (std::size_t b = 0; b < basins; ++b) {
        basins_.push_back(std::make_unique<Sums>());
        for (const OverlapSet& set : sets_.sets)
            basins_.back()->s.push_back(Eigen::MatrixXd::Zero(
                static_cast<Eigen::Index>(set.size()), static_cast<Eigen::Index>(set.size())));
    }
    // Gives add() a slot for thread 0 even if start() is not called from outside.
    start(1);
}

// Defined here, where Sums and ThreadSums are complete types, as the owning pointers need to
// delete them.
OverlapIntegrand::~OverlapIntegrand() = default;

// Pending thread sums are flushed before their slots are replaced, and the basins' sums are not
// reset: a further integration adds to what is already there. A count of 0 still gives one slot.
void OverlapIntegrand::start(unsigned threads) {
    for (auto& t : threads_) flush(*t);
    threads_.clear();
    for (unsigned k = 0; k < std::max(threads, 1u); ++k) {
        auto t = std::make_unique<ThreadSums>();
        for (const OverlapSet& set : sets_.sets)
            t->s.push_back(Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(set.size()),
                                                 static_cast<Eigen::Index>(set.size())));
        threads_.push_back(std::move(t));
    }
}

// Moves a thread's sums into its basin and marks the slot empty, so a second call does nothing.
// The clearing needs no lock, as the slot belongs to one thread.
void OverlapIntegrand::flush(ThreadSums& t) {
    if (t.basin == no_index) return;
    Sums& to = *basins_[t.basin];
    {
        const std::lock_guard<std::mutex> hold(to.lock);
        for (std::size_t k = 0; k < t.s.size(); ++k)
            to.s[k].triangularView<Eigen::Lower>() += t.s[k];
    }
    for (Eigen::MatrixXd& m : t.s) m.setZero();
    t.basin = no_index;
}

// Accumulates S_mn = sum over points of w phi_m phi_n in the calling thread's own slot, without
// locking until the basin changes. Consecutive blocks of one basin are therefore cheap, while each
// change of basin costs a flush of all sets.
void OverlapIntegrand::add(const BasinBlock& block, unsigned thread) {
    if (thread >= threads_.size())
        throw std::invalid_argument("overlap integrand: thread " + std::to_string(thread) + " of " +
                                    std::to_string(threads_.size()));
    if (block.basin >= basins_.size())
        throw std::invalid_argument("overlap integrand: basin " + std::to_string(block.basin) +
                                    " of " + std::to_string(basins_.size()));
    if (block.weights.size() != block.points.size())
        throw std::invalid_argument("overlap integrand: a weight per point");
    ThreadSums& t = *threads_[thread];
    if (t.basin != block.basin) {
        // Must come before the new basin is recorded, or the old basin's sums would be added to
        // the new one.
        flush(t);
        t.basin = block.basin;
    }
    const std::size_t norb = density_.orbital_count();
    const std::size_t most = wfn::OrbitalDensity::max_block_size;
    // The evaluator is given at most max_block_size points at a time: a block of 2 * most + 10
    // points takes three rounds, the last with n = 10.
    for (std::size_t first = 0; first < block.points.size(); first += most) {
        const std::size_t n = std::min(most, block.points.size() - first);
        t.index.resize(n);
        // The indices count from the start of the whole block, which is passed undivided; the
        // weights below are shifted by `first` to match.
        for (std::size_t k = 0; k < n; ++k) t.index[k] = first + k;
        t.phi.resize(static_cast<Eigen::Index>(norb), static_cast<Eigen::Index>(n));
        // phi is row-major with n columns, so orbital m at point k lies at m * n + k.
        density_.evaluate_orbitals_block(block.points, t.index, t.phi.data(), n);
        const Eigen::Map<const Eigen::VectorXd> w(block.weights.data() + first,
                                                  static_cast<Eigen::Index>(n));
        for (std::size_t k = 0; k < sets_.sets.size(); ++k) {
            const OverlapSet& set = sets_.sets[k];
            const auto rows = static_cast<Eigen::Index>(set.size());
            // Orbitals 3, 4, 5 give 5 - 3 + 1 = 3, the set's size, and their rows can be used in
            // place; 3, 4, 6 give 4 and must be gathered first.
            const bool contiguous = set.orbitals.back() - set.orbitals.front() + 1 == set.size();
            if (contiguous) {
                const auto phi =
                    t.phi.middleRows(static_cast<Eigen::Index>(set.orbitals.front()), rows);
                t.weighted.noalias() = phi * w.asDiagonal();
                // phi diag(w) phi^T is symmetric, so the lower triangle holds everything and
                // result() restores the other half.
                t.s[k].triangularView<Eigen::Lower>() += t.weighted * phi.transpose();
            } else {
                t.set_phi.resize(rows, static_cast<Eigen::Index>(n));
                for (Eigen::Index r = 0; r < rows; ++r)
                    t.set_phi.row(r) = t.phi.row(
                        static_cast<Eigen::Index>(set.orbitals[static_cast<std::size_t>(r)]));
                t.weighted.noalias() = t.set_phi * w.asDiagonal();
                t.s[k].triangularView<Eigen::Lower>() += t.weighted * t.set_phi.transpose();
            }
        }
    }
}

// Reads the basins' sums without their locks and flushes other threads' slots, so it must be
// called after the workers have finished. The sums stay, and a repeated call gives the same
// matrices.
AtomicOverlaps OverlapIntegrand::result() {
    for (auto& t : threads_) flush(*t);
    AtomicOverlaps out;
    out.orbitals = sets_;
    for (const auto& b : basins_) {
        std::vector<std::vector<double>> per_set;
        for (const Eigen::MatrixXd& lower : b->s) {
            const auto n = lower.rows();
            std::vector<double> full(static_cast<std::size_t>(n * n));
            // Each element goes to both halves: for n = 3, lower(2, 0) lands at 6 and at 2.
            for (Eigen::Index i = 0; i < n; ++i)
                for (Eigen::Index j = 0; j <= i; ++j)
                    full[static_cast<std::size_t>(i * n + j)] =
                        full[static_cast<std::size_t>(j * n + i)] = lower(i, j);
            per_set.push_back(std::move(full));
        }
        out.matrices.push_back(std::move(per_set));
    }
    return out;
}

// Each pair's index is split evenly between its two basins; this is the share of basin a.
double Delocalisation::shared_half(std::size_t a) const {
    double sum = 0.0;
    for (std::size_t b = 0; b < basins; ++b)
        if (b != a) sum += delta(a, b);
    return 0.5 * sum;
}

Delocalisation delocalisation_indices(const AtomicOverlaps& overlaps,
                                      std::span<const double> extra_electrons) {
    Delocalisation out;
    out.form = overlaps.orbitals.form;
    const std::size_t basins = overlaps.matrices.size();
    out.basins = basins;
    if (!extra_electrons.empty() && extra_electrons.size() != basins)
        throw std::invalid_argument("delocalisation indices: extra electrons per basin");
    // D(A,B) = 2 sum_sets sum_mn W_mn S_mn(A) S_mn(B): the Gram matrix of the basins' matrices
    // under the weights, one product over all the sets' elements.
    std::size_t elements = 0;
    for (const OverlapSet& set : overlaps.orbitals.sets) elements += set.weights.size();
    // One column per basin, one row per matrix element: sets of 3 and 2 orbitals give 9 + 4 = 13
    // rows.
    Eigen::MatrixXd s(static_cast<Eigen::Index>(elements), static_cast<Eigen::Index>(basins));
    Eigen::MatrixXd ws(s.rows(), s.cols());
    out.orbital_population.assign(basins, 0.0);
    for (std::size_t a = 0; a < basins; ++a) {
        // Runs on across the sets, so the second set's elements follow the first's.
        Eigen::Index row = 0;
        for (std::size_t k = 0; k < overlaps.orbitals.sets.size(); ++k) {
            const OverlapSet& set = overlaps.orbitals.sets[k];
            const std::vector<double>& m = overlaps.matrices[a][k];
            for (std::size_t e = 0; e < m.size(); ++e, ++row) {
                s(row, static_cast<Eigen::Index>(a)) = m[e];
                ws(row, static_cast<Eigen::Index>(a)) = set.weights[e] * m[e];
            }
            for (std::size_t i = 0; i < set.size(); ++i)
                out.orbital_population[a] += set.occupations[i] * m[i * set.size() + i];
        }
    }
    // For one doubly occupied orbital split evenly between two basins, W = 2 and S = 0.5 in each,
    // so every element of d is 2 * 2 * 0.25 = 1. That gives a localisation of 0.5 and a
    // delocalisation of 1, and 0.5 + 1 / 2 is the population of 1 in each basin.
    const Eigen::MatrixXd d = 2.0 * ws.transpose() * s;
    out.delocalisation.assign(basins * basins, 0.0);
    out.localisation.assign(basins, 0.0);
    out.localised_extra.assign(basins, 0.0);
    for (std::size_t a = 0; a < basins; ++a) {
        const auto ia = static_cast<Eigen::Index>(a);
        out.localised_extra[a] = extra_electrons.empty() ? 0.0 : extra_electrons[a];
        // Extra electrons count as wholly localised in their basin and do not enter any pair's
        // index. The diagonal of `delocalisation` stays 0.
        out.localisation[a] = 0.5 * d(ia, ia) + out.localised_extra[a];
        for (std::size_t b = 0; b < basins; ++b)
            if (b != a)  // the two products of a pair, averaged: the same to rounding
                out.delocalisation[a * basins + b] = 0.5 * (d(ia, static_cast<Eigen::Index>(b)) +
                                                            d(static_cast<Eigen::Index>(b), ia));
    }
    return out;
}

// What a basin's integrated density holds beyond its orbitals, such as a model core's electrons: a
// population of 10 with 8 from the orbitals leaves 2. Any numerical difference between the two
// integrals ends up here too. Without `extra` the result is all zeros, which
// delocalisation_indices() treats like an empty span.
std::vector<double> extra_electrons(const Basins& basins, const AtomicOverlaps& overlaps,
                                    bool extra) {
    std::vector<double> out(basins.basins.size(), 0.0);
    if (!extra) return out;
    if (overlaps.matrices.size() != basins.basins.size())
        throw std::invalid_argument("extra electrons: the basins and their overlaps differ");
    for (std::size_t a = 0; a < out.size(); ++a) {
        double orbital = 0.0;
        for (std::size_t k = 0; k < overlaps.orbitals.sets.size(); ++k) {
            const OverlapSet& set = overlaps.orbitals.sets[k];
            for (std::size_t i = 0; i < set.size(); ++i)
                orbital += set.occupations[i] * overlaps.at(a, k, i, i);
        }
        out[a] = basins.basins[a].population - orbital;
    }
    return out;
}

}  // namespace bondpath
