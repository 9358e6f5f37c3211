// The kinetic energy over the occupied orbitals, and the spin density's orbitals by spin.
#include "wavefunction/density/orbital_sums.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "wavefunction/basis/kinetic.hpp"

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
    if (sets) {
        // Orbitals of both spins beside the sets count half to each.
        s.alpha += both / 2.0;
        s.beta += both / 2.0;
        s.source = SpinSource::unrestricted;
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
