// atoms.csv, atoms.txt and the summary's line of --all --atoms, composed as text with the line
// ends asked for.
#include "bondpath/report/atoms_files.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <utility>

#include "bondpath/report/text_lines.hpp"
#include "wavefunction/density/orbital_sums.hpp"

namespace bondpath {

namespace {

// Turns integrated basins and a loaded molecule into table text in two stages. atoms_table first
// gathers what the sums are compared with (electron count, molecular charge, E, T, spin), and the
// caller may then append extra columns. The writers only read that table and derive names, charges
// and energies through basin_name, basin_charge and basin_energy, so the CSV, the text and the
// summary line agree. Columns after the fixed ones are named by more_columns, and the row loops
// must add their values in that same order. Unknown numbers travel as NaN or an empty optional
// until they are printed.
template <typename... Args>
std::string format(const char* f, Args... args) {
    // Longer text is cut at 511 characters, so strings of open length, such as the input's name or
    // the core description, are joined with + instead of passed through here.
    char buf[512];
    std::snprintf(buf, sizeof buf, f, args...);
    return buf;
}

// The integral of x^i exp(-a x^2) over the line.
double gaussian_moment(int i, double a) {
    // Odd powers cancel between the two sides of the origin.
    if (i % 2 != 0) return 0.0;
    double v = std::sqrt(std::numbers::pi / a);
    // Each step of two in the power multiplies by k / (2a). With i = 4 and a = 1 the factors are
    // 1/2 and 3/2, giving 0.75 sqrt(pi); with i = 0 the loop does not run. The exponent must be
    // positive.
    for (int k = 1; k < i; k += 2) v *= k / (2.0 * a);
    return v;
}

// The electrons of the extra density (the model cores): each primitive integrated.
double extra_electrons(const wfn::Wavefunction& w) {
    double n = 0.0;
    // Primitives and coefficients are paired by index, so the loop stops at the shorter list.
    for (std::size_t k = 0; k < w.edf_primitives.size() && k < w.edf_coefficients.size(); ++k) {
        const wfn::Primitive& p = w.edf_primitives[k];
        // A Cartesian Gaussian factorises into x, y and z, so its integral over space is the
        // product of three line integrals. One odd power makes the whole term zero.
        n += w.edf_coefficients[k] * gaussian_moment(p.powers[0], p.exponent) *
             gaussian_moment(p.powers[1], p.exponent) * gaussian_moment(p.powers[2], p.exponent);
    }
    return n;
}

// Follows the flag of the integrated basins, not the file's orbitals: it decides whether the spin
// column and the spin sum appear, while spin_electrons is set separately in atoms_table.
bool open_shell(const AtomsTable& t) { return t.basins.spin; }

// The columns after atoms_csv_header's, by name.
std::vector<std::string> more_columns(const AtomsTable& t) {
    std::vector<std::string> names;
    if (open_shell(t)) names.push_back("spin_population");
    for (const AtomColumn& c : t.extra) names.push_back(c.name);
    return names;
}

// A column shorter than the basin list yields NaN for the rows it lacks, which atoms.csv shows as
// an empty field.
double extra_value(const AtomColumn& c, std::size_t row) {
    return row < c.values.size() ? c.values[row] : std::numeric_limits<double>::quiet_NaN();
}

// The basins of the largest and second largest |L(Omega)|; no_index where there are fewer.
std::pair<std::size_t, std::size_t> largest_lagrangians(const Basins& basins) {
    std::size_t first = no_index, second = no_index;
    for (std::size_t i = 0; i < basins.basins.size(); ++i) {
        const double l = std::abs(basins.basins[i].lagrangian);
        if (first == no_index || l > std::abs(basins.basins[first].lagrangian)) {
            // The old leader moves down to second place before it is replaced. For |L| of 1, 3, 2
            // the pair goes (0, none), (1, 0), (1, 2). Comparisons are strict, so of equal values
            // the earlier basin ranks higher.
            second = first;
            first = i;
        } else if (second == no_index || l > std::abs(basins.basins[second].lagrangian)) {
            second = i;
        }
    }
    return {first, second};
}

// Totals over the basins, shared by atoms_text and atoms_summary_line so that both report the same
// numbers.
struct Sums {
    double population = 0.0, charge = 0.0, k = 0.0, g = 0.0, lagrangian = 0.0, energy = 0.0,
           spin = 0.0;
    // True only when there is at least one basin and each has an energy; the energy total means
    // nothing otherwise.
    bool energies = false;
};

Sums sums_of(const AtomsTable& t) {
    Sums s;
    s.energies = !t.basins.basins.empty();
    for (const BasinIntegrals& b : t.basins.basins) {
        s.population += b.population;
        s.charge += basin_charge(t, b);
        s.k += b.k_kinetic;
        s.g += b.g_kinetic;
        s.lagrangian += b.lagrangian;
        s.spin += b.spin_population;
        // One basin without an energy clears the flag for good, so a partial sum is not compared
        // with the molecule's E.
        const std::optional<double> e = basin_energy(t, b);
        if (e)
            s.energy += *e;
        else
            s.energies = false;
    }
    return s;
}

// A CSV field: the number in %.10e, as bonds.csv writes its densities; empty for NaN.
void add_field(std::string& row, double v) {
    row += ',';
    if (!std::isnan(v)) row += format("%.10e", v);
}

}  // namespace

// Expects w with its cores already added, since charges and electron counts are taken as they
// stand. The result keeps references to basins, mol and graph, so none of them may be a temporary.
AtomsTable atoms_table(const Basins& basins, const Molecule& mol, const MolecularGraph& graph,
                       const wfn::Wavefunction& w, std::optional<double> kinetic) {
    // Aggregate initialisation follows the order of the fields in AtomsTable: a field added or
    // moved there must be added or moved here.
    AtomsTable t{basins, mol, graph, {}, 0.0, 0.0, w.energy, kinetic, {}, {}, {}};
    if (!w.cores_added.empty())
        t.cores = "the model cores added at " + w.cores_added;
    else if (!w.edf_primitives.empty())
        t.cores = "the file's own core density";
    double z = 0.0;
    for (const wfn::Nucleus& n : w.nuclei) {
        t.nuclear_charges.push_back(n.charge);
        z += n.charge;
    }
    for (const wfn::Orbital& o : w.orbitals) t.electrons += o.occupation;
    // Has to come before the molecular charge, which is derived from the complete count when the
    // file states none.
    t.electrons += extra_electrons(w);
    // Without a stated charge, rounding removes the small error of the occupations and core
    // integrals: Z = 10 with 9.0003 electrons leaves 0.9997, taken as +1.
    t.molecular_charge = w.net_charge ? *w.net_charge : std::round(z - t.electrons);
    if (const wfn::SpinOfFile spin = wfn::spin_of(w); spin.open_shell())
        t.spin_electrons = spin.alpha - spin.beta;
    return t;
}

// Index checks come first, so a basin whose atom is no_index never reads mol.atoms.
std::string basin_name(const AtomsTable& t, const BasinIntegrals& b) {
    if (b.atom != no_index && b.atom < t.mol.atoms.size()) return t.mol.atoms[b.atom].label;
    std::size_t k = 0;
    // Counts the maxima without an atom up to and including this one, so numbering starts at 1. If
    // maxima 1 and 3 of four have no atom, the basin of maximum 3 is NNA2.
    for (std::size_t i = 0; i <= b.maximum && i < t.graph.maxima.size(); ++i)
        if (t.graph.maxima[i].atom == no_index) ++k;
    return "NNA" + std::to_string(k);
}

double basin_charge(const AtomsTable& t, const BasinIntegrals& b) {
    // Z falls back to 0 for a basin without a nucleus. An atom with Z = 8 and N = 9.2 gets -1.2; a
    // non-nuclear basin with N = 0.4 gets -0.4.
    const double z =
        b.atom != no_index && b.atom < t.nuclear_charges.size() ? t.nuclear_charges[b.atom] : 0.0;
    return z - b.population;
}

std::optional<double> basin_energy(const AtomsTable& t, const BasinIntegrals& b) {
    // Written as !(T > 0) so that a NaN kinetic energy is refused along with zero and negative
    // ones before the division. The tests look at the table alone, so either all basins have an
    // energy or none has.
    if (!t.energy || !t.kinetic || !t.cores.empty() || !(*t.kinetic > 0.0)) return std::nullopt;
    // Scaling K by E/T makes the basin energies add up to E when the K values add up to T. With E
    // = -76.5, T = 76 and K = 38 the share is -38.25.
    return b.k_kinetic * *t.energy / *t.kinetic;
}

// Composes every row from the same helpers as atoms_text, at higher precision and with the dipole
// reduced to its length.
std::string atoms_csv(const AtomsTable& t, bool crlf) {
    TextLines out(crlf);
    std::string header(atoms_csv_header);
    for (const std::string& name : more_columns(t)) {
        header += ',';
        header += name;
    }
    out.line(header);
    for (std::size_t i = 0; i < t.basins.basins.size(); ++i) {
        const BasinIntegrals& b = t.basins.basins[i];
        const std::optional<double> e = basin_energy(t, b);
        std::string row = basin_name(t, b);
        // The order must match the names in atoms_csv_header after "atom". A missing energy is
        // passed as NaN so that add_field still writes its comma and later columns keep their
        // place.
        for (const double v : {b.population, basin_charge(t, b), b.lagrangian, b.k_kinetic,
                               b.g_kinetic, e ? *e : std::numeric_limits<double>::quiet_NaN(),
                               b.volume_001, b.volume_002, norm(b.first_moment)})
            add_field(row, v);
        if (open_shell(t)) add_field(row, b.spin_population);
        for (const AtomColumn& c : t.extra) add_field(row, extra_value(c, i));
        out.line(row);
    }
    return out.str();
}

std::string atoms_text(const AtomsTable& t, const std::string& input, bool crlf) {
    TextLines out(crlf);
    out.line("Atomic basins of " + input);
    out.line(
        "Atomic units: N and q in e, L, K, G and E in hartree, volumes (inside the 0.001 and "
        "0.002 e/bohr^3 envelopes) in bohr^3, M in e bohr.");
    out.line(
        "q = Z - N; L = -1/4 of the integral of the Laplacian (0 for an exact basin); "
        "K - G = L; E = K E/T; M = -integral of (r - R) rho.");
    out.line("");
    // The widths here mirror those of the row format below; change both together or the headings
    // drift from their numbers.
    std::string head = format("%-8s %14s %14s %12s %16s %16s %16s %11s %11s %11s %10s %10s %10s",
                              "Atom", "N(Omega)", "q(Omega)", "L(Omega)", "K(Omega)", "G(Omega)",
                              "E(Omega)", "V(0.001)", "V(0.002)", "|M(Omega)|", "Mx", "My", "Mz");
    for (const std::string& name : more_columns(t)) head += format(" %18s", name.c_str());
    out.line(head);
    for (std::size_t i = 0; i < t.basins.basins.size(); ++i) {
        const BasinIntegrals& b = t.basins.basins[i];
        const std::optional<double> e = basin_energy(t, b);
        // Formatted apart from the row because it is either a number or a dash, both padded to 16
        // characters to keep the columns aligned.
        const std::string energy = e ? format("%16.8f", *e) : format("%16s", "-");
        std::string row = format(
            "%-8s %14.8f %14.8f %12.4e %16.8f %16.8f %s %11.4f %11.4f %11.6f %10.6f %10.6f %10.6f",
            basin_name(t, b).c_str(), b.population, basin_charge(t, b), b.lagrangian, b.k_kinetic,
            b.g_kinetic, energy.c_str(), b.volume_001, b.volume_002, norm(b.first_moment),
            b.first_moment[0], b.first_moment[1], b.first_moment[2]);
        if (open_shell(t)) row += format(" %18.8f", b.spin_population);
        for (const AtomColumn& c : t.extra) row += format(" %18.8f", extra_value(c, i));
        out.line(row);
    }
    out.line("");
    // Each sum is printed beside the molecule's own value, so the differences show how well the
    // basins cover the density.
    const Sums s = sums_of(t);
    out.line(format("Sum of N(Omega)   %16.8f   electrons %16.8f   difference %11.3e", s.population,
                    t.electrons, s.population - t.electrons));
    out.line(format("Sum of q(Omega)   %16.8f   charge    %16.8f   difference %11.3e", s.charge,
                    t.molecular_charge, s.charge - t.molecular_charge));
    if (t.kinetic)
        out.line(
            format("Sum of K(Omega)   %16.8f   T         %16.8f   difference %11.3e "
                   "(%.2e of T)",
                   s.k, *t.kinetic, s.k - *t.kinetic, (s.k - *t.kinetic) / *t.kinetic));
    else
        out.line(format("Sum of K(Omega)   %16.8f   (T not known)", s.k));
    // The flag is set only if basin_energy returned a value, which requires t.energy, so the
    // dereference below is valid.
    if (s.energies)
        out.line(format("Sum of E(Omega)   %16.8f   E         %16.8f   difference %11.3e", s.energy,
                        *t.energy, s.energy - *t.energy));
    out.line(format("Sum of L(Omega)   %16.4e", s.lagrangian));
    if (open_shell(t)) {
        std::string line = format("Sum of spin        %16.8f", s.spin);
        // The reference value exists only if atoms_table found the file open-shell; otherwise the
        // sum stands alone.
        if (t.spin_electrons)
            line += format("   N_a - N_b %16.8f   difference %11.3e", *t.spin_electrons,
                           s.spin - *t.spin_electrons);
        out.line(line);
    }
    const auto [first, second] = largest_lagrangians(t.basins);
    if (first != no_index) {
        std::string line =
            format("Largest |L(Omega)| %.3e (%s)", std::abs(t.basins.basins[first].lagrangian),
                   basin_name(t, t.basins.basins[first]).c_str());
        // With a single basin there is no runner-up and the line ends after the first.
        if (second != no_index)
            line += format(", second %.3e (%s)", std::abs(t.basins.basins[second].lagrangian),
                           basin_name(t, t.basins.basins[second]).c_str());
        out.line(line);
    }
    std::vector<std::string> notes;
    // At most one reason for missing energies is given. Cores are tested first because they rule
    // the energies out even where E and T are both known.
    if (!t.cores.empty())
        notes.push_back("N counts the core electrons of " + t.cores +
                        "; the atomic energies are left out, since the file's E and the "
                        "orbitals' T are of the valence electrons alone.");
    else if (!t.energy)
        notes.push_back("The file states no total energy: no atomic energies.");
    else if (!t.kinetic)
        notes.push_back("No kinetic energy from the orbitals: no atomic energies.");
    // Basin notes follow in table order, and one basin can contribute both.
    for (const BasinIntegrals& b : t.basins.basins) {
        if (b.rays_at_limit > 0)
            notes.push_back(
                format("%s reaches past the integration limit on %zu of its %zu "
                       "rays: its integrals miss what lies beyond.",
                       basin_name(t, b).c_str(), b.rays_at_limit, b.rays));
        if (b.undecided > 0)
            notes.push_back(
                format("%s: %zu points whose gradient path reached no known "
                       "maximum, counted with their neighbour inward.",
                       basin_name(t, b).c_str(), b.undecided));
    }
    if (!notes.empty()) out.line("");
    for (const std::string& note : notes) out.line(note);
    return out.str();
}

std::string atoms_summary_line(const AtomsTable& t) {
    const Sums s = sums_of(t);
    const std::size_t n = t.basins.basins.size();
    std::string line = format("atoms: %zu %s, sum N %.5f (%.5g electrons)", n,
                              n == 1 ? "basin" : "basins", s.population, t.electrons);
    if (!t.cores.empty()) line += ", core electrons counted";
    const std::size_t first = largest_lagrangians(t.basins).first;
    if (first != no_index)
        line += format(", largest |L| %.1e (%s)", std::abs(t.basins.basins[first].lagrangian),
                       basin_name(t, t.basins.basins[first]).c_str());
    std::size_t past = 0;
    // Counts basins with at least one ray at the limit, not the rays themselves.
    for (const BasinIntegrals& b : t.basins.basins) past += b.rays_at_limit > 0 ? 1 : 0;
    if (past > 0) line += format(", %zu past the integration limit", past);
    return line;
}

std::vector<double> atom_charges(const AtomsTable& t) {
    // Starts as NaN so that an atom without a basin stays distinct from one with zero charge.
    // Non-nuclear basins are skipped below, having no atom to colour.
    std::vector<double> q(t.mol.atoms.size(), std::numeric_limits<double>::quiet_NaN());
    for (const BasinIntegrals& b : t.basins.basins)
        if (b.atom != no_index && b.atom < q.size()) q[b.atom] = basin_charge(t, b);
    return q;
}

}  // namespace bondpath
