// Formatted checkpoint reader (.fchk, .fch) as Gaussian 03 to 16, Q-Chem and Psi4 write it:
// atoms with their nuclear charges (ECP cores and ghost atoms), contracted shells s to h,
// Cartesian or pure, the alpha and beta orbitals, and the density matrices "Total NAME
// Density", of which a correlated one is turned into natural orbitals. Not read: point
// charges, the ECP parameters themselves (the density of an ECP atom is valence-only).
//
// Conventions (Gaussian's, which the other writers follow):
//  - a field line is a 40-character label, the type letter I, R, C or L in column 44, then
//    a value or "N=" and a count; an array's values follow in free blank-separated form (I:
//    6 a line, R: 5, C: 5 words of 12 characters, L: 72 letters).
//  - shell types: 0 s, 1 p, -1 sp (s then x y z, the p part's coefficients in "P(S=P)
//    Contraction coefficients"), 2 to 5 Cartesian d to h, -2 to -5 pure d to h.
//  - Cartesian order: d xx yy zz xy xz yz; f xxx yyy zzz xyy xxy xxz xzz yzz yyz xyz; g and h
//    with the power of x rising slowest and z first (zzzz yzzz yyzz ... xxxy xxxx), as in
//    Gaussian's AIM files. Pure order m = 0, +1, -1, +2, -2, ... (real solid harmonics).
//  - contraction coefficients multiply normalised primitives; each contracted function is
//    normalised. Cartesian d to h components: Gaussian normalises each on its own (xy as well
//    as xx), and Psi4 1.3's writer rescales its own functions (all with the norm of x^l) to
//    that; the norm of x^l for all components is the other candidate. Psi4 1.3 writes
//    Cartesian g in Molden's order (xxxx yyyy zzzz xxxy ...). The orbitals decide: of these
//    few candidates, the first under which the occupied orbital that leans most on the
//    components in question comes out normalised is taken; the self-check of every orbital
//    follows in read_wavefunction.
//  - densities: by default the most correlated one: CC, then CI, MP3, MP2, SCF (the SCF one
//    from the orbitals where the file has them and they reproduce its "Total SCF Density"
//    within the printed digits; else from that matrix). Other "Total NAME Density" fields (CI
//    Rho(1), ...) only when asked for by name. A correlated density equal to the SCF one is
//    the SCF density; a CC density of a job whose method (job line) is MP2 is named as both.
//  - coordinates in bohr; MO arrays hold "Number of independent functions" orbitals of
//    "Number of basis functions" coefficients each; density matrices are the lower triangle,
//    row by row.
//  - a restricted open shell (alpha orbitals alone, more alpha than beta electrons): the
//    first n_beta orbitals doubly occupied, the next n_alpha - n_beta singly; Gaussian 03
//    stores such a file's alpha density as its "Total SCF Density".
//  - a periodic calculation ("Number of translation vectors" above 0, "Translation vectors")
//    is refused: its orbitals are those of a cell of a lattice, not of a molecule.
//
// The reader is a row of steps (read_fchk at the end): nuclei, shells, the counts and the
// electrons, the choice of density, the SCF orbitals and their check against the stored SCF
// density, the convention (the candidates of writer_conventions.hpp, tried as
// check/conventions.hpp tries every reader's), and the density's orbitals.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "wavefunction/check/conventions.hpp"
#include "wavefunction/check/printed_rounding.hpp"
#include "wavefunction/check/self_check.hpp"
#include "wavefunction/density/core_density.hpp"
#include "wavefunction/density/density_matrix.hpp"
#include "wavefunction/density/natural_orbitals.hpp"
#include "wavefunction/formats/fchk_fields.hpp"
#include "wavefunction/formats/read.hpp"
#include "wavefunction/formats/reading.hpp"
#include "wavefunction/formats/text_cursor.hpp"
#include "wavefunction/formats/writer_conventions.hpp"
#include "wavefunction/model/orbital_set.hpp"

namespace wfn::fchk {

namespace {

// --- shells ---

struct FchkShell {
    int atom = 0;  // 0-based
    int l = 0;
    bool pure = false;
    std::size_t first_function = 0;
    std::vector<double> exponents{};
    std::vector<double> radial{};  // contraction * N(a, l), times the contraction's own norm

    std::size_t function_count() const {
        return pure ? static_cast<std::size_t>(2 * l + 1) : cartesian_count(l);
    }
};

struct FchkBasis {
    std::vector<FchkShell> shells;
    std::vector<std::vector<Powers>> orders;  // Gaussian's, per l
    std::size_t functions = 0;
    std::size_t primitives = 0;        // Cartesian primitives of the model
    std::size_t primitive_shells = 0;  // exponents over all shells
    bool cartesian_beyond_p = false;
    bool cartesian_g = false;

    // The Cartesian components of a shell, in the order its functions refer to them.
    const std::vector<Powers>& components(const FchkShell& s, Convention c) const {
        if (!s.pure && s.l == 4 && c.molden_g_order) return cartesian_order(4);
        return orders[static_cast<std::size_t>(s.l)];
    }

    // Rows: the shell's functions; columns: its components().
    Transform transform(const FchkShell& s, Convention c) const {
        const auto& order = components(s, c);
        if (s.pure) return spherical_transform(s.l, order);
        return cartesian_transform(order, c.each_component);
    }
};

FchkBasis read_basis(const FchkFile& f, std::size_t atoms) {
    const std::string& name = f.name();
    const Field* types_field = f.find("Shell types");
    if (types_field == nullptr) f.missing("Shell types");
    const std::vector<long long> types = f.integers("Shell types");
    const std::size_t n = types.size();
    if (n == 0) fail_at(name, types_field->line, "at least one shell");
    const std::vector<long long> counts = f.integers("Number of primitives per shell", n);
    const std::vector<long long> map = f.integers("Shell to atom map", n);
    std::size_t total = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (types[k] < -5 || types[k] > 5)
            fail_at(name, types_field->line,
                    "shell types from -5 (pure h) to 5 (Cartesian h), found " +
                        std::to_string(types[k]) + " for shell " + std::to_string(k + 1));
        // A count beyond the exponents the file holds is caught below, before any use.
        if (counts[k] < 1 || counts[k] > 1'000'000)
            fail_at(name, f.find("Number of primitives per shell")->line,
                    "a positive number of primitives for shell " + std::to_string(k + 1));
        if (map[k] < 1 || map[k] > static_cast<long long>(atoms))
            fail_at(name, f.find("Shell to atom map")->line,
                    "atom numbers from 1 to " + std::to_string(atoms) + " for shell " +
                        std::to_string(k + 1) + ", found " + std::to_string(map[k]));
        total += static_cast<std::size_t>(counts[k]);
    }
    const std::vector<double> exponents = f.reals("Primitive exponents", total);
    const std::vector<double> coefficients = f.reals("Contraction coefficients", total);
    const bool any_sp = std::find(types.begin(), types.end(), -1) != types.end();
    const std::vector<double> p_coefficients =
        any_sp ? f.reals("P(S=P) Contraction coefficients", total) : std::vector<double>{};

    FchkBasis b;
    for (int l = 0; l <= max_power; ++l) b.orders.push_back(gaussian_order(l));
    std::size_t at = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const auto m = static_cast<std::size_t>(counts[k]);
        const auto make = [&](int l, bool pure, const std::vector<double>& contraction) {
            FchkShell s;
            s.atom = static_cast<int>(map[k] - 1);
            s.l = l;
            s.pure = pure;
            s.first_function = b.functions;
            s.exponents.assign(exponents.begin() + static_cast<std::ptrdiff_t>(at),
                               exponents.begin() + static_cast<std::ptrdiff_t>(at + m));
            for (std::size_t i = 0; i < m; ++i)
                if (!(s.exponents[i] > 0.0))
                    fail_at(name, f.find("Primitive exponents")->line,
                            "positive exponents, found " + std::to_string(s.exponents[i]) +
                                " in shell " + std::to_string(k + 1));
            const double self =
                contraction_self_overlap(&contraction[at], s.exponents.data(), m, l);
            if (!(self > 0.0) || !std::isfinite(self))
                fail_at(name, f.find("Contraction coefficients")->line,
                        "contraction coefficients that can be normalised (shell " +
                            std::to_string(k + 1) + ")");
            for (std::size_t i = 0; i < m; ++i)
                s.radial.push_back(contraction[at + i] * axial_norm(s.exponents[i], l) /
                                   std::sqrt(self));
            b.functions += s.function_count();
            b.primitives += m * cartesian_count(l);
            b.primitive_shells += m;
            if (!pure && l >= 2) b.cartesian_beyond_p = true;
            if (!pure && l == 4) b.cartesian_g = true;
            b.shells.push_back(std::move(s));
        };
        if (types[k] == -1) {
            make(0, false, coefficients);
            make(1, false, p_coefficients);
        } else {
            make(static_cast<int>(std::abs(types[k])), types[k] < -1, coefficients);
        }
        at += m;
    }
    return b;
}

// --- the basis under a convention ---

// The shells under one convention.
Basis basis_under(const FchkBasis& b, Convention c) {
    Basis out;
    for (const FchkShell& s : b.shells)
        out.add_shell(s.atom, s.l, s.pure, s.exponents, s.radial, b.transform(s, c),
                      b.components(s, c));
    return out;
}

// --- the overlap matrix, for the natural orbitals of a density matrix ---

// Pairs of primitive shells the overlap matrix may take: some 10^8, a second's work. Real
// bases have a few thousand primitive shells; a file with more is refused rather than read for
// minutes.
constexpr std::size_t max_primitive_shells = 14'000;

// Overlap matrix of the basis functions under one convention (functions x functions).
std::vector<double> basis_overlap(const FchkBasis& b, const std::vector<Nucleus>& nuclei,
                                  Convention norm) {
    std::vector<Vec3> at;
    for (const Nucleus& n : nuclei) at.push_back(n.position);
    return wfn::basis_overlap(basis_under(b, norm), at);
}

// --- densities to choose from ---

// The kind of a density by the NAME of its field "Total NAME Density", in any letter case.
DensityKind kind_named(const std::string& name) {
    const std::string k = lower(name);
    if (k == "cc") return DensityKind::cc;
    if (k == "ci") return DensityKind::ci;
    if (k == "mp3") return DensityKind::mp3;
    if (k == "mp2") return DensityKind::mp2;
    if (k == "scf") return DensityKind::scf;
    return DensityKind::other;
}

// The default order: the most correlated density the file holds.
int correlation_rank(DensityKind kind) {
    switch (kind) {
        case DensityKind::cc:
            return 5;
        case DensityKind::ci:
            return 4;
        case DensityKind::mp3:
            return 3;
        case DensityKind::mp2:
            return 2;
        case DensityKind::scf:
            return 1;
        case DensityKind::other:
            break;
    }
    return 0;  // others (CI Rho(1), ...) only when asked for by name
}

// --- the steps of the reader ---

// What one reading gathers on its way: the notes of the "Read as" line, the density used and
// what is to be known of it, and the density matrices as printed, each read once.
struct Reading {
    const FchkFile& f;
    const std::string& name;
    std::vector<std::string> notes;
    DensityRead density;
    std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> stored;
    // The natural orbitals of the spin density matrix that goes with the density's matrix
    // ("Spin MP2 Density" beside "Total MP2 Density"), where the density is read as a matrix.
    std::optional<OrbitalSet> spin;

    // A stored density matrix (lower triangle, row by row) and the half units of its printed
    // numbers.
    const std::pair<std::vector<double>, std::vector<double>>& printed(const std::string& label,
                                                                       std::size_t functions) {
        auto it = stored.find(label);
        if (it == stored.end()) {
            std::vector<double> units;
            std::vector<double> p = f.reals(label, functions * (functions + 1) / 2, &units);
            it = stored.emplace(label, std::make_pair(std::move(p), std::move(units))).first;
        }
        return it->second;
    }
};

const std::string scf_label = "Total SCF Density";

// Nuclei: atomic numbers, coordinates, the charges of ECP and ghost atoms.
void read_nuclei(Reading& r, Wavefunction& w) {
    const FchkFile& f = r.f;
    const std::string& name = r.name;
    const std::vector<long long> z = f.integers("Atomic numbers");
    const std::size_t atoms = z.size();
    if (atoms == 0) fail_at(name, f.find("Atomic numbers")->line, "at least one atom");
    if (const auto stated = f.integer("Number of atoms");
        stated && *stated != static_cast<long long>(atoms))
        fail_at(name, f.find("Number of atoms")->line,
                "as many atoms as 'Atomic numbers' lists (" + std::to_string(atoms) + ")");
    const std::vector<double> xyz = f.reals("Current cartesian coordinates", 3 * atoms);
    std::vector<double> charges(z.begin(), z.end());
    if (f.find("Nuclear charges") != nullptr) charges = f.reals("Nuclear charges", atoms);
    std::vector<std::string> ecp, ghosts;
    for (std::size_t i = 0; i < atoms; ++i) {
        if (z[i] < 0 || z[i] > 118)
            fail_at(name, f.find("Atomic numbers")->line,
                    "atomic numbers from 0 to 118, found " + std::to_string(z[i]));
        if (!(charges[i] >= 0.0 && charges[i] <= static_cast<double>(z[i])))
            fail_at(
                name, f.find("Nuclear charges")->line,
                "nuclear charges from 0 to the atomic number (atom " + std::to_string(i + 1) + ")");
        Nucleus n;
        n.symbol = element_symbol(static_cast<int>(z[i]));
        n.charge = charges[i];
        // A ghost atom (basis functions but no nucleus) keeps its place, so that atoms are
        // numbered as in the file, with no charge and no atomic number.
        n.atomic_number = charges[i] == 0.0 ? 0 : static_cast<int>(z[i]);
        n.position = {xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]};
        if (charges[i] == 0.0)
            ghosts.push_back(atom_label(n, i));
        else if (charges[i] < static_cast<double>(z[i]))
            ecp.push_back(atom_label(n, i));
        w.nuclei.push_back(std::move(n));
    }
    if (!ecp.empty())
        r.notes.push_back("ECP on " + join(ecp, " ") + ": the density there is valence-only");
    if (!ghosts.empty()) r.notes.push_back("ghost atoms (no nucleus): " + join(ghosts, " "));
}

// The shells. A checkpoint of a job without them (a force-field optimisation, say) holds
// atoms and energies but nothing a density is made of.
FchkBasis read_shells(const Reading& r, std::size_t atoms) {
    const FchkFile& f = r.f;
    if (f.find("Shell types") == nullptr && f.find("Primitive exponents") == nullptr &&
        f.find("Alpha MO coefficients") == nullptr && f.densities().empty())
        throw FormatError(r.name +
                          ": holds the atoms but no basis set, and so no orbitals and no density "
                          "matrix (the checkpoint of a job without a wavefunction, as a "
                          "force-field optimisation writes it): there is no electron density to "
                          "read");
    return read_basis(f, atoms);
}

// The counts the arrays are read by, and the electrons.
struct Sizes {
    std::size_t functions = 0;  // basis functions: coefficients per orbital
    std::size_t orbitals = 0;   // independent functions: orbitals per MO array
    long long alpha = 0, beta = 0;
    // Dense values the orbitals of the model may take (value_budget, reading.hpp).
    std::size_t budget = 0;
};

Sizes read_sizes(const Reading& r, const FchkBasis& b, std::size_t text_size, Wavefunction& w) {
    const FchkFile& f = r.f;
    const std::string& name = r.name;
    const long long nbasis = f.need_integer("Number of basis functions");
    if (nbasis != static_cast<long long>(b.functions))
        fail_at(name, f.find("Number of basis functions")->line,
                "as many basis functions as the shells hold (" + std::to_string(b.functions) +
                    "), found " + std::to_string(nbasis));
    const std::string independent_label = f.find("Number of independent functions") != nullptr
                                              ? "Number of independent functions"
                                              : "Number of independant functions";  // G03
    const long long nindep = f.integer(independent_label).value_or(nbasis);
    if (nindep < 1 || nindep > nbasis)
        fail_at(name, f.find(independent_label)->line,
                "from 1 to " + std::to_string(nbasis) + " independent functions");
    Sizes s;
    s.functions = static_cast<std::size_t>(nbasis);
    s.orbitals = static_cast<std::size_t>(nindep);
    s.alpha = f.need_integer("Number of alpha electrons");
    s.beta = f.need_integer("Number of beta electrons");
    if (s.alpha < 0 || s.beta < 0 || s.alpha + s.beta == 0 || s.alpha > nindep || s.beta > nindep)
        fail_at(name, f.find("Number of alpha electrons")->line,
                "from 0 to " + std::to_string(nindep) +
                    " alpha and beta electrons each, and at least one electron");
    if (const auto total = f.integer("Number of electrons"); total && *total != s.alpha + s.beta)
        fail_at(name, f.find("Number of electrons")->line,
                "as many electrons as alpha and beta together (" +
                    std::to_string(s.alpha + s.beta) + ")");
    if (const auto charge = f.integer("Charge")) w.net_charge = static_cast<double>(*charge);
    s.budget = value_budget(text_size);
    return s;
}

// Which density: the SCF orbitals, or the natural orbitals of a stored density matrix.
struct DensityChoice {
    bool have_mos = false;  // the file has SCF orbitals (for the density or the conventions)
    bool use_mos = false;   // they are the density
    // The stored matrix otherwise: its field, its NAME as the file spells it, and its kind.
    std::string label, name;
    DensityKind kind = DensityKind::scf;
};

DensityChoice choose_density(const Reading& r, const ReadOptions& options) {
    const FchkFile& f = r.f;
    DensityChoice d;
    std::vector<std::string> held;
    d.have_mos = f.find("Alpha MO coefficients") != nullptr;
    if (d.have_mos) held.push_back("scf");
    const std::string wanted = lower(trim(options.density));
    int best = 0;
    for (const auto& [label, name] : f.densities()) {
        const DensityKind kind = kind_named(name);
        if (kind != DensityKind::scf || !d.have_mos) held.push_back(lower(name));
        if (wanted.empty() ? correlation_rank(kind) > best : lower(name) == wanted) {
            best = correlation_rank(kind);
            d.label = label;
            d.name = name;
            d.kind = kind;
        }
    }
    d.use_mos = d.have_mos &&
                (wanted.empty() ? best <= correlation_rank(DensityKind::scf) : wanted == "scf");
    if (!d.use_mos && d.label.empty()) {
        if (held.empty())
            throw FormatError(r.name +
                              ": holds a basis set but no orbitals and no density matrix: there "
                              "is no electron density to read");
        throw FormatError(r.name + ": holds no " + options.density + " density; it holds " +
                          join(held, ", "));
    }
    return d;
}

// The occupied SCF orbitals and the half units of their coefficients as printed: used for
// the density, or only to tell the conventions apart.
struct PrintedOrbitals {
    OrbitalSet set;
    std::vector<double> half_units;  // of set.coefficients
};

PrintedOrbitals read_scf_orbitals(Reading& r, const Sizes& n, const FchkBasis& b) {
    const FchkFile& f = r.f;
    PrintedOrbitals out;
    const bool unrestricted = f.find("Beta MO coefficients") != nullptr;
    if (!unrestricted && n.alpha < n.beta)
        fail_at(r.name, f.find("Number of beta electrons")->line,
                "no more beta than alpha electrons in a restricted file");
    const std::size_t occupied =
        static_cast<std::size_t>(n.alpha) + (unrestricted ? static_cast<std::size_t>(n.beta) : 0);
    if (occupied > n.budget / std::max<std::size_t>(b.primitives, 1))
        throw FormatError(r.name + ": expected orbitals that fit the file (" +
                          std::to_string(occupied) + " occupied orbitals of " +
                          std::to_string(b.primitives) + " primitives)");
    const std::size_t functions = n.functions;
    const auto take = [&](const std::string& label, long long count, double occupation, Spin spin) {
        // The occupied orbitals come first.
        std::vector<double> units;
        const std::vector<double> c = f.reals(label, n.orbitals * functions, &units,
                                              static_cast<std::size_t>(count) * functions);
        for (long long i = 0; i < count; ++i) {
            const auto at = static_cast<std::ptrdiff_t>(static_cast<std::size_t>(i) * functions);
            const auto end = at + static_cast<std::ptrdiff_t>(functions);
            out.set.coefficients.insert(out.set.coefficients.end(), c.begin() + at,
                                        c.begin() + end);
            out.half_units.insert(out.half_units.end(), units.begin() + at, units.begin() + end);
            // The functions are normalised (or, with the norm of x^l for every Cartesian
            // component, smaller): a norm of 1 bounds them.
            CoefficientRounding rounding;
            for (auto u = units.begin() + at; u != units.begin() + end; ++u)
                rounding.add_unit(2.0 * *u, 1.0);
            out.set.rounding.push_back(rounding.share(functions, FileDecimals{}));
            // Restricted open shell: the first beta orbitals doubly occupied.
            out.set.occupations.push_back(spin == Spin::both && i >= n.beta ? 1.0 : occupation);
            out.set.spins.push_back(spin);
        }
    };
    if (unrestricted) {
        take("Alpha MO coefficients", n.alpha, 1.0, Spin::alpha);
        take("Beta MO coefficients", n.beta, 1.0, Spin::beta);
        r.notes.push_back("unrestricted");
    } else {
        take("Alpha MO coefficients", n.alpha, 2.0, Spin::both);
        r.notes.push_back(n.alpha == n.beta ? "restricted" : "restricted open shell");
    }
    return out;
}

// The orbitals must reproduce the density matrix the file stores for them, within the
// printed digits: Psi4 1.3's DF-MP2 gradients write orbitals that are not the SCF ones
// (orthonormal, the right electrons, and a density of non-nuclear maxima) beside the SCF
// density matrix. Where they do not, the matrix is the density and the orbitals go unused,
// also to tell the conventions apart. Returns whether they fit.
bool check_against_stored_density(Reading& r, PrintedOrbitals& scf, DensityChoice& d,
                                  const Sizes& n) {
    if (!d.have_mos) return false;
    if (r.f.find(scf_label) == nullptr) return true;
    const auto& [p, units] = r.printed(scf_label, n.functions);
    const MatrixAgreement a = compare_orbitals(scf.set.coefficients, scf.half_units,
                                               scf.set.occupations, n.functions, p, units);
    if (a.same) return true;
    // Gaussian 03 stores the alpha density of a restricted open shell as its "Total SCF
    // Density" (CH3 at ROHF/STO-3G: 5 electrons there, 9 in its orbitals). Where the matrix is
    // that, the orbitals are the density: the first n_beta doubly occupied, the others singly.
    if (r.f.find("Beta MO coefficients") == nullptr && n.alpha != n.beta) {
        const std::vector<double> alpha(scf.set.occupations.size(), 1.0);
        if (compare_orbitals(scf.set.coefficients, scf.half_units, alpha, n.functions, p, units)
                .same) {
            r.notes.push_back("'" + scf_label +
                              "' not used: it holds the alpha density alone, as Gaussian 03 "
                              "writes it for a restricted open shell");
            return true;
        }
    }
    const std::string mismatch = "max |P_orbitals - P_file| = " + number_text(a.largest) + ")";
    r.notes.push_back("orbitals not used: they do not reproduce '" + scf_label + "' (" + mismatch);
    if (d.use_mos) {
        d.use_mos = false;
        d.label = scf_label;
        d.name = "SCF";
        d.kind = DensityKind::scf;
        r.density.orbitals_mismatch = a.largest;
    }
    scf = PrintedOrbitals{};
    return false;
}

// The occupied orbital that leans most on the components where the conventions differ
// (xy, xxy, ..., and every g component when the g order is in question); none when no
// orbital has any weight there.
std::vector<Orbital> telling_orbital(const OrbitalSet& set, const FchkBasis& b,
                                     std::size_t functions) {
    OrbitalSet telling;
    double most = 0.0;
    for (std::size_t i = 0; i < set.occupations.size(); ++i) {
        double weight = 0.0;
        for (const FchkShell& s : b.shells) {
            if (s.pure || s.l < 2) continue;
            const auto& order = b.components(s, Convention{});
            for (std::size_t k = 0; k < order.size(); ++k)
                if (std::max({order[k][0], order[k][1], order[k][2]}) < s.l || s.l == 4) {
                    const double c = set.coefficients[i * functions + s.first_function + k];
                    weight += c * c;
                }
        }
        if (weight > most) {
            most = weight;
            telling.coefficients.assign(
                set.coefficients.begin() + static_cast<std::ptrdiff_t>(i * functions),
                set.coefficients.begin() + static_cast<std::ptrdiff_t>((i + 1) * functions));
            telling.occupations = {1.0};
            telling.spins = {Spin::both};
        }
    }
    return orbitals_of(telling, functions);
}

// The Cartesian convention, told by the SCF orbitals where they fit (the norm of the one that
// tells the candidates apart), else by the electrons of the chosen density matrix, tr(PS).
// The candidates are the table's (writer_conventions.hpp), in the order of likelihood.
// `overlap` keeps the overlap matrix under the choice when it was built.
Convention choose_convention(Reading& r, const FchkBasis& b, const OrbitalSet& set,
                             bool orbitals_fit, const DensityChoice& d, const Sizes& n,
                             const Wavefunction& w, std::optional<std::vector<double>>& overlap) {
    const bool psi4 = r.f.title() == "Generated by Psi4";
    std::vector<Convention> candidates = conventions_to_try(psi4, b.cartesian_g);
    Convention norm = candidates.front();
    if (!b.cartesian_beyond_p) return norm;
    if (orbitals_fit) {
        // The one orbital's norm under each candidate: the first that is 1 to full
        // precision, else the one nearest 1 (the self-check of all the orbitals follows).
        // Without such an orbital the choice changes nothing.
        const std::vector<Orbital> one = telling_orbital(set, b, n.functions);
        if (one.empty()) candidates.resize(1);
        const ConventionChoice choice = try_conventions(
            candidates.size(), [&](std::size_t k) { return basis_under(b, candidates[k]); },
            centres(w), one, one.empty() ? std::vector<std::size_t>{} : std::vector<std::size_t>{0},
            false);
        double best_error = HUGE_VAL;
        for (const ConventionTrial& t : choice.trials)
            if (t.result.error < best_error) {
                best_error = t.result.error;
                norm = candidates[t.candidate];
            }
        if (choice.chosen) norm = candidates[*choice.chosen];
    } else if (b.primitive_shells <= max_primitive_shells) {
        double best_error = HUGE_VAL;
        for (const Convention& c : candidates) {
            const std::vector<double>& p = r.printed(d.label, n.functions).first;
            std::vector<double> S = basis_overlap(b, w.nuclei, c);
            double electrons = 0.0;
            std::size_t k = 0;
            for (std::size_t i = 0; i < n.functions; ++i)
                for (std::size_t j = 0; j <= i; ++j, ++k)
                    electrons += (i == j ? 1.0 : 2.0) * p[k] * S[j * n.functions + i];
            const double error = std::abs(electrons - static_cast<double>(n.alpha + n.beta));
            if (error < best_error) {
                best_error = error;
                norm = c;
                overlap = std::move(S);
            }
            if (error <= orthonormality_tolerance) break;
        }
    }
    r.notes.push_back(describe(norm, b.cartesian_g));
    return norm;
}

// The density's orbitals: the SCF ones, or the natural orbitals of the chosen density matrix;
// a "correlated" density that is the SCF one (Psi4 1.3's conventional MP2 gradients store the
// SCF density as "Total CC Density") is the SCF density, whatever its label.
OrbitalSet density_orbitals(Reading& r, PrintedOrbitals& scf, bool orbitals_fit,
                            const DensityChoice& d, const Sizes& n, const FchkBasis& b,
                            Convention norm, std::optional<std::vector<double>>& overlap,
                            const Wavefunction& w) {
    const FchkFile& f = r.f;
    if (d.use_mos) return std::move(scf.set);
    r.density.kind = d.kind;
    r.density.name = d.name;
    if (d.kind != DensityKind::scf && (orbitals_fit || f.find(scf_label) != nullptr)) {
        const auto& [p, units] = r.printed(d.label, n.functions);
        MatrixAgreement same;
        if (f.find(scf_label) != nullptr) {
            const auto& [q, q_units] = r.printed(scf_label, n.functions);
            same = compare_printed(p, units, q, q_units);
        } else {
            same = compare_orbitals(scf.set.coefficients, scf.half_units, scf.set.occupations,
                                    n.functions, p, units);
        }
        if (same.same) {
            r.density.kind = DensityKind::scf;
            r.density.name = "SCF";
            r.density.stored_as = d.label;
        }
    }
    const std::vector<double>& p = r.printed(d.label, n.functions).first;
    if (b.primitive_shells > max_primitive_shells)
        throw FormatError(r.name + ": expected at most " + std::to_string(max_primitive_shells) +
                          " primitive shells for the natural orbitals of a density matrix, "
                          "found " +
                          std::to_string(b.primitive_shells));
    if (!overlap) overlap = basis_overlap(b, w.nuclei, norm);
    OrbitalSet set = natural_orbitals(p, *overlap);
    if (set.occupations.size() > n.budget / std::max<std::size_t>(b.primitives, 1))
        throw FormatError(r.name + ": expected a density matrix that fits the file");
    r.notes.push_back("natural orbitals of the " + d.name + " density");
    // Natural orbitals hold both spins; the spin density, where the file stores its matrix, is
    // read as natural orbitals of its own, with occupations of either sign.
    if (const std::string total = "Total "; d.label.rfind(total, 0) == 0) {
        const std::string spin_label = "Spin " + d.label.substr(total.size());
        const Field* field = f.find(spin_label);
        const std::size_t size = n.functions * (n.functions + 1) / 2;
        // A matrix of another size is no spin density of these functions (a file edited
        // without it): the density is read all the same, without a spin density.
        if (field != nullptr && (field->type != 'R' || !field->array || field->count != size))
            r.notes.push_back("'" + spin_label + "' not used: " + std::to_string(field->count) +
                              " values, not the " + std::to_string(size) + " of the density's");
        else if (field != nullptr) {
            r.spin = natural_orbitals(r.printed(spin_label, n.functions).first, *overlap);
            if (r.spin->occupations.size() > n.budget / std::max<std::size_t>(b.primitives, 1))
                throw FormatError(r.name + ": expected a density matrix that fits the file");
        }
    }
    return set;
}

// A periodic calculation (Gaussian's PBC: translation vectors of a lattice, and orbitals that
// are crystal orbitals of its cell) is no molecule's wavefunction: refused before anything of
// it is read.
void refuse_periodic(const Reading& r) {
    const FchkFile& f = r.f;
    long long vectors = f.integer("Number of translation vectors").value_or(0);
    if (vectors == 0 && f.find("Translation vectors") != nullptr)
        vectors = static_cast<long long>(f.reals("Translation vectors").size() / 3);
    if (vectors <= 0) return;
    throw FormatError(r.name + ": a periodic calculation (" + std::to_string(vectors) +
                      " translation vector" + (vectors == 1 ? "" : "s") +
                      "), which this program does not treat: it reads the wavefunctions of "
                      "molecules");
}

}  // namespace

}  // namespace wfn::fchk

namespace wfn {

namespace fchk {

// A scalar real field's value; unset where it is absent, an array or no number.
std::optional<double> scalar_real(const FchkFile& f, const std::string& label) {
    const Field* field = f.find(label);
    if (field == nullptr || field->type != 'R' || field->array) return std::nullopt;
    return parse_real(trim(field->value));
}

// The energy of the density read: the SCF one's where that is used, else the method's total;
// the virial ratio as the file gives it.
void read_energy(const FchkFile& f, Wavefunction& w) {
    if (w.density.kind == DensityKind::scf) w.energy = scalar_real(f, "SCF Energy");
    if (!w.energy) w.energy = scalar_real(f, "Total Energy");
    w.virial_ratio = scalar_real(f, "Virial Ratio");
}

}  // namespace fchk

Wavefunction read_fchk(std::string_view text, const std::string& name, const ReadOptions& options) {
    using namespace fchk;
    const FchkFile f(text, name);
    Reading r{f, name, {}, {}, {}, {}};
    Wavefunction w;
    w.title = f.title();
    r.notes.push_back(f.title() == "Generated by Psi4" ? "formatted checkpoint written by Psi4"
                      : f.find("Pure Switching") != nullptr
                          ? "formatted checkpoint written by Q-Chem"
                          : "formatted checkpoint");
    refuse_periodic(r);
    read_nuclei(r, w);
    const FchkBasis b = read_shells(r, w.nuclei.size());
    const Sizes n = read_sizes(r, b, text.size(), w);
    DensityChoice d = choose_density(r, options);
    PrintedOrbitals scf = d.have_mos ? read_scf_orbitals(r, n, b) : PrintedOrbitals{};
    const bool orbitals_fit = check_against_stored_density(r, scf, d, n);
    std::optional<std::vector<double>> overlap;
    const Convention norm = choose_convention(r, b, scf.set, orbitals_fit, d, n, w, overlap);
    const OrbitalSet set = density_orbitals(r, scf, orbitals_fit, d, n, b, norm, overlap, w);
    // The label as the file has it; but a "CC" density of an MP2 job is named as both.
    const std::string method = f.method();
    if (d.kind == DensityKind::cc && !d.use_mos && contains(lower(method), "mp2"))
        r.density.job_method = method;
    w.density = r.density;
    read_energy(f, w);
    w.basis = basis_under(b, norm);
    w.orbitals = orbitals_of(set, n.functions);
    if (r.spin) w.spin_orbitals = orbitals_of(*r.spin, n.functions);
    // Atoms whose atomic number is written as their ECP's charge (Psi4 1.3).
    if (const std::string told = tell_ecp_elements_by_neighbours(w, name); !told.empty())
        r.notes.push_back(told);
    w.conventions = join(r.notes, "; ");
    check_model(w, name);
    return w;
}

}  // namespace wfn
