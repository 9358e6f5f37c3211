// Core shells by Slater's rules (J. C. Slater, Phys. Rev. 36 (1930) 57), each expanded as an
// STO-6G 1s function (Hehre, Stewart, Pople, J. Chem. Phys. 51 (1969) 2657) whose mean
// radius 3/(2 zeta') equals the Slater orbital's (2n* + 1)/(2 zeta).
#include "wavefunction/density/core_density.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <numbers>
#include <optional>
#include <string>

#include "text/units.hpp"
#include "wavefunction/basis/cartesian.hpp"
#include "wavefunction/format_error.hpp"

namespace wfn {

namespace {

// STO-6G expansion of a 1s Slater function of exponent 1.
constexpr double sto6g_alpha[6] = {23.10303149,  4.235915534,  1.185056519,
                                   0.4070988982, 0.1580884151, 0.06510953954};
constexpr double sto6g_d[6] = {0.009163596281, 0.04936149294, 0.1685383049,
                               0.3705627997,   0.4164915298,  0.1303340841};

// Slater's groups in the order they fill: principal quantum number, whether it is an s,p
// group (else d or f), and how many electrons it holds.
struct Group {
    int n;
    bool sp;
    int capacity;
};
constexpr Group groups[] = {{1, true, 2},   {2, true, 8},   {3, true, 8},   {3, false, 10},
                            {4, true, 8},   {4, false, 10}, {4, false, 14}, {5, true, 8},
                            {5, false, 10}, {6, true, 8},   {5, false, 14}, {6, false, 10}};
constexpr int group_count = static_cast<int>(sizeof groups / sizeof groups[0]);

double effective_n(int n) {
    constexpr double table[] = {1.0, 2.0, 3.0, 3.7, 4.0, 4.2};
    return table[std::clamp(n, 1, 6) - 1];
}

// Adds `electrons` in a 1s-like density of exponent `zeta` about nucleus `centre`, as a shell
// of its own.
void add_shell(Wavefunction& w, int centre, double electrons, double zeta) {
    static const double norm = contraction_self_overlap(sto6g_d, sto6g_alpha, 6, 0);
    const int shell = w.edf_shells.empty() ? 0 : w.edf_shells.back() + 1;
    for (int i = 0; i < 6; ++i)
        for (int j = i; j < 6; ++j) {
            const double a = sto6g_alpha[i] * zeta * zeta, b = sto6g_alpha[j] * zeta * zeta;
            const double c = sto6g_d[i] * sto6g_d[j] * std::pow(2.0 * a / std::numbers::pi, 0.75) *
                             std::pow(2.0 * b / std::numbers::pi, 0.75) * (i == j ? 1.0 : 2.0);
            w.edf_primitives.push_back(Primitive{centre, {0, 0, 0}, a + b});
            w.edf_coefficients.push_back(electrons * c / norm);
            w.edf_shells.push_back(shell);
        }
}

// Below this fraction of the density that its two 1s electrons alone put at the nucleus,
// 2 zeta^3 / pi with Slater's zeta = Z - 0.3, an atom has no core electrons. All-electron
// files give 0.6 (STO-3G) to 1.1 times that (the 1s cusp of a Gaussian basis falls short
// of the exponential's, other shells add to it); valence-only ones give 1e-4 (xtb's carbon)
// to 1e-7 (an ECP's silicon): their s functions start at the valence shell, or are smooth
// pseudo-orbitals there.
constexpr double hollow_fraction = 0.1;

bool hollow_at_nucleus(double rho, int z) {
    const double zeta = z - 0.3;
    return rho < hollow_fraction * 2.0 * zeta * zeta * zeta / std::numbers::pi;
}

// x^l y^m z^n exp(-a r^2) of a primitive at x; 0 where the exponential is below e^-40.
double primitive_value(const Wavefunction& w, const Primitive& q, const Vec3& x) {
    const Vec3 d = x - w.nuclei[static_cast<std::size_t>(q.center)].position;
    const double r2 = dot(d, d);
    if (q.exponent * r2 > 40.0) return 0.0;
    double v = std::exp(-q.exponent * r2);
    for (std::size_t k = 0; k < 3; ++k)
        for (int j = 0; j < q.powers[k]; ++j) v *= d[k];
    return v;
}

// The density at x, without derivatives (OrbitalDensity gives them all, at ten times the
// cost).
double density_at(const Wavefunction& w, const Vec3& x) {
    const std::vector<double> value = function_values(w.basis, centres(w), x);
    double rho = 0.0;
    for (const Orbital& o : w.orbitals) {
        if (o.occupation == 0.0) continue;
        double phi = 0.0;
        for (std::size_t p = 0; p < value.size() && p < o.coefficients.size(); ++p)
            phi += o.coefficients[p] * value[p];
        rho += o.occupation * phi * phi;
    }
    for (std::size_t k = 0; k < w.edf_primitives.size(); ++k)
        rho += w.edf_coefficients[k] * primitive_value(w, w.edf_primitives[k], x);
    return rho;
}

// Period of element z (1 to 7).
int period(int z) {
    constexpr int last[] = {2, 10, 18, 36, 54, 86};
    int n = 1;
    for (int end : last)
        if (z > end) ++n;
    return n;
}

std::string atom_name(const Wavefunction& w, std::size_t k) { return atom_label(w.nuclei[k], k); }

std::string fixed3(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

// Joins the parts with ", ", the last with " and ".
std::string spoken_list(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return out;
}

// Atom k becomes element z, its charge as the file wrote it; the short note for the summary.
std::string read_as(Wavefunction& w, std::size_t k, int z) {
    Nucleus& n = w.nuclei[k];
    const std::string written = std::to_string(n.atomic_number);
    n.atomic_number = z;
    n.symbol = element_symbol(z);
    return atom_name(w, k) + " read as " + n.symbol + " (the file writes its ECP charge, " +
           written + ", as its atomic number)";
}

void add_told(Wavefunction& w, const std::string& told) {
    w.elements_told += (w.elements_told.empty() ? "" : ", ") + told;
}

}  // namespace

bool hollow_at_nucleus(const Wavefunction& w, std::size_t atom, int z) {
    return hollow_at_nucleus(density_at(w, w.nuclei[atom].position), z);
}

bool ecp_core_size(int z, int core) {
    constexpr int sizes[] = {2, 10, 18, 28, 36, 46, 54, 60, 68, 78};
    return core > 0 && core < z && core <= core_sizes(z).valence &&
           std::find(std::begin(sizes), std::end(sizes), core) != std::end(sizes);
}

std::string tell_ecp_elements_by_symbol(Wavefunction& w, const std::vector<int>& named,
                                        const std::string& name) {
    std::vector<std::string> reasons;
    for (std::size_t k = 0; k < w.nuclei.size() && k < named.size(); ++k) {
        const int written = w.nuclei[k].atomic_number, zs = named[k];
        if (zs == 0 || written == 0 || zs == written) continue;
        const std::string atom = "atom " + std::to_string(k + 1);
        const std::string symbol = element_symbol(zs);
        // Below Li no atom has core electrons to lack.
        const bool hollow = written >= 3 && hollow_at_nucleus(w, k, written);
        if (hollow && zs > written && ecp_core_size(zs, zs - written)) {
            reasons.push_back(atom + " is " + symbol + " by its symbol, with an ECP of " +
                              std::to_string(zs - written) +
                              " core electrons: its atomic number is written as " +
                              std::to_string(written) +
                              ", the ECP's charge, and its density at the nucleus has no core "
                              "electrons");
            add_told(w, read_as(w, k, zs));
        } else if (!hollow) {
            reasons.push_back(atom + "'s symbol names " + symbol + ", but its atomic number " +
                              std::to_string(written) +
                              (written >= 3 ? " and the core electrons at its nucleus agree"
                                            : " says otherwise") +
                              ": read as " + element_symbol(written));
            add_told(w, atom_name(w, k) + " read as " + element_symbol(written) +
                            " by its atomic number, not as its symbol " + symbol + " says");
        } else {
            throw FormatError(name + ": " + atom + " is named " + symbol + " (atomic number " +
                              std::to_string(zs) + ") but written with atomic number " +
                              std::to_string(written) +
                              ", and its density at the nucleus has no core electrons: no "
                              "effective core potential of " +
                              symbol + " leaves a charge of " + std::to_string(written) +
                              ", so which element it is cannot be told");
        }
    }
    return spoken_list(reasons);
}

std::string tell_ecp_elements_by_neighbours(Wavefunction& w, const std::string& name) {
    if (!w.edf_primitives.empty()) return "";
    double electrons = 0.0, charges = 0.0;
    for (const Orbital& o : w.orbitals) electrons += o.occupation;
    for (const Nucleus& n : w.nuclei) charges += n.charge;
    if (!(std::abs(charges - w.net_charge.value_or(0.0) - electrons) <= electron_tolerance))
        return "";
    const double angstrom_per_bohr = text::units::file_angstrom_per_bohr;
    std::vector<std::string> reasons;
    const std::vector<Nucleus> written = w.nuclei;  // the neighbours as the file gives them
    for (std::size_t k = 0; k < w.nuclei.size(); ++k) {
        const int q = written[k].atomic_number;
        if (q < 3 || written[k].charge != q || !hollow_at_nucleus(w, k, q)) continue;
        std::vector<int> candidates;
        for (int z = q + 1; z <= 118 && covalent_radius_any_angstrom(z) > 0.0; ++z) {
            const CoreSizes c = core_sizes(z);
            if (z - c.small == q || z - c.valence == q) candidates.push_back(z);
        }
        const std::string atom = "atom " + std::to_string(k + 1);
        if (candidates.empty())
            throw FormatError(name + ": " + atom + " is written with atomic number " +
                              std::to_string(q) +
                              " and as much nuclear charge, but its density at the nucleus has "
                              "no core electrons, and no effective core potential leaves a "
                              "charge of " +
                              std::to_string(q) + ": which element it is cannot be told");
        // The atom's radius as its nearest bond shows it: the distance less the neighbour's.
        std::optional<double> radius;
        std::size_t neighbour = 0;
        for (std::size_t j = 0; j < written.size(); ++j) {
            const double rj = covalent_radius_any_angstrom(written[j].atomic_number);
            if (j == k || rj <= 0.0) continue;
            const Vec3 d = written[j].position - written[k].position;
            const double r = std::sqrt(dot(d, d)) * angstrom_per_bohr - rj;
            if (!radius || r < *radius) {
                radius = r;
                neighbour = j;
            }
        }
        int best = candidates.front();
        for (int z : candidates)
            if (radius && covalent_radius_any_angstrom(z) > 0.0 &&
                std::abs(covalent_radius_any_angstrom(z) - *radius) <
                    std::abs(covalent_radius_any_angstrom(best) - *radius))
                best = z;
        std::vector<std::string> names;
        for (int z : candidates) names.push_back(element_symbol(z));
        std::string reason = atom + " is read as " + element_symbol(best) + " with an ECP of " +
                             std::to_string(best - q) +
                             " core electrons: its atomic number and "
                             "nuclear charge are both written as " +
                             std::to_string(q) +
                             ", but its density at the nucleus has no core electrons; of the "
                             "elements whose ECP leaves a charge of " +
                             std::to_string(q) + " (" + spoken_list(names) + "), ";
        if (radius) {
            const Vec3 d = written[neighbour].position - written[k].position;
            reason += element_symbol(best) + "'s covalent radius fits its bond to " +
                      atom_name(w, neighbour) + " (" +
                      fixed3(std::sqrt(dot(d, d)) * angstrom_per_bohr) + " Angstrom) best";
        } else {
            reason += "the lightest is taken: it has no neighbour to tell them apart by";
        }
        reasons.push_back(reason);
        add_told(w, read_as(w, k, best));
    }
    return spoken_list(reasons);
}

CoreSizes core_sizes(int z) {
    // The first atomic number of each valence core and the core's electrons.
    constexpr int starts[][2] = {{3, 2},   {11, 10}, {19, 18}, {30, 28}, {37, 36},   {48, 46},
                                 {55, 54}, {72, 68}, {80, 78}, {87, 86}, {104, 100}, {112, 110}};
    CoreSizes c;
    for (const auto& s : starts)
        if (z >= s[0]) c.valence = s[1];
    // The shells of principal quantum number up to n - 2, filled: 1s; up to 2p; up to 3d;
    // up to 4f (up to 4d before the lanthanides have filled it); up to 5d.
    constexpr int small_by_period[] = {0, 2, 10, 10, 28, 60, 78};
    c.small = z <= 18 ? c.valence : small_by_period[period(z) - 1];
    if (z >= 55 && z <= 71) c.small = 46;
    return c;
}

ValenceOnlyReading read_valence_only(const Wavefunction& w, double missing) {
    ValenceOnlyReading r;
    // Atoms whose core the file does not already account for (an ECP's charge, a ghost).
    for (std::size_t k = 0; k < w.nuclei.size(); ++k) {
        const Nucleus& n = w.nuclei[k];
        if (n.atomic_number < 3 || n.charge != n.atomic_number) continue;
        if (hollow_at_nucleus(density_at(w, n.position), n.atomic_number)) r.atoms.push_back(k);
    }
    // One core size per element: each element with two sizes to choose from is a bit of a
    // mask (1: the small core). Sixteen such elements at most are tried one by one; past that,
    // only all valence cores and all small ones.
    std::map<int, int> count;  // atoms of each element among r.atoms
    for (std::size_t k : r.atoms) {
        const CoreSizes c = core_sizes(w.nuclei[k].atomic_number);
        r.valence_total += c.valence;
        r.small_total += c.small;
        ++count[w.nuclei[k].atomic_number];
    }
    if (r.atoms.empty()) return r;
    std::vector<int> choosing;  // elements with two sizes
    for (const auto& [z, n] : count)
        if (core_sizes(z).small != core_sizes(z).valence) choosing.push_back(z);
    const std::size_t k = choosing.size();
    std::vector<unsigned long> masks;
    if (k <= 16) {
        for (unsigned long m = 0; m < (1ul << k); ++m) masks.push_back(m);
    } else {
        masks = {0ul, ~0ul};
    }
    const auto core_of = [&](unsigned long mask, int z) {
        const auto at = std::find(choosing.begin(), choosing.end(), z);
        const bool small =
            at != choosing.end() && (mask >> static_cast<std::size_t>(at - choosing.begin())) & 1u;
        return small ? core_sizes(z).small : core_sizes(z).valence;
    };
    std::optional<unsigned long> best;
    int best_small_atoms = 0;
    for (unsigned long m : masks) {
        int total = 0, small_atoms = 0;
        for (const auto& [z, n] : count) {
            total += n * core_of(m, z);
            if (core_of(m, z) != core_sizes(z).valence) small_atoms += n;
        }
        if (std::abs(total - missing) <= electron_tolerance &&
            (!best || small_atoms < best_small_atoms)) {
            best = m;
            best_small_atoms = small_atoms;
        }
    }
    if (!best) return r;
    for (std::size_t a : r.atoms) r.cores.push_back(core_of(*best, w.nuclei[a].atomic_number));
    return r;
}

std::string atom_list(const Wavefunction& w, const std::vector<std::size_t>& atoms) {
    const auto name = [&](std::size_t k) { return atom_label(w.nuclei[k], k); };
    std::string out;
    std::size_t runs = 0, i = 0;
    for (; i < atoms.size() && runs < 8; ++runs) {
        std::size_t j = i;  // the run: atoms[i..j], consecutive numbers, one element
        while (j + 1 < atoms.size() && atoms[j + 1] == atoms[j] + 1 &&
               w.nuclei[atoms[j + 1]].symbol == w.nuclei[atoms[i]].symbol)
            ++j;
        if (!out.empty()) out += ", ";
        if (j >= i + 2) {
            out += name(atoms[i]) + "-" + name(atoms[j]);
        } else {
            out += name(atoms[i]);
            if (j > i) out += ", " + name(atoms[j]);
        }
        i = j + 1;
    }
    if (i < atoms.size()) out += " and " + std::to_string(atoms.size() - i) + " more";
    return out;
}

void add_core_densities(Wavefunction& w) {
    if (!w.edf_primitives.empty()) {
        // The file's own extra density carries the cores: its atoms are whole.
        for (Nucleus& nucleus : w.nuclei)
            if (nucleus.charge > 0.0 && nucleus.charge < nucleus.atomic_number)
                nucleus.charge = nucleus.atomic_number;
        return;
    }
    std::map<int, std::vector<std::size_t>> added;  // atoms by the core electrons added
    std::vector<int> order;                         // core sizes as first met
    for (std::size_t k = 0; k < w.nuclei.size(); ++k) {
        Nucleus& nucleus = w.nuclei[k];
        const int z = nucleus.atomic_number;
        const int core = static_cast<int>(std::lround(z - nucleus.charge));
        if (z <= 0 || nucleus.charge <= 0.0 || core <= 0) continue;
        // Fill the groups; an electron is screened by 0.35 for each other one in its group
        // (0.30 in 1s), and below it by 0.85 per electron of the shell under an s,p group and
        // 1.00 for everything deeper (1.00 for everything below a d or f group).
        int left = core;
        for (int g = 0; g < group_count && left > 0; ++g) {
            const int count = std::min(left, groups[g].capacity);
            double screening = (count - 1) * (groups[g].n == 1 ? 0.30 : 0.35);
            for (int h = 0; h < g; ++h) {
                const int below = groups[h].capacity;
                const bool next_shell_down = groups[g].sp && groups[h].n == groups[g].n - 1;
                screening += below * (next_shell_down ? 0.85 : 1.00);
            }
            const double n_star = effective_n(groups[g].n);
            const double zeta = (z - screening) / n_star;
            if (zeta > 0.0)
                add_shell(w, static_cast<int>(k), count, 3.0 * zeta / (2.0 * n_star + 1.0));
            left -= count;
        }
        nucleus.charge = z;
        if (added[core].empty()) order.push_back(core);
        added[core].push_back(k);
    }
    std::string text;
    for (int core : order) {
        const std::vector<std::size_t>& atoms = added[core];
        text += (text.empty() ? "" : "; ") + atom_list(w, atoms) + " (" + std::to_string(core) +
                (atoms.size() == 1 ? " electrons)" : " electrons each)");
    }
    w.cores_added = text;
}

}  // namespace wfn
