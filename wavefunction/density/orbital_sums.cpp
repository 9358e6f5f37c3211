// The kinetic energy over the occupied orbitals, and the spin density's orbitals by spin.
#include "wavefunction/density/orbital_sums.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "wavefunction/basis/kinetic.hpp"
#include "wavefunction/basis/overlap.hpp"

namespace wfn {

namespace {

// Occupations that a restricted open shell gives: 1 or 2, to the printed digits of any writer.
bool near(double occupation, double value) { return std::abs(occupation - value) <= 1e-6; }

std::string electrons(double n) {
    char buffer[32];
    if (std::abs(n - std::round(n)) < 1e-6)
        std::snprintf(buffer, sizeof buffer, "%.0f", n);
    else
        std::snprintf(buffer, sizeof buffer, "%.6f", n);
    return buffer;
}

// Whether the alpha and the beta set, each of singly occupied orbitals and as many of one as of
// the other, span the same space: an unrestricted file of a closed shell (a singlet whose UHF
// fell onto the RHF solution, RHF orbitals written as two sets), whose spin density is zero
// everywhere. Then the overlaps <alpha_i|beta_j> form an orthogonal matrix: the squares of
// each beta orbital's overlaps with the alpha set sum to 1.
bool same_sets(const Wavefunction& w) {
    std::vector<const double*> alpha, beta;
    for (const Orbital& o : w.orbitals) {
        if (o.occupation == 0.0) continue;
        if (o.spin == Spin::both || !near(o.occupation, 1.0) ||
            o.coefficients.size() < w.basis.functions)
            return false;
        (o.spin == Spin::alpha ? alpha : beta).push_back(o.coefficients.data());
    }
    if (alpha.size() != beta.size()) return false;
    std::vector<const double*> all = alpha;
    all.insert(all.end(), beta.begin(), beta.end());
    const std::size_t n = all.size(), na = alpha.size();
    const std::vector<double> s = orbital_overlaps(w.basis, centres(w), all);
    for (std::size_t j = na; j < n; ++j) {
        double squares = 0.0;
        for (std::size_t i = 0; i < na; ++i) squares += s[i * n + j] * s[i * n + j];
        if (std::abs(squares - 1.0) > 1e-6) return false;
    }
    return true;
}

}  // namespace

double kinetic_energy(const Wavefunction& w) {
    std::vector<const double*> orbitals;
    std::vector<double> occupations;
    for (const Orbital& o : w.orbitals) {
        if (o.occupation == 0.0 || o.coefficients.size() < w.basis.functions) continue;
        orbitals.push_back(o.coefficients.data());
        occupations.push_back(o.occupation);
    }
    return kinetic_energy(w.basis, centres(w), orbitals, occupations);
}

std::optional<double> stated_kinetic_energy(const Wavefunction& w) {
    if (!w.energy || !w.virial_ratio || *w.virial_ratio == 1.0) return std::nullopt;
    return *w.energy / (1.0 - *w.virial_ratio);
}

std::string SpinOfFile::describe() const {
    switch (source) {
        case SpinSource::closed_shell:
            return "closed shell";
        case SpinSource::unrestricted:
            return "unrestricted, " + electrons(alpha) + " alpha and " + electrons(beta) +
                   " beta electrons";
        case SpinSource::restricted_open:
            return "restricted open shell, " + electrons(alpha) + " alpha and " + electrons(beta) +
                   " beta electrons";
        case SpinSource::spin_matrix:
            return "spin density from the file's spin density matrix, " + electrons(alpha) +
                   " alpha and " + electrons(beta) + " beta electrons";
        case SpinSource::not_given:
            break;
    }
    return "no spin density: the orbitals hold both spins with occupations other than 1 and 2 "
           "(natural orbitals), and the file gives no spin split";
}

SpinOfFile spin_of(const Wavefunction& w) {
    SpinOfFile s;
    bool sets = false, singly = false, other = false;
    double both = 0.0;
    for (const Orbital& o : w.orbitals) {
        if (o.occupation == 0.0) continue;
        switch (o.spin) {
            case Spin::alpha:
                sets = true;
                s.alpha += o.occupation;
                break;
            case Spin::beta:
                sets = true;
                s.beta += o.occupation;
                break;
            case Spin::both:
                both += o.occupation;
                if (near(o.occupation, 1.0))
                    singly = true;
                else if (!near(o.occupation, 2.0))
                    other = true;
                break;
        }
    }
    if (!w.spin_orbitals.empty()) {
        double spin = 0.0;
        for (const Orbital& o : w.spin_orbitals) spin += o.occupation;
        const double n = both + s.alpha + s.beta;
        s.alpha = (n + spin) / 2.0;
        s.beta = (n - spin) / 2.0;
        s.source = SpinSource::spin_matrix;
    } else if (sets) {
        // Orbitals of both spins beside the sets count half to each.
        s.alpha += both / 2.0;
        s.beta += both / 2.0;
        s.source = same_sets(w) ? SpinSource::closed_shell : SpinSource::unrestricted;
    } else if (other) {
        s.source = SpinSource::not_given;
    } else if (singly) {
        s.source = SpinSource::restricted_open;
        for (const Orbital& o : w.orbitals) {
            if (o.occupation == 0.0) continue;
            if (near(o.occupation, 1.0)) {
                s.alpha += o.occupation;
            } else {
                s.alpha += o.occupation / 2.0;
                s.beta += o.occupation / 2.0;
            }
        }
    } else {
        s.alpha = s.beta = both / 2.0;
    }
    return s;
}

std::optional<Wavefunction> spin_density_wavefunction(const Wavefunction& w) {
    const SpinOfFile s = spin_of(w);
    if (!s.open_shell()) return std::nullopt;
    Wavefunction spin;
    spin.title = w.title;
    spin.nuclei = w.nuclei;
    spin.basis = w.basis;
    spin.net_charge = w.net_charge;
    if (s.source == SpinSource::spin_matrix) {
        spin.orbitals = w.spin_orbitals;
        return spin;
    }
    for (const Orbital& o : w.orbitals) {
        if (o.occupation == 0.0) continue;
        double n = 0.0;
        if (o.spin == Spin::alpha)
            n = o.occupation;
        else if (o.spin == Spin::beta)
            n = -o.occupation;
        else if (s.source == SpinSource::restricted_open && near(o.occupation, 1.0))
            n = o.occupation;
        if (n == 0.0) continue;  // both spins alike: no share of the spin density
        Orbital copy = o;
        copy.occupation = n;
        spin.orbitals.push_back(std::move(copy));
    }
    return spin;
}

}  // namespace wfn
