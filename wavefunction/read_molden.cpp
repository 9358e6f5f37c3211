// Molden reader: [Atoms] (AU or Angs), [GTO] contracted shells s, p, d, f, g and sp, the
// [5D]/[5D7F]/[5D10F]/[7F]/[9G] flags (and their Cartesian counterparts [6D]/[10F]/[15G]) and
// [MO] orbitals with possibly sparse coefficient lists. Every basis function is expanded into
// Cartesian primitives with all normalisation folded into the orbital coefficients. Not read:
// Slater [STO] bases, geometry/frequency sections, ECP core sections ([Pseudo], [Core]).
//
// Conventions (Molden's own definition of the format):
//  - function order: Cartesian d xx yy zz xy xz yz; f xxx yyy zzz xyy xxy xxz xzz yzz yyz xyz;
//    g xxxx yyyy zzzz xxxy xxxz xyyy yyyz xzzz yzzz xxyy xxzz yyzz xxyz xyyz xyzz; spherical
//    m = 0, +1, -1, +2, -2, ... (+m the cosine-like, -m the sine-like real solid harmonic).
//  - contraction coefficients multiply normalised primitives and each contracted function is
//    renormalised; a spherical function is N(a, l) S_lm(x, y, z) exp(-a r^2), S_lm the real
//    solid harmonic scaled so that it has the norm of x^l (Helgaker, Jorgensen, Olsen,
//    "Molecular Electronic-Structure Theory", eq. 6.4.48) and N(a, l) the norm of x^l exp(-a r^2).
//  - Cartesian d, f, g functions: writers disagree. Some normalise every component on its own
//    (xy as well as xx), others give all components of a shell the norm factor of x^l, so that
//    xy comes out 1/sqrt(3) short of unit norm. The MO coefficients decide: the convention
//    under which the most telling occupied orbital comes out normalised is taken (overlaps in
//    closed form). NWChem's files ("molden_norm janpa") normalise every component on its own.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "basis.hpp"
#include "read.hpp"
#include "text_cursor.hpp"

namespace wfn {

namespace {

constexpr double bohr_per_angstrom = 1.0 / 0.529177210903;  // CODATA 2018
constexpr double pi = 3.14159265358979323846;

// Cartesian components of a shell in Molden's order.
const std::vector<Powers>& cartesian_order(int l) {
    static const std::vector<Powers> order[5] = {
        {{0, 0, 0}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}},
        {{3, 0, 0},
         {0, 3, 0},
         {0, 0, 3},
         {1, 2, 0},
         {2, 1, 0},
         {2, 0, 1},
         {1, 0, 2},
         {0, 1, 2},
         {0, 2, 1},
         {1, 1, 1}},
        {{4, 0, 0},
         {0, 4, 0},
         {0, 0, 4},
         {3, 1, 0},
         {3, 0, 1},
         {1, 3, 0},
         {0, 3, 1},
         {1, 0, 3},
         {0, 1, 3},
         {2, 2, 0},
         {2, 0, 2},
         {0, 2, 2},
         {2, 1, 1},
         {1, 2, 1},
         {1, 1, 2}},
    };
    return order[l];
}

// Cartesian functions: each component normalised on its own (`own_norm`), or all of them
// carrying the norm factor of x^l.
Transform cartesian_transform(int l, bool own_norm) {
    const auto& order = cartesian_order(l);
    Transform rows(order.size(), std::vector<double>(order.size(), 0.0));
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Powers& p = order[i];
        rows[i][i] = own_norm ? cartesian_component_norm(p) : 1.0;
    }
    return rows;
}

struct Shell {
    int atom = 0;  // 1-based, as the file gives it
    int l = 0;
    bool spherical = false;
    std::size_t first_function = 0;  // 0-based index of its first basis function
    std::vector<double> exponents{};
    std::vector<double> contraction{};  // of normalised primitives, as read
    std::vector<double> radial{};       // contraction * N(a, l), times the shell's own norm
    std::size_t line = 0;               // of the shell label, for messages

    std::size_t function_count() const {
        return spherical ? static_cast<std::size_t>(2 * l + 1) : cartesian_count(l);
    }
};

struct ParsedOrbital {
    double occupation;
    std::vector<double> coefficients;  // one per basis function
};

struct Flags {
    bool spherical[5] = {false, false, false, false, false};
};

[[noreturn]] void fail_at(const std::string& name, std::size_t line, const std::string& what) {
    throw FormatError(name + ":" + std::to_string(line) + ": expected " + what);
}

std::string section_name(std::string_view trimmed) {
    const std::size_t close = trimmed.find(']');
    if (trimmed.empty() || trimmed[0] != '[' || close == std::string_view::npos) return "";
    return lower(trim(trimmed.substr(1, close - 1)));
}

// The flags of the whole file, applied in the order they appear.
Flags scan_flags(std::string_view text) {
    Flags f;
    TextCursor in(text, "");
    while (const auto line = in.next()) {
        const std::string s = section_name(trim(*line));
        if (s == "5d" || s == "5d7f")
            f.spherical[2] = f.spherical[3] = true;
        else if (s == "5d10f")
            f.spherical[2] = true, f.spherical[3] = false;
        else if (s == "7f")
            f.spherical[3] = true;
        else if (s == "6d")
            f.spherical[2] = false;
        else if (s == "10f")
            f.spherical[3] = false;
        else if (s == "9g")
            f.spherical[4] = true;
        else if (s == "15g")
            f.spherical[4] = false;
    }
    return f;
}

bool section_start(std::string_view line) {
    const std::string_view t = trim(line);
    return !t.empty() && t[0] == '[';
}

void read_atoms(TextCursor& in, std::string_view header, std::vector<Nucleus>& nuclei) {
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
    while (const auto line = in.next()) {
        if (section_start(*line)) {
            in.unread();
            break;
        }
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
        Nucleus n;
        n.atomic_number = *z;
        n.symbol = *z > 0 ? element_symbol(*z) : std::string(tokens[0].substr(0, 16));
        n.charge = *z;  // Molden has no nuclear charges; a core removed by an ECP is not seen
        n.position = position;
        nuclei.push_back(std::move(n));
    }
    if (nuclei.empty()) in.fail(what);
}

void read_gto(TextCursor& in, const Flags& flags, std::vector<Shell>& shells) {
    int atom = 0;  // 0: no atom line yet (or a blank line ended the last one)
    std::size_t functions = 0;
    const std::string shell_what = "a shell line 's|p|d|f|g|sp nprim scale'";
    while (const auto line = in.next()) {
        if (section_start(*line)) {
            in.unread();
            break;
        }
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
        int l = -1;
        if (label == "s")
            l = 0;
        else if (label == "p")
            l = 1;
        else if (label == "d")
            l = 2;
        else if (label == "f")
            l = 3;
        else if (label == "g")
            l = 4;
        const bool sp = label == "sp";
        if (l < 0 && !sp)
            in.fail(shell_what + " (a shell type s, p, d, f, g or sp, found '" +
                    std::string(tokens[0].substr(0, 16)) + "')");
        const auto nprim = tokens.size() >= 2 ? parse_int(tokens[1]) : std::nullopt;
        if (!nprim || *nprim < 1) in.fail(shell_what + " with a positive primitive count");
        Shell main{.atom = atom,
                   .l = sp ? 0 : l,
                   .spherical = l >= 2 && flags.spherical[l],
                   .first_function = functions,
                   .line = in.line_number()};
        Shell p_part{.atom = atom, .l = 1, .spherical = false, .line = in.line_number()};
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

std::size_t function_total(const std::vector<Shell>& shells) {
    return shells.empty() ? 0 : shells.back().first_function + shells.back().function_count();
}

void read_mo(TextCursor& in, std::size_t functions, std::size_t budget,
             std::vector<ParsedOrbital>& orbitals) {
    bool open = false;         // an orbital header or coefficients seen
    bool have_coeffs = false;  // coefficients of the current orbital seen
    bool have_occ = false;
    bool seen[4] = {false, false, false, false};  // sym, ene, spin, occup of this orbital
    ParsedOrbital current;
    const auto finish = [&] {
        if (!open) return;
        if (!have_occ) in.fail("'Occup= number' in orbital " + std::to_string(orbitals.size() + 1));
        orbitals.push_back(std::move(current));
        current = ParsedOrbital{};
        open = have_coeffs = have_occ = false;
        std::fill(std::begin(seen), std::end(seen), false);
    };
    while (const auto line = in.next()) {
        if (section_start(*line)) {
            in.unread();
            break;
        }
        const std::string_view t = trim(*line);
        if (t.empty()) continue;
        const std::size_t eq = t.find('=');
        if (eq != std::string_view::npos) {
            const std::string key = lower(trim(t.substr(0, eq)));
            const std::string_view value = trim(t.substr(eq + 1));
            int slot = -1;
            if (key == "sym")
                slot = 0;
            else if (key == "ene")
                slot = 1;
            else if (key == "spin")
                slot = 2;
            else if (key == "occup")
                slot = 3;
            if (slot < 0) continue;  // keys of other programs
            if (have_coeffs || seen[slot]) finish();
            if (!open) {
                // The orbital's storage is reserved here, before its coefficients are read:
                // the budget keeps a run of near-empty orbitals from asking for more memory
                // than the text could ever fill.
                if ((orbitals.size() + 1) > budget / std::max<std::size_t>(functions, 1))
                    in.fail("an [MO] section whose orbitals fit the file (" +
                            std::to_string(orbitals.size() + 1) + " orbitals of " +
                            std::to_string(functions) + " basis functions)");
                current.coefficients.assign(functions, 0.0);
                open = true;
            }
            seen[slot] = true;
            if (slot == 2) {
                const std::string spin = lower(value);
                if (spin != "alpha" && spin != "beta") in.fail("'Spin= Alpha' or 'Spin= Beta'");
            } else if (slot == 3) {
                const auto occ = parse_real(value);
                if (!occ) in.fail("'Occup= number'");
                if (!(*occ >= -0.01 && *occ <= 2.0 + 1e-6))
                    in.fail("'Occup=' an occupation from 0 to 2");
                current.occupation = *occ;
                have_occ = true;
            }
            continue;
        }
        const std::string what = "a coefficient line 'index coefficient' with an index from 1 to " +
                                 std::to_string(functions);
        if (!open || !have_occ)
            in.fail("'Occup= number' before the coefficients of orbital " +
                    std::to_string(orbitals.size() + 1));
        const auto tokens = split_tokens(t);
        if (tokens.size() != 2) in.fail(what);
        const auto index = parse_int(tokens[0]);
        const auto value = parse_real(tokens[1]);
        if (!index || *index < 1 || static_cast<std::size_t>(*index) > functions) in.fail(what);
        if (!value) in.fail(what + " and a finite coefficient");
        current.coefficients[static_cast<std::size_t>(*index - 1)] = *value;
        have_coeffs = true;
    }
    finish();
}

// --- overlaps, for telling the Cartesian normalisation conventions apart ---

// 1D overlaps of (x-A)^i exp(-a (x-A)^2) and (x-B)^j exp(-b (x-B)^2), i, j <= 4, without the
// factor exp(-ab/(a+b) (A-B)^2) sqrt(pi/(a+b)), which the caller applies once per pair
// (Obara-Saika recurrence).
void overlap_1d(double pa, double pb, double p, double s[5][5]) {
    const double half = 0.5 / p;
    s[0][0] = 1.0;
    for (int i = 0; i < 5; ++i) {
        if (i > 0) {
            s[i][0] = pa * s[i - 1][0] + (i > 1 ? (i - 1) * half * s[i - 2][0] : 0.0);
        }
        for (int j = 1; j < 5; ++j)
            s[i][j] = pb * s[i][j - 1] + (i > 0 ? i * half * s[i - 1][j - 1] : 0.0) +
                      (j > 1 ? (j - 1) * half * s[i][j - 2] : 0.0);
    }
}

// Cartesian amplitudes of one orbital on one shell: a[c] = sum_f C_f T_fc.
std::vector<double> shell_amplitudes(const Shell& s, const Transform& t,
                                     const std::vector<double>& c) {
    std::vector<double> a(cartesian_count(s.l), 0.0);
    for (std::size_t f = 0; f < t.size(); ++f) {
        const double cf = c[s.first_function + f];
        if (cf == 0.0) continue;
        for (std::size_t k = 0; k < a.size(); ++k) a[k] += cf * t[f][k];
    }
    return a;
}

// <phi|phi> of one orbital under both readings at once (amplitudes `own` and `axial`, per
// shell). Primitive pairs whose overlap is below e^-40 of its largest value are skipped, and
// the work stops (nullopt) past `max_pairs` primitive pairs: a very large basis is not worth
// seconds of reading for a choice that NWChem- and PySCF-style files never need.
std::optional<std::array<double, 2>> orbital_norms(const std::vector<Shell>& shells,
                                                   const std::vector<Nucleus>& nuclei,
                                                   const std::vector<std::vector<double>> amp[2],
                                                   std::size_t max_pairs) {
    std::vector<std::size_t> active;
    for (std::size_t i = 0; i < shells.size(); ++i)
        for (double v : amp[0][i])
            if (v != 0.0) {
                active.push_back(i);
                break;
            }
    std::array<double, 2> total = {0.0, 0.0};
    std::size_t pairs = 0;
    double s1[3][5][5];
    for (std::size_t ia = 0; ia < active.size(); ++ia)
        for (std::size_t ib = ia; ib < active.size(); ++ib) {
            const Shell& sa = shells[active[ia]];
            const Shell& sb = shells[active[ib]];
            const Vec3& A = nuclei[static_cast<std::size_t>(sa.atom - 1)].position;
            const Vec3& B = nuclei[static_cast<std::size_t>(sb.atom - 1)].position;
            const double r2 = dot(A - B, A - B);
            const auto& ca = cartesian_order(sa.l);
            const auto& cb = cartesian_order(sb.l);
            const double weight = ia == ib ? 1.0 : 2.0;
            for (std::size_t ka = 0; ka < sa.exponents.size(); ++ka)
                for (std::size_t kb = 0; kb < sb.exponents.size(); ++kb) {
                    const double a = sa.exponents[ka], b = sb.exponents[kb], p = a + b;
                    if (a * b / p * r2 > 40.0) continue;
                    if (++pairs > max_pairs) return std::nullopt;
                    const double pre = weight * std::exp(-a * b / p * r2) * std::pow(pi / p, 1.5) *
                                       sa.radial[ka] * sb.radial[kb];
                    for (std::size_t d = 0; d < 3; ++d) {
                        const double P = (a * A[d] + b * B[d]) / p;
                        overlap_1d(P - A[d], P - B[d], p, s1[d]);
                    }
                    for (std::size_t i = 0; i < ca.size(); ++i)
                        for (std::size_t j = 0; j < cb.size(); ++j) {
                            const double s = pre * s1[0][ca[i][0]][cb[j][0]] *
                                             s1[1][ca[i][1]][cb[j][1]] * s1[2][ca[i][2]][cb[j][2]];
                            for (int r = 0; r < 2; ++r)
                                total[static_cast<std::size_t>(r)] +=
                                    s * amp[r][active[ia]][i] * amp[r][active[ib]][j];
                        }
                }
        }
    return total;
}

// True when the Cartesian d, f, g components are each normalised on their own (the other
// reading: all carry the x^l norm). Decided on the occupied orbital that leans most on the
// components where the two readings differ (xy, xxy, ...): the reading under which it comes
// out normalised wins. Without such an orbital the choice changes nothing.
bool cartesian_components_own_norm(const std::vector<Shell>& shells,
                                   const std::vector<Nucleus>& nuclei,
                                   const std::vector<ParsedOrbital>& orbitals) {
    double best = 0.0;
    const ParsedOrbital* chosen = nullptr;
    for (const ParsedOrbital& o : orbitals) {
        if (!(o.occupation > 0.0)) continue;
        double w = 0.0;
        for (const Shell& s : shells) {
            if (s.spherical || s.l < 2) continue;
            const auto& order = cartesian_order(s.l);
            for (std::size_t c = 0; c < order.size(); ++c)
                if (std::max({order[c][0], order[c][1], order[c][2]}) < s.l)
                    w +=
                        o.coefficients[s.first_function + c] * o.coefficients[s.first_function + c];
        }
        if (w > best) best = w, chosen = &o;
    }
    if (chosen == nullptr) return true;
    std::vector<std::vector<double>> amp[2];
    for (int own = 0; own < 2; ++own)
        for (const Shell& s : shells)
            amp[own].push_back(shell_amplitudes(s,
                                                s.spherical
                                                    ? spherical_transform(s.l, cartesian_order(s.l))
                                                    : cartesian_transform(s.l, own == 0),
                                                chosen->coefficients));
    const auto norms = orbital_norms(shells, nuclei, amp, 10'000'000);
    if (!norms) return true;
    return !(std::abs((*norms)[1] - 1.0) < std::abs((*norms)[0] - 1.0));
}

}  // namespace

Wavefunction read_molden(std::string_view text, const std::string& name) {
    const Flags flags = scan_flags(text);
    TextCursor in(text, name);
    Wavefunction w;
    std::vector<Shell> shells;
    std::vector<ParsedOrbital> orbitals;
    bool have_atoms = false, have_gto = false, have_mo = false;
    // Dense orbital storage allowed per byte of text: generous for real files, which spend
    // some twenty bytes on every coefficient they list, and a bound for sparse or hostile ones.
    const std::size_t budget = 16 * text.size() + (std::size_t{1} << 20);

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
            read_atoms(in, t, w.nuclei);
        } else if (section == "gto") {
            once(have_gto);
            read_gto(in, flags, shells);
        } else if (section == "mo") {
            once(have_mo);
            if (!have_gto) in.fail("the [GTO] section before [MO]");
            read_mo(in, function_total(shells), budget, orbitals);
        } else if (section == "title") {
            if (const auto title = in.next()) {
                if (section_start(*title))
                    in.unread();
                else
                    w.title = std::string(trim(*title));
            }
        }
    }
    if (!have_atoms) throw FormatError(name + ": expected an [Atoms] section");
    if (!have_gto || shells.empty())
        throw FormatError(name + ": expected a [GTO] section with basis functions");
    if (!have_mo || orbitals.empty())
        throw FormatError(name + ": expected an [MO] section with orbitals");

    for (Shell& s : shells) {
        if (s.atom > static_cast<int>(w.nuclei.size()))
            fail_at(name, s.line,
                    "a shell of an atom of [Atoms] (1 to " + std::to_string(w.nuclei.size()) +
                        "), found atom " + std::to_string(s.atom));
        double self = 0.0;  // <contracted|contracted> with normalised primitives
        for (std::size_t i = 0; i < s.exponents.size(); ++i)
            for (std::size_t j = 0; j < s.exponents.size(); ++j) {
                const double a = s.exponents[i], b = s.exponents[j];
                self += s.contraction[i] * s.contraction[j] *
                        std::pow(2.0 * std::sqrt(a * b) / (a + b), s.l + 1.5);
            }
        if (!(self > 0.0) || !std::isfinite(self))
            fail_at(name, s.line, "a shell whose contraction can be normalised");
        const double scale = 1.0 / std::sqrt(self);
        for (std::size_t i = 0; i < s.exponents.size(); ++i)
            s.radial.push_back(scale * s.contraction[i] * axial_norm(s.exponents[i], s.l));
    }

    const bool own_norm = cartesian_components_own_norm(shells, w.nuclei, orbitals);
    std::vector<Transform> transforms;
    std::size_t primitive_total = 0;
    for (const Shell& s : shells) {
        transforms.push_back(s.spherical ? spherical_transform(s.l, cartesian_order(s.l))
                                         : cartesian_transform(s.l, own_norm));
        primitive_total += s.exponents.size() * cartesian_count(s.l);
    }
    if (orbitals.size() > budget / primitive_total)
        throw FormatError(name + ": expected an [MO] section whose orbitals fit the file (" +
                          std::to_string(orbitals.size()) + " orbitals of " +
                          std::to_string(primitive_total) + " primitives)");

    w.primitives.reserve(primitive_total);
    for (const Shell& s : shells)
        for (double a : s.exponents)
            for (const Powers& p : cartesian_order(s.l))
                w.primitives.push_back(Primitive{s.atom - 1, p, a});
    for (ParsedOrbital& parsed : orbitals) {
        Orbital o;
        o.occupation = parsed.occupation;
        o.coefficients.reserve(primitive_total);
        for (std::size_t k = 0; k < shells.size(); ++k) {
            const Shell& s = shells[k];
            const std::vector<double> amp = shell_amplitudes(s, transforms[k], parsed.coefficients);
            for (double r : s.radial)
                for (double a : amp) o.coefficients.push_back(r * a);
        }
        parsed.coefficients = {};
        w.orbitals.push_back(std::move(o));
    }
    check_model(w, name);
    return w;
}

}  // namespace wfn
