// Molden reader: [Atoms] (AU or Angs), [GTO] contracted shells s, p, d, f, g, h and sp, the
// [5D]/[5D7F]/[5D10F]/[7F]/[9G] flags (and their Cartesian counterparts [6D]/[10F]/[15G]),
// [MO] orbitals with possibly sparse coefficient lists and Alpha/Beta spin labels, and the core
// charges of [Pseudo], [Core] and [Nval]; the atoms' symbols, against their atomic numbers
// (Psi4 and NWChem write an ECP's charge there: core_density.hpp). Every [GTO] shell becomes a
// shell of the basis, its functions under the writer's convention. Not read: Slater [STO]
// bases, geometry/frequency sections.
//
// Conventions (Molden's own definition of the format):
//  - function order: Cartesian d xx yy zz xy xz yz; f xxx yyy zzz xyy xxy xxz xzz yzz yyz xyz;
//    g xxxx yyyy zzzz xxxy xxxz xyyy yyyz xzzz yzzz xxyy xxzz yyzz xxyz xyyz xyzz; h (beyond
//    the format's definition) in the pattern of g: the pure powers, then the 4+1, 3+2, 3+1+1
//    and 2+2+1 splits, each in the order of g. Spherical m = 0, +1, -1, +2, -2, ... (+m the
//    cosine-like, -m the sine-like real solid harmonic), for h as for g.
//  - contraction coefficients multiply normalised primitives and each contracted function is
//    renormalised; a spherical function is N(a, l) S_lm(x, y, z) exp(-a r^2), S_lm the real
//    solid harmonic scaled so that it has the norm of x^l (Helgaker, Jorgensen, Olsen,
//    "Molecular Electronic-Structure Theory", eq. 6.4.48) and N(a, l) the norm of x^l exp(-a r^2).
//  - writers depart from this in known ways (writer_conventions.hpp): primitive norms inside the
//    contraction coefficients, other scalings of Cartesian components, ORCA's signs. The
//    writer is recognised, and its conventions are tried in a fixed order: the first under
//    which the occupied orbitals are orthonormal (overlaps in the contracted basis, in closed
//    form) is taken. None: a FormatError naming each convention tried and by how much it
//    misses.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "text/text.hpp"
#include "text/units.hpp"
#include "wavefunction/check/conventions.hpp"
#include "wavefunction/check/printed_rounding.hpp"
#include "wavefunction/check/self_check.hpp"
#include "wavefunction/density/core_density.hpp"
#include "wavefunction/formats/read.hpp"
#include "wavefunction/formats/reading.hpp"
#include "wavefunction/formats/text_cursor.hpp"
#include "wavefunction/formats/writer_conventions.hpp"

namespace wfn::molden {

namespace {

constexpr double bohr_per_angstrom = 1.0 / text::units::file_angstrom_per_bohr;  // CODATA 2018

// Real solid harmonics S_lm in Molden's m order (0, +1, -1, ..., +l, -l) over Molden's
// Cartesian order.
Transform molden_spherical_transform(int l) {
    return wfn::spherical_transform(l, cartesian_order(l));
}

struct GtoShell {
    int atom = 0;  // 1-based, as the file gives it
    int l = 0;
    bool spherical = false;
    std::size_t first_function = 0;  // 0-based index of its first basis function
    std::vector<double> exponents{};
    std::vector<double> contraction{};  // as read
    // Coefficients r of unnormalised primitives such that x^l sum_i r_i exp(-a_i r^2) has unit
    // norm: [0] when the contraction multiplies normalised primitives, [1] when the primitive
    // norms are already in it (empty when that reading cannot be normalised).
    std::array<std::vector<double>, 2> radial{};
    std::size_t line = 0;  // of the shell label, for messages

    std::size_t function_count() const {
        return spherical ? static_cast<std::size_t>(2 * l + 1) : cartesian_count(l);
    }
};

struct ParsedOrbital {
    double occupation = 0.0;
    bool beta = false;
    std::vector<double> coefficients{};  // one per basis function
    CoefficientRounding rounding{};      // of its printed coefficients (normalised functions)
};

struct Flags {
    bool spherical[max_power + 1] = {false, false, false, false, false, false};
};

std::string section_name(std::string_view trimmed) {
    const std::size_t close = trimmed.find(']');
    if (trimmed.empty() || trimmed[0] != '[' || close == std::string_view::npos) return "";
    return lower(trim(trimmed.substr(1, close - 1)));
}

// The flags of the whole file, wherever they stand and however many share a line ("[5D]
// [9G]", "[5D][7F]"), applied in the order they appear. h shells follow g unless [11H] or
// [21H] says otherwise: the writers of pure h shells (Psi4, ORCA) flag only [9G].
// Each flag section, the shell it sets spherical (true) or Cartesian (false), and for the
// [5D...] forms the f shells as well.
struct ShellFlag {
    std::string_view section;
    int l;
    bool spherical;
    bool also_f = false;
    bool f_spherical = false;
};
constexpr ShellFlag shell_flags[] = {
    {"5d", 2, true, true, true},
    {"5d7f", 2, true, true, true},
    {"5d10f", 2, true, true, false},
    {"7f", 3, true},
    {"6d", 2, false},
    {"10f", 3, false},
    {"9g", 4, true},
    {"15g", 4, false},
    {"11h", 5, true},
    {"21h", 5, false},
};

Flags scan_flags(std::string_view text) {
    Flags f;
    bool h_flagged = false;
    TextCursor in(text, "");
    while (const auto line = in.next()) {
        std::string_view rest = trim(*line);
        if (rest.empty() || rest[0] != '[') continue;
        for (int group = 0; group < 16 && !rest.empty() && rest[0] == '['; ++group) {
            const std::size_t close = rest.find(']');
            if (close == std::string_view::npos) break;
            const std::string s = section_name(rest.substr(0, close + 1));
            rest = trim(rest.substr(close + 1));
            for (const ShellFlag& flag : shell_flags) {
                if (s != flag.section) continue;
                f.spherical[flag.l] = flag.spherical;
                if (flag.also_f) f.spherical[3] = flag.f_spherical;
                if (flag.l == 5) h_flagged = true;
                break;
            }
        }
    }
    if (!h_flagged) f.spherical[5] = f.spherical[4];
    return f;
}

// The element an atom line's symbol names: its leading letters ("C", "Cl", "CL7"), 0 for a
// label that names none ("X", "Bq", "Gh").
int named_element(std::string_view symbol) {
    std::size_t letters = 0;
    while (letters < symbol.size() && letters < 3 &&
           ((symbol[letters] >= 'A' && symbol[letters] <= 'Z') ||
            (symbol[letters] >= 'a' && symbol[letters] <= 'z')))
        ++letters;
    return atomic_number(std::string(symbol.substr(0, letters)));
}

// Also fills `numbers`: the atom number of each line, which [GTO] and [Pseudo] refer to, and
// `named`: the element each line's symbol names.
void read_atoms(TextCursor& in, std::string_view header, std::vector<Nucleus>& nuclei,
                std::map<int, std::size_t>& numbers, std::vector<int>& named) {
    std::string unit = lower(trim(header.substr(header.find(']') + 1)));
    unit.erase(std::remove(unit.begin(), unit.end(), '('), unit.end());
    unit.erase(std::remove(unit.begin(), unit.end(), ')'), unit.end());
    unit = std::string(trim(unit));
    double scale = 0.0;
    if (unit == "au" || unit == "bohr")
        scale = 1.0;
    else if (unit == "angs" || unit == "angstrom" || unit == "angstroms")
        scale = bohr_per_angstrom;
    else
        in.fail("'[Atoms] AU' or '[Atoms] Angs'");
    const std::string what = "an atom line 'symbol number Z x y z'";
    while (const auto line = in.next_in_section()) {
        const auto tokens = split_tokens(*line);
        if (tokens.empty()) continue;
        if (tokens.size() < 6) in.fail(what);
        const auto number = parse_int(tokens[1]);
        const auto z = parse_int(tokens[2]);
        Vec3 position{};
        for (std::size_t k = 0; k < 3; ++k) {
            const auto v = parse_real(tokens[3 + k]);
            if (!v) in.fail(what + " with finite coordinates");
            position[k] = *v * scale;
        }
        if (!number || !z) in.fail(what);
        if (*z < 0 || *z > 118) in.fail("an atomic number from 0 to 118");
        if (!numbers.emplace(*number, nuclei.size()).second)
            in.fail("an atom number not given before (" + std::to_string(*number) + " is)");
        Nucleus n;
        n.atomic_number = *z;
        n.symbol = *z > 0 ? element_symbol(*z) : std::string(tokens[0].substr(0, 16));
        n.charge = *z;  // less the core electrons of [Pseudo], [Core] or [Nval], if any
        n.position = position;
        nuclei.push_back(std::move(n));
        named.push_back(named_element(tokens[0]));
    }
    if (nuclei.empty()) in.fail(what);
}

void read_gto(TextCursor& in, const Flags& flags, std::vector<GtoShell>& shells) {
    int atom = 0;  // 0: no atom line yet (or a blank line ended the last one)
    std::size_t functions = 0;
    const std::string shell_what = "a shell line 's|p|d|f|g|h|sp nprim scale'";
    while (const auto line = in.next_in_section()) {
        const auto tokens = split_tokens(*line);
        if (tokens.empty()) {
            atom = 0;
            continue;
        }
        // An atom line is "index" or "index 0"; anything else that starts with a number is a
        // primitive line past the count of its shell.
        const auto index = parse_int(tokens[0]);
        if (index && (tokens.size() == 1 || (tokens.size() == 2 && parse_int(tokens[1])))) {
            if (*index < 1) in.fail("an atom number of [Atoms] (1, 2, ...)");
            atom = *index;
            continue;
        }
        if (parse_real(tokens[0])) in.fail(shell_what + " or an atom line 'atom_number 0'");
        if (atom == 0) in.fail("an atom line 'atom_number 0' before the shells");
        const std::string label = lower(tokens[0]);
        // A one-letter shell type: its place in "spdfgh" is its l.
        constexpr std::string_view shell_letters = "spdfgh";
        const std::size_t letter =
            label.size() == 1 ? shell_letters.find(label[0]) : std::string_view::npos;
        const int l = letter == std::string_view::npos ? -1 : static_cast<int>(letter);
        const bool sp = label == "sp";
        if (l < 0 && !sp)
            in.fail(shell_what + " (a shell type s, p, d, f, g, h or sp, found '" +
                    std::string(tokens[0].substr(0, 16)) + "')");
        const auto nprim = tokens.size() >= 2 ? parse_int(tokens[1]) : std::nullopt;
        if (!nprim || *nprim < 1) in.fail(shell_what + " with a positive primitive count");
        GtoShell main{.atom = atom,
                      .l = sp ? 0 : l,
                      .spherical = l >= 2 && flags.spherical[l],
                      .first_function = functions,
                      .line = in.line_number()};
        GtoShell p_part{.atom = atom, .l = 1, .spherical = false, .line = in.line_number()};
        // The primitive lines follow; each is checked before it is stored, so a large count
        // allocates nothing the file does not back.
        for (int k = 0; k < *nprim; ++k) {
            const std::string what =
                "primitive " + std::to_string(k + 1) + " of " + std::to_string(*nprim) +
                (sp ? " ('exponent s-coefficient p-coefficient')" : " ('exponent coefficient')");
            const std::string_view pline = in.need(what);
            const auto pt = split_tokens(pline);
            if (pt.size() != (sp ? 3u : 2u)) in.fail(what);
            std::array<double, 3> v{};
            for (std::size_t i = 0; i < pt.size(); ++i) {
                const auto x = parse_real(pt[i]);
                if (!x) in.fail(what + " with finite numbers");
                v[i] = *x;
            }
            if (!(v[0] > 0.0)) in.fail(what + " with a positive exponent");
            main.exponents.push_back(v[0]);
            main.contraction.push_back(v[1]);
            if (sp) {
                p_part.exponents.push_back(v[0]);
                p_part.contraction.push_back(v[2]);
            }
        }
        functions += main.function_count();
        shells.push_back(std::move(main));
        if (sp) {  // s then x, y, z
            p_part.first_function = functions;
            functions += 3;
            shells.push_back(std::move(p_part));
        }
    }
}

std::size_t function_total(const std::vector<GtoShell>& shells) {
    return shells.empty() ? 0 : shells.back().first_function + shells.back().function_count();
}

// The [MO] section: "Key= value" lines open an orbital (a key seen twice in one orbital, or
// any key after its coefficients, starts the next) and "index coefficient" lines fill it.
class MoReader {
  public:
    MoReader(TextCursor& in, std::size_t functions, std::size_t budget,
             std::vector<ParsedOrbital>& orbitals, FileDecimals& precision)
        : in_(in),
          functions_(functions),
          budget_(budget),
          orbitals_(orbitals),
          precision_(precision),
          what_("a coefficient line 'index coefficient' with an index from 1 to " +
                std::to_string(functions)) {}

    void read() {
        while (const auto line = in_.next_in_section()) {
            const std::string_view t = trim(*line);
            if (t.empty()) continue;
            const std::size_t eq = t.find('=');
            if (eq != std::string_view::npos)
                key_line(lower(trim(t.substr(0, eq))), trim(t.substr(eq + 1)));
            else
                coefficient_line(t);
        }
        finish();
    }

  private:
    void finish() {
        if (!open_) return;
        if (!have_occ_)
            in_.fail("'Occup= number' in orbital " + std::to_string(orbitals_.size() + 1));
        orbitals_.push_back(std::move(current_));
        current_ = ParsedOrbital{};
        open_ = have_coeffs_ = have_occ_ = false;
        std::fill(std::begin(seen_), std::end(seen_), false);
    }

    void key_line(const std::string& key, std::string_view value) {
        int slot = -1;
        if (key == "sym")
            slot = 0;
        else if (key == "ene")
            slot = 1;
        else if (key == "spin")
            slot = 2;
        else if (key == "occup")
            slot = 3;
        if (slot < 0) return;  // keys of other programs
        if (have_coeffs_ || seen_[slot]) finish();
        if (!open_) {
            // The orbital's storage is reserved here, before its coefficients are read: the
            // budget keeps a run of near-empty orbitals from asking for more memory than the
            // text could ever fill.
            if ((orbitals_.size() + 1) > budget_ / std::max<std::size_t>(functions_, 1))
                in_.fail("an [MO] section whose orbitals fit the file (" +
                         std::to_string(orbitals_.size() + 1) + " orbitals of " +
                         std::to_string(functions_) + " basis functions)");
            current_.coefficients.assign(functions_, 0.0);
            open_ = true;
        }
        seen_[slot] = true;
        if (slot == 2) {
            const std::string spin = lower(value);
            if (spin != "alpha" && spin != "beta") in_.fail("'Spin= Alpha' or 'Spin= Beta'");
            current_.beta = spin == "beta";
        } else if (slot == 3) {
            const auto occ = parse_real(value);
            if (!occ) in_.fail("'Occup= number'");
            if (!(*occ >= -0.01 && *occ <= 2.0 + 1e-6))
                in_.fail("'Occup=' an occupation from 0 to 2");
            current_.occupation = *occ;
            have_occ_ = true;
        }
    }

    void coefficient_line(std::string_view t) {
        if (!open_ || !have_occ_)
            in_.fail("'Occup= number' before the coefficients of orbital " +
                     std::to_string(orbitals_.size() + 1));
        // The two tokens by hand: this line is most of the file.
        std::size_t gap = 0;
        while (gap < t.size() && !text::is_white(t[gap])) ++gap;
        const std::string_view second = trim(t.substr(gap));
        if (second.empty() || std::any_of(second.begin(), second.end(), text::is_white))
            in_.fail(what_);
        const auto index = parse_int(t.substr(0, gap));
        const auto value = parse_real(second);
        if (!index || *index < 1 || static_cast<std::size_t>(*index) > functions_) in_.fail(what_);
        if (!value) in_.fail(what_ + " and a finite coefficient");
        current_.coefficients[static_cast<std::size_t>(*index - 1)] = *value;
        current_.rounding.add(second, 1.0, precision_);
        have_coeffs_ = true;
    }

    TextCursor& in_;
    std::size_t functions_, budget_;
    std::vector<ParsedOrbital>& orbitals_;
    FileDecimals& precision_;
    const std::string what_;
    ParsedOrbital current_;
    bool open_ = false;         // an orbital header or coefficients seen
    bool have_coeffs_ = false;  // coefficients of the current orbital seen
    bool have_occ_ = false;
    bool seen_[4] = {false, false, false, false};  // sym, ene, spin, occup of this orbital
};

// --- the core charges of effective core potentials ---

// [Pseudo] "symbol number charge" (the charge the nucleus keeps), [Core] "number : electrons"
// or "symbol electrons" (the electrons the core removes), [Nval] "symbol electrons" (the
// valence electrons, which the nucleus's charge equals). Applied once [Atoms] is read.
struct CoreLine {
    std::string section;  // "pseudo", "core", "nval"
    std::size_t line;
    std::vector<std::string> tokens;
};

void read_core_section(TextCursor& in, const std::string& section, std::vector<CoreLine>& out) {
    while (const auto line = in.next_in_section()) {
        std::string text(*line);
        std::replace(text.begin(), text.end(), ':', ' ');
        const auto tokens = split_tokens(text);
        if (tokens.empty()) continue;
        CoreLine c{section, in.line_number(), {}};
        for (std::size_t k = 0; k < tokens.size() && k < 4; ++k) c.tokens.emplace_back(tokens[k]);
        out.push_back(std::move(c));
    }
}

// Sets the nuclear charges; returns the notes for the report ("Cu1: 10 core electrons").
std::string apply_core_charges(const std::vector<CoreLine>& lines, const std::string& name,
                               const std::map<int, std::size_t>& numbers,
                               std::vector<Nucleus>& nuclei) {
    for (const CoreLine& c : lines) {
        const bool pseudo = c.section == "pseudo";
        const std::string what =
            pseudo ? "a [Pseudo] line 'symbol atom_number charge'"
                   : (c.section == "core" ? "a [Core] line 'atom_number : core_electrons'"
                                          : "an [Nval] line 'symbol valence_electrons'");
        if (c.tokens.size() != (pseudo ? 3u : 2u)) fail_at(name, c.line, what);
        const auto value = parse_real(c.tokens.back());
        if (!value || *value < 0.0) fail_at(name, c.line, what + " with a number of electrons");
        // The atoms meant: one by its number, or every atom of an element.
        std::vector<std::size_t> atoms;
        const auto number = parse_int(c.tokens[pseudo ? 1 : 0]);
        if (number) {
            const auto it = numbers.find(*number);
            if (it == numbers.end()) fail_at(name, c.line, what + " naming an atom of [Atoms]");
            atoms.push_back(it->second);
        } else {
            const int z = atomic_number(c.tokens[0]);
            for (std::size_t a = 0; a < nuclei.size(); ++a)
                if (z > 0 && nuclei[a].atomic_number == z) atoms.push_back(a);
            if (atoms.empty()) fail_at(name, c.line, what + " naming an element of [Atoms]");
        }
        for (std::size_t a : atoms) {
            Nucleus& n = nuclei[a];
            const double charge = c.section == "core" ? n.atomic_number - *value : *value;
            if (!(charge >= 0.0 && charge <= n.atomic_number))
                fail_at(name, c.line,
                        what + " leaving a charge from 0 to the atomic number " +
                            std::to_string(n.atomic_number));
            n.charge = charge;
        }
    }
    std::string notes;
    for (std::size_t a = 0; a < nuclei.size(); ++a)
        if (nuclei[a].charge != nuclei[a].atomic_number) {
            const double core = nuclei[a].atomic_number - nuclei[a].charge;
            notes += (notes.empty() ? "" : ", ") + atom_label(nuclei[a], a) + " (" +
                     std::to_string(static_cast<long>(std::lround(core))) + " core electrons)";
        }
    return notes.empty() ? notes : "valence-only density at " + notes;
}

// --- the basis under one convention, and the trial that picks the convention ---

// Coefficients of unnormalised primitives giving x^l exp(-a r^2) contractions of unit norm;
// empty when the contraction has no norm (all zero, or overflowing).
std::vector<double> unit_radial(const GtoShell& s, bool norms_in_coefficients) {
    std::vector<double> r(s.exponents.size());
    for (std::size_t i = 0; i < r.size(); ++i)
        r[i] = s.contraction[i] * (norms_in_coefficients ? 1.0 : axial_norm(s.exponents[i], s.l));
    double self = 0.0;  // <x^l chi|x^l chi>
    for (std::size_t i = 0; i < r.size(); ++i)
        for (std::size_t j = 0; j < r.size(); ++j) {
            const double p = s.exponents[i] + s.exponents[j];
            self += r[i] * r[j] * std::pow(std::numbers::pi / p, 1.5) *
                    double_factorial(2 * s.l - 1) / std::pow(2.0 * p, s.l);
        }
    if (!(self > 0.0) || !std::isfinite(self)) return {};
    for (double& v : r) v /= std::sqrt(self);
    for (double v : r)
        if (!std::isfinite(v)) return {};
    return r;
}

// Rows: the shell's functions in file order; columns: its Cartesian components in Molden's
// order; a function is sum_c row[c] x^a y^b z^c times the unit-norm radial part of the shell.
Transform shell_transform(const GtoShell& s, const molden::Convention& c) {
    if (s.spherical) {
        Transform t = molden_spherical_transform(s.l);
        for (std::size_t k = 0; k < t.size(); ++k)
            for (double& v : t[k]) v *= molden::spherical_sign(c, spherical_m(k));
        return t;
    }
    const auto& order = cartesian_order(s.l);
    Transform t = cartesian_transform(order, true);
    for (std::size_t k = 0; k < t.size(); ++k)
        t[k][k] *= molden::cartesian_scale(c.cartesian, order[k]);
    return t;
}

// The shells under one convention.
Basis basis_under(const std::vector<GtoShell>& shells, const molden::Convention& c) {
    Basis b;
    const std::size_t variant = c.primitive_norms_in_coefficients ? 1 : 0;
    for (const GtoShell& s : shells)
        b.add_shell(s.atom, s.l, s.spherical, s.exponents, s.radial[variant], shell_transform(s, c),
                    cartesian_order(s.l));
    return b;
}

// --- the steps of the reader ---

struct Sections {
    std::vector<GtoShell> shells;
    std::vector<ParsedOrbital> orbitals;
    std::map<int, std::size_t> numbers;  // atom number of [Atoms] -> index into w.nuclei
    std::vector<int> named;              // the element each atom's symbol names (0: none)
    std::vector<CoreLine> core_lines;
    FileDecimals precision;
};

// The sections this reader reads, each once, in whatever order the file has them.
Sections read_sections(std::string_view text, const std::string& name, Wavefunction& w) {
    const Flags flags = scan_flags(text);
    TextCursor in(text, name);
    Sections s;
    bool have_atoms = false, have_gto = false, have_mo = false;
    const std::size_t budget = value_budget(text.size());
    while (const auto line = in.next()) {
        const std::string_view t = trim(*line);
        const std::string section = section_name(t);
        if (section.empty()) continue;  // contents of sections that are not read
        const auto once = [&](bool& have) {
            if (have) in.fail("one " + std::string(t.substr(0, t.find(']') + 1)) + " section only");
            have = true;
        };
        if (section == "atoms") {
            once(have_atoms);
            read_atoms(in, t, w.nuclei, s.numbers, s.named);
        } else if (section == "gto") {
            once(have_gto);
            read_gto(in, flags, s.shells);
        } else if (section == "mo") {
            once(have_mo);
            if (!have_gto) in.fail("the [GTO] section before [MO]");
            MoReader(in, function_total(s.shells), budget, s.orbitals, s.precision).read();
        } else if (section == "pseudo" || section == "core" || section == "nval") {
            read_core_section(in, section, s.core_lines);
        } else if (section == "title") {
            if (const auto title = in.next_in_section()) w.title = std::string(trim(*title));
        }
    }
    if (!have_atoms) throw FormatError(name + ": expected an [Atoms] section");
    if (!have_gto || s.shells.empty())
        throw FormatError(name + ": expected a [GTO] section with basis functions");
    if (!have_mo || s.orbitals.empty())
        throw FormatError(name +
                          ": holds no orbitals (no [MO] section, or an empty one): there is no "
                          "electron density to read");
    return s;
}

// What the shells hold that the conventions differ on.
struct ShellKinds {
    bool cartesian_high = false, spherical_high = false, contracted = false;
    bool norms_in_readable = true;  // every shell can be read with the norms in its coefficients
};

// Shells to atoms (by the numbers of [Atoms], in whatever order [GTO] lists them), and their
// radial parts under both readings of the contraction coefficients.
ShellKinds settle_shells(std::vector<GtoShell>& shells, const std::map<int, std::size_t>& numbers,
                         const std::vector<Nucleus>& nuclei, const std::string& name) {
    ShellKinds k;
    for (GtoShell& s : shells) {
        const auto atom = numbers.find(s.atom);
        if (atom == numbers.end())
            fail_at(name, s.line,
                    "a shell of an atom of [Atoms] (1 to " + std::to_string(nuclei.size()) +
                        "), found atom " + std::to_string(s.atom));
        s.atom = static_cast<int>(atom->second);
        s.radial[0] = unit_radial(s, false);
        s.radial[1] = unit_radial(s, true);
        if (s.radial[0].empty())
            fail_at(name, s.line, "a shell whose contraction can be normalised");
        k.cartesian_high = k.cartesian_high || (!s.spherical && s.l >= 2);
        k.spherical_high = k.spherical_high || (s.spherical && s.l >= 3);
        k.contracted = k.contracted || std::count_if(s.contraction.begin(), s.contraction.end(),
                                                     [](double c) { return c != 0.0; }) > 1;
        k.norms_in_readable = k.norms_in_readable && !s.radial[1].empty();
    }
    return k;
}

// The orbitals with the rounding of their coefficients as printed (check/printed_rounding.hpp:
// the functions are normalised). The rounding of the contraction coefficients only reshapes
// functions that are normalised afterwards.
std::vector<Orbital> model_orbitals(std::vector<ParsedOrbital>& parsed, std::size_t functions,
                                    const FileDecimals& precision) {
    bool any_beta = false;
    for (const ParsedOrbital& o : parsed) any_beta = any_beta || o.beta;
    std::vector<Orbital> out;
    out.reserve(parsed.size());
    for (ParsedOrbital& o : parsed) {
        Orbital orbital;
        orbital.occupation = o.occupation;
        orbital.spin = !any_beta ? Spin::both : (o.beta ? Spin::beta : Spin::alpha);
        orbital.rounding = o.rounding.share(functions, precision);
        orbital.coefficients = std::move(o.coefficients);
        out.push_back(std::move(orbital));
    }
    return out;
}

// The writer's conventions that this file can tell apart, in the writer's order: conventions
// that differ only in what the file does not have are one.
std::vector<molden::Convention> conventions_to_try(const molden::Writer& writer,
                                                   const ShellKinds& k) {
    std::vector<molden::Convention> out;
    for (molden::Convention c : writer.conventions) {
        if (!k.cartesian_high) c.cartesian = molden::CartesianScale::own;
        if (!k.spherical_high) c.orca_signs = false;
        if (!k.contracted) c.primitive_norms_in_coefficients = false;
        if (c.primitive_norms_in_coefficients && !k.norms_in_readable) continue;
        if (std::none_of(out.begin(), out.end(), [&](const molden::Convention& t) {
                return t.primitive_norms_in_coefficients == c.primitive_norms_in_coefficients &&
                       t.cartesian == c.cartesian && t.orca_signs == c.orca_signs;
            }))
            out.push_back(c);
    }
    return out;
}

std::string writer_text(const molden::Writer& writer) {
    return writer.name.empty() ? std::string() : writer.name + " (" + writer.mark + ")";
}

// The message of a file whose orbitals fit none of the conventions: each tried, and by how
// much it misses.
std::string no_convention_fits(const std::string& name, const molden::Writer& writer,
                               const std::vector<molden::Convention>& candidates,
                               const ConventionChoice& choice, const ShellKinds& kinds) {
    std::string msg = name +
                      ": the occupied orbitals are not orthonormal under any basis convention "
                      "known for " +
                      (writer.name.empty() ? std::string("Molden files") : writer_text(writer)) +
                      ":";
    // The coefficients' own rounding where the file prints fewer digits than most.
    double rounding = orthonormality_tolerance;
    for (const ConventionTrial& t : choice.trials) {
        msg.append(" ").append(molden::describe(candidates[t.candidate], kinds.cartesian_high));
        msg.append(": <").append(std::to_string(t.result.first)).append("|");
        msg.append(std::to_string(t.result.second)).append("> off by ");
        msg.append(number_text(t.result.error)).append(";");
        rounding = std::max(rounding, t.result.tolerance);
    }
    return msg + " at most " + number_text(rounding) +
           " is rounding, so its density would be wrong";
}

}  // namespace

}  // namespace wfn::molden

namespace wfn {

Wavefunction read_molden(std::string_view text, const std::string& name) {
    using namespace molden;
    const molden::Writer writer = molden::recognise_writer(text);
    Wavefunction w;
    Sections sections = read_sections(text, name, w);
    const std::string core_notes =
        apply_core_charges(sections.core_lines, name, sections.numbers, w.nuclei);
    const ShellKinds kinds = settle_shells(sections.shells, sections.numbers, w.nuclei, name);
    const std::vector<GtoShell>& shells = sections.shells;
    w.orbitals = model_orbitals(sections.orbitals, function_total(shells), sections.precision);

    // The convention: of the writer's list, the first under which the occupied orbitals are
    // orthonormal to full precision; failing that, the one that misses by least against what
    // the printed digits allow, if it is within that.
    const OrbitalsToJudge judged = orbitals_to_judge(w.orbitals);
    const std::vector<molden::Convention> candidates = conventions_to_try(writer, kinds);
    const ConventionChoice choice = try_conventions(
        candidates.size(), [&](std::size_t k) { return basis_under(shells, candidates[k]); },
        centres(w), w.orbitals, judged.which, judged.norms_only);
    if (!judged.which.empty() && !choice.chosen)
        throw FormatError(no_convention_fits(name, writer, candidates, choice, kinds));
    const molden::Convention convention =
        choice.chosen ? candidates[*choice.chosen] : molden::Convention{};
    w.conventions =
        (writer.name.empty() ? std::string("Molden, writer not recognised") : writer_text(writer)) +
        ": " + molden::describe(convention, kinds.cartesian_high);
    if (!writer.name.empty() && choice.chosen && *choice.chosen > 0)
        w.conventions += " (not the writer's usual convention: the orbitals fit this one)";
    if (!core_notes.empty()) w.conventions += "; " + core_notes;
    w.basis = basis_under(shells, convention);
    // The symbols against the atomic numbers, now that the density at the nuclei is known.
    if (const std::string told = tell_ecp_elements_by_symbol(w, sections.named, name);
        !told.empty())
        w.conventions += "; " + told;
    check_model(w, name);
    return w;
}

}  // namespace wfn
