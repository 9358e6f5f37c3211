// The self-check of a model. Cost: the overlaps of the occupied orbitals (basis/overlap.hpp),
// one pass over the pairs of primitive groups (centre and exponent), times their number.
#include "wavefunction/check/self_check.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <tuple>
#include <vector>

#include "wavefunction/density/core_density.hpp"
#include "wavefunction/format_error.hpp"

namespace wfn {

namespace {

// Integral over all space of x^l y^m z^n exp(-a r^2).
double primitive_integral(const Primitive& p) {
    double r = std::pow(std::numbers::pi / p.exponent, 1.5);
    for (int k : p.powers) {
        if (k % 2 != 0) return 0.0;
        for (int j = k - 1; j > 0; j -= 2) r *= j / (2.0 * p.exponent);
    }
    return r;
}

std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

// Overlap matrix of the occupied orbitals (rows of `occupied`), row-major.
std::vector<double> orbital_overlaps(const Wavefunction& w,
                                     const std::vector<std::size_t>& occupied) {
    std::vector<const double*> c;
    for (std::size_t i : occupied) c.push_back(w.orbitals[i].coefficients.data());
    return orbital_overlaps(w.basis, centres(w), c);
}

std::vector<std::size_t> occupied_orbitals(const Wavefunction& w) {
    return orbitals_to_judge(w.orbitals).which;
}

void judge(const Wavefunction& w, const std::vector<double>& m,
           const std::vector<std::size_t>& occupied, const std::vector<Spin>& spins,
           CheckResult& r) {
    const Orthonormality o = judge_overlaps(m, w.orbitals, occupied, spins, false);
    r.orthonormality_error = o.error;
    r.tolerance = o.tolerance;
    r.worst_first = o.first;
    r.worst_second = o.second;
}

}  // namespace

namespace {

void count_electrons(const Wavefunction& w, CheckResult& r) {
    for (const Orbital& o : w.orbitals) r.electrons += o.occupation;
    for (std::size_t k = 0; k < w.edf_primitives.size(); ++k)
        r.electrons += w.edf_coefficients[k] * primitive_integral(w.edf_primitives[k]);
    // An extra density stands for the cores that effective core potentials removed: with it,
    // those atoms count whole.
    for (const Nucleus& n : w.nuclei)
        r.nuclear_charge +=
            !w.edf_primitives.empty() && n.charge > 0.0 && n.charge < n.atomic_number
                ? n.atomic_number
                : n.charge;
}

// The check's figures from the overlaps m of the occupied orbitals.
CheckResult measure(const Wavefunction& w, const std::vector<std::size_t>& occupied,
                    const std::vector<double>& m) {
    CheckResult r;
    std::vector<Spin> spins;
    for (std::size_t i : occupied) spins.push_back(w.orbitals[i].spin);
    judge(w, m, occupied, spins, r);
    count_electrons(w, r);
    return r;
}

// The electrons against the nuclear charges less the molecular charge (0 where the file
// states none). A shortfall that the cores of the atoms without core electrons at their
// nuclei make up exactly is a valence-only file: those charges are lowered as an ECP
// reader lowers them. Any other shortfall is an error where the file states its charge;
// where it does not, a whole one is the molecule's charge if no atom lacks its core.
void check_electron_count(Wavefunction& w, const CheckResult& r, const std::string& name) {
    const double charge = w.net_charge.value_or(0.0);
    const double missing = r.nuclear_charge - charge - r.electrons;
    if (std::abs(missing) <= electron_tolerance) return;
    const std::string held = name + ": the orbitals hold " + number(r.electrons) + " electrons";
    if (!w.net_charge && !(std::abs(missing - std::round(missing)) <= electron_tolerance))
        throw FormatError(held + ", which leaves the nuclear charges (" + number(r.nuclear_charge) +
                          ") with a charge that is not whole");
    const ValenceOnlyReading reading = read_valence_only(w, missing);
    if (!reading.cores.empty()) {
        for (std::size_t i = 0; i < reading.atoms.size(); ++i)
            w.nuclei[reading.atoms[i]].charge -= reading.cores[i];
        w.cores_undeclared = true;
        return;
    }
    if (reading.atoms.empty() && !w.net_charge) {
        w.implied_charge = static_cast<int>(std::lround(missing));
        return;
    }
    std::string msg = held + ", but the nuclear charges (" + number(r.nuclear_charge) + ")";
    if (w.net_charge) msg += " less the molecular charge (" + number(charge) + ")";
    msg += " call for " + number(r.nuclear_charge - charge);
    if (!w.net_charge) msg += " in a neutral molecule";
    if (!reading.atoms.empty()) {
        msg += "; the density at the nuclei of " + atom_list(w, reading.atoms) +
               " is that of atoms without core electrons, but their cores hold " +
               std::to_string(reading.valence_total) + " electrons";
        if (reading.small_total != reading.valence_total)
            msg += " (" + std::to_string(reading.small_total) + " with small cores)";
        msg += ", not the " + number(missing) +
               " that are missing: the count fits neither a whole molecule nor a valence-only "
               "density";
        if (!w.net_charge)
            msg +=
                " (as a valence-only density, the molecule would carry a charge the file "
                "does not state)";
    }
    throw FormatError(msg);
}

}  // namespace

CheckResult measure_orbitals(const Wavefunction& w) {
    const std::vector<std::size_t> occupied = occupied_orbitals(w);
    return measure(w, occupied, orbital_overlaps(w, occupied));
}

CheckResult check_orbitals(Wavefunction& w) {
    const OrbitalsToJudge judged = orbitals_to_judge(w.orbitals);
    const std::vector<std::size_t>& occupied = judged.which;
    const std::size_t n = occupied.size();
    const std::vector<double> m = orbital_overlaps(w, occupied);
    CheckResult r = measure(w, occupied, m);

    if (!r.orthonormal() && judged.norms_only) {
        std::size_t first_beta = n;
        for (std::size_t k = 1; k < n && first_beta == n; ++k)
            for (std::size_t l = 0; l < k; ++l)
                if (std::abs(m[l * n + k]) > 0.5) {  // a beta orbital and its alpha twin
                    first_beta = k;
                    break;
                }
        if (first_beta < n) {
            std::vector<Spin> split(n, Spin::alpha);
            for (std::size_t k = first_beta; k < n; ++k) split[k] = Spin::beta;
            // Judged as two sets from here on, so that a failure names orbitals of one set.
            judge(w, m, occupied, split, r);
            if (r.orthonormal()) {
                for (std::size_t k = 0; k < n; ++k) w.orbitals[occupied[k]].spin = split[k];
                for (std::size_t i = 0; i < w.orbitals.size(); ++i)
                    if (w.orbitals[i].occupation == 0.0)
                        w.orbitals[i].spin = i > occupied[first_beta] ? Spin::beta : Spin::alpha;
            }
        }
    }
    return r;
}

void self_check(Wavefunction& w, const std::string& name) {
    const CheckResult r = check_orbitals(w);
    if (!r.orthonormal())
        throw FormatError(
            name + ": the occupied orbitals are not orthonormal: <" +
            std::to_string(r.worst_first) + "|" + std::to_string(r.worst_second) + "> is off by " +
            number(r.orthonormality_error) + " (at most " + number(r.tolerance) +
            " is rounding); the file's basis functions are not normalised as this reader takes "
            "them, so its density would be wrong");
    check_electron_count(w, r, name);
}

}  // namespace wfn
