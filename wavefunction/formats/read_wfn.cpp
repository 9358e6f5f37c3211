// AIM .wfn reader. The layout, line by line:
//   title line
//   GAUSSIAN  <n> MOL ORBITALS  <n> PRIMITIVES  <n> NUCLEI
//   one line per nucleus: symbol, "(CENTRE i)", x y z in bohr, "CHARGE =" charge (Gaussian's
//     columns: "(CENTRE" from 13, the centre in 20-22, ")" in 23, x y z in 25-36, 37-48 and
//     49-60, "CHARGE =" from 63; full fields touch)
//   CENTRE ASSIGNMENTS, TYPE ASSIGNMENTS: 20 fields of 3 columns each after a 20-column label
//   EXPONENTS: reals after a 10-column label
//   per orbital: "MO i ... OCC NO = occ  ORB. ENERGY = e", then its coefficients
//   END DATA, then a line with the energy and the virial ratio ("TOTAL ENERGY = e THE
//     VIRIAL(-V/T)= v", "THE SCF ENERGY = ...", "THE  CI ENERGY = ...", NWChem's "RHF ENERGY
//     = e VIRIAL(-V/T)  = v"), kept where it reads.
// Reals may use the D exponent letter. Only Gaussian primitives are read (no Slater type).
// The header may say GTO instead of GAUSSIAN; labels may carry the atom number ("Li1").
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>

#include "wavefunction/check/conventions.hpp"
#include "wavefunction/check/printed_rounding.hpp"
#include "wavefunction/check/self_check.hpp"
#include "wavefunction/formats/read.hpp"
#include "wavefunction/formats/text_cursor.hpp"

namespace wfn::aim {

namespace {

// The number that follows `key` on the line, up to the next blank.
std::optional<double> value_after(std::string_view line, std::string_view key) {
    const std::size_t at = line.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    const auto tokens = split_tokens(line.substr(at + key.size()));
    if (tokens.empty()) return std::nullopt;
    return parse_real(tokens[0]);
}

std::optional<int> count_before(std::string_view line, std::string_view key) {
    const std::size_t at = line.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    const auto tokens = split_tokens(line.substr(0, at));
    if (tokens.empty()) return std::nullopt;
    return parse_int(tokens.back());
}

// The coordinates of a nucleus line, between the ')' of "(CENTRE i)" at `close` and "CHARGE"
// at `charge_at`: three numbers apart, or else Gaussian's fixed columns, three fields of
// F12.8 from the second column after the ')'. Those touch where a number fills its field: a
// minus sign ("0.00000000-94.48630664"), a coordinate of 100 bohr or more
// ("0.00000000100.15548504"), which is why the blanks decide first and the columns only
// where the blanks run out.
std::optional<Vec3> nucleus_coordinates(std::string_view line, std::size_t close,
                                        std::size_t charge_at) {
    Vec3 xyz{};
    const auto tokens = split_tokens(line.substr(close + 1, charge_at - close - 1));
    bool apart = tokens.size() == 3;
    for (std::size_t k = 0; k < 3 && apart; ++k) {
        const auto v = parse_real(tokens[k]);
        apart = v.has_value();
        if (v) xyz[k] = *v;
    }
    if (apart) return xyz;
    constexpr std::size_t width = 12;
    const std::size_t first = close + 2;
    if (first + 3 * width > charge_at) return std::nullopt;
    for (std::size_t k = 0; k < 3; ++k) {
        const auto v = parse_real(trim(line.substr(first + k * width, width)));
        if (!v) return std::nullopt;
        xyz[k] = *v;
    }
    return xyz;
}

// Fixed 3-column integer fields after a 20-column label; `want` values in all, continued over
// as many lines as it takes.
std::vector<int> read_assignments(TextCursor& in, std::string_view label, std::size_t want) {
    std::vector<int> out;
    out.reserve(std::min<std::size_t>(want, 4096));  // the file backs what it holds, not its counts
    const std::string what = std::string(label) + " line";
    while (out.size() < want) {
        const std::string_view line = in.need(what);
        if (!contains(line, label)) in.fail(what);
        std::size_t col = 20;
        // Blank-separated tokens where the fields are not packed; fixed columns where they
        // are (three-digit numbers run into each other).
        while (out.size() < want && col < line.size()) {
            const std::string_view field = trim(line.substr(col, 3));
            col += 3;
            if (field.empty()) continue;
            const auto v = parse_int(field);
            if (!v) in.fail(what + " with integers in fields of three columns");
            out.push_back(*v);
        }
    }
    return out;
}

// Reals over as many lines as it takes; each number as printed also goes to `printed`, when
// given, with its index.
std::vector<double> read_reals(
    TextCursor& in, std::size_t want, std::size_t skip, std::string_view label,
    const std::string& what,
    const std::function<void(std::size_t, std::string_view)>& printed = nullptr) {
    std::vector<double> out;
    out.reserve(std::min<std::size_t>(want, 4096));
    while (out.size() < want) {
        std::string_view line = in.need(what);
        if (!label.empty()) {
            if (!contains(line, label)) in.fail(what);
            line = line.substr(std::min(line.size(), skip));
        }
        const auto tokens = split_tokens(line);
        if (tokens.empty()) in.fail(what);
        for (std::string_view t : tokens) {
            if (out.size() == want) in.fail(what + ": no more than " + std::to_string(want));
            const auto v = parse_real(t);
            if (!v) in.fail(what + " (a number, found '" + std::string(t.substr(0, 24)) + "')");
            if (printed) printed(out.size(), t);
            out.push_back(*v);
        }
    }
    return out;
}

// What nothing in a .wfn file says, as a table tried in order until the occupied orbitals come
// out orthonormal (the model passes through the self-check afterwards either way, so a file
// that fits no row is refused there; the first row stays in place then):
//  - the order of the g types: writers disagree; Gaussian's first (Molden's order), then the
//    .wfx order;
//  - NWChem 7.0.2's spherical d shells: expanded into Cartesian primitives, their xy, xz and
//    yz primitives come out 3^(-1/6) times what they should be (its Molden file of the same
//    calculation is right, and f and g are); those primitives are scaled back by 3^(1/6), a
//    repair taken only where it makes the orbitals orthonormal.
struct WfnConvention {
    bool gaussian_g_order;
    bool nwchem_d_repair;
};
constexpr WfnConvention wfn_conventions[] = {
    {true, false}, {false, false}, {true, true}, {false, true}};

// The primitives as shells of one primitive each, under one convention.
Basis basis_under(const std::vector<Primitive>& primitives, const std::vector<int>& types,
                  const WfnConvention& c) {
    std::vector<Primitive> p = primitives;
    for (std::size_t i = 0; i < p.size(); ++i)
        if (types[i] >= 21 && types[i] <= 35 && c.gaussian_g_order)
            p[i].powers = cartesian_order(4)[static_cast<std::size_t>(types[i] - 21)];
    Basis b = primitive_basis(p);
    const double d_repair = std::pow(3.0, 1.0 / 6.0);
    if (c.nwchem_d_repair)
        for (std::size_t i = 0; i < p.size(); ++i)
            if (types[i] >= 8 && types[i] <= 10) b.shells[i].coefficients[0] *= d_repair;
    return b;
}

void settle_conventions(Wavefunction& w, const std::vector<Primitive>& primitives,
                        const std::vector<int>& types, bool has_g, bool has_d) {
    std::vector<WfnConvention> rows;
    for (const WfnConvention& c : wfn_conventions)
        if ((has_g || c.gaussian_g_order) && (has_d || !c.nwchem_d_repair)) rows.push_back(c);
    const OrbitalsToJudge judged = orbitals_to_judge(w.orbitals);
    const ConventionChoice choice = try_conventions(
        rows.size(), [&](std::size_t k) { return basis_under(primitives, types, rows[k]); },
        centres(w), w.orbitals, judged.which, judged.norms_only);
    const std::size_t k = choice.chosen.value_or(0);
    w.basis = basis_under(primitives, types, rows[k]);
    if (!choice.chosen) return;
    std::vector<std::string> notes;
    if (has_g)
        notes.push_back(rows[k].gaussian_g_order
                            ? "g functions in Gaussian's .wfn order (xxxx yyyy zzzz ...)"
                            : "g functions in the .wfx order (zzzz yzzz ... xxxx)");
    if (rows[k].nwchem_d_repair)
        notes.push_back(
            "xy, xz and yz d primitives scaled by 3^(1/6), the repair of NWChem 7.0.2's "
            "spherical d shells");
    for (const std::string& note : notes)
        w.conventions += (w.conventions.empty() ? "" : "; ") + note;
}

// --- the steps of the reader ---

struct WfnCounts {
    int orbitals, primitives, nuclei;
};

WfnCounts read_counts(TextCursor& in) {
    const std::string header = "the line 'GAUSSIAN n MOL ORBITALS n PRIMITIVES n NUCLEI'";
    const std::string_view counts = in.need(header);
    // Writers put GAUSSIAN or GTO before the counts; Slater-type files (STO) are not read.
    if (!contains(counts, "GAUSSIAN") && trim(counts).substr(0, 3) != "GTO") in.fail(header);
    const auto norb = count_before(counts, "MOL ORBITALS");
    const auto nprim = count_before(counts, "PRIMITIVES");
    const auto nnuc = count_before(counts, "NUCLEI");
    if (!norb || !nprim || !nnuc || *norb < 1 || *nprim < 1 || *nnuc < 1)
        in.fail(header + " with positive counts");
    return {*norb, *nprim, *nnuc};
}

Nucleus read_nucleus(TextCursor& in, int index) {
    const std::string what =
        "nucleus " + std::to_string(index + 1) + ": 'SYMBOL (CENTRE i) x y z CHARGE = charge'";
    const std::string_view line = in.need(what);
    const std::size_t open = line.find("(CENTRE");
    const std::size_t close = line.find(')', open == std::string_view::npos ? 0 : open);
    const std::size_t charge_at = line.find("CHARGE");
    if (open == std::string_view::npos || close == std::string_view::npos ||
        charge_at == std::string_view::npos || charge_at < close)
        in.fail(what);
    // The symbol, maybe with the atom number run into it: "C1", "C    1", "Cl  12".
    std::string symbol;
    for (char c : line.substr(0, open)) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            symbol += c;
        else if (!symbol.empty())
            break;
    }
    const auto xyz = nucleus_coordinates(line, close, charge_at);
    if (!xyz) in.fail(what + " (coordinates as numbers)");
    const auto charge = value_after(line, "=");
    if (!charge) in.fail(what);
    Nucleus n;
    n.atomic_number = atomic_number(symbol);
    n.symbol = n.atomic_number > 0 ? element_symbol(n.atomic_number) : symbol;
    n.charge = *charge;
    n.position = *xyz;
    return n;
}

// The primitives, with their AIM types kept for the trial of conventions, which needs to
// know whether there are d and g types at all.
struct WfnPrimitives {
    std::vector<Primitive> primitives;
    std::vector<int> types;
    bool has_g = false, has_d = false;
};

WfnPrimitives read_primitives(TextCursor& in, const WfnCounts& counts) {
    const auto n = static_cast<std::size_t>(counts.primitives);
    const std::string& name = in.name();
    WfnPrimitives out;
    const std::vector<int> centres = read_assignments(in, "CENTRE ASSIGNMENTS", n);
    out.types = read_assignments(in, "TYPE ASSIGNMENTS", n);
    const std::vector<double> exponents = read_reals(in, n, 10, "EXPONENTS", "EXPONENTS line");
    const std::vector<int>& types = out.types;
    out.primitives.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        Primitive& p = out.primitives[i];
        if (centres[i] < 1 || centres[i] > counts.nuclei)
            throw FormatError(name + ": primitive " + std::to_string(i + 1) +
                              " is assigned to centre " + std::to_string(centres[i]) +
                              ", expected 1 to " + std::to_string(counts.nuclei));
        if (!aim_type_powers(types[i], p.powers))
            throw FormatError(name + ": primitive " + std::to_string(i + 1) + " has type " +
                              std::to_string(types[i]) + ", expected 1 to 56 (s to h)");
        p.center = centres[i] - 1;
        p.exponent = exponents[i];
        out.has_g = out.has_g || (types[i] >= 21 && types[i] <= 35);
        out.has_d = out.has_d || (types[i] >= 5 && types[i] <= 10);
    }
    return out;
}

// The orbitals, each with the rounding of its coefficients as printed over primitives of the
// norms `norms` (check/printed_rounding.hpp).
std::vector<Orbital> read_orbitals(TextCursor& in, const WfnCounts& counts,
                                   const std::vector<double>& norms) {
    std::vector<Orbital> orbitals;
    FileDecimals decimals;
    std::vector<CoefficientRounding> rounding;
    for (int k = 0; k < counts.orbitals; ++k) {
        const std::string what = "orbital " + std::to_string(k + 1) + ": 'MO " +
                                 std::to_string(k + 1) + " ... OCC NO = occupation'";
        const std::string_view line = in.need(what);
        if (trim(line).substr(0, 2) != "MO") in.fail(what);
        const auto occ = value_after(line, "OCC NO =");
        if (!occ) in.fail(what);
        Orbital o;
        o.occupation = *occ;
        CoefficientRounding r;
        o.coefficients =
            read_reals(in, static_cast<std::size_t>(counts.primitives), 0, "",
                       "coefficients of orbital " + std::to_string(k + 1),
                       [&](std::size_t i, std::string_view t) { r.add(t, norms[i], decimals); });
        orbitals.push_back(std::move(o));
        rounding.push_back(r);
    }
    const std::string_view end = in.need("END DATA");
    if (!contains(end, "END DATA")) in.fail("END DATA after the last orbital");
    for (std::size_t k = 0; k < orbitals.size(); ++k)
        orbitals[k].rounding = rounding[k].share(norms.size(), decimals);
    return orbitals;
}

}  // namespace

}  // namespace wfn::aim

namespace wfn {

Wavefunction read_wfn(std::string_view text, const std::string& name) {
    using namespace aim;
    TextCursor in(text, name);
    Wavefunction w;
    w.title = std::string(trim(in.need("a title line")));
    const WfnCounts counts = read_counts(in);
    for (int i = 0; i < counts.nuclei; ++i) w.nuclei.push_back(read_nucleus(in, i));
    const WfnPrimitives p = read_primitives(in, counts);
    std::vector<double> norms;
    for (const Primitive& q : p.primitives) norms.push_back(primitive_norm(q));
    w.orbitals = read_orbitals(in, counts, norms);
    if (const auto last = in.next()) {
        w.energy = value_after(*last, "ENERGY =");
        // Gaussian writes "VIRIAL(-V/T)=", NWChem "VIRIAL(-V/T)  =".
        if (const std::size_t at = last->find("VIRIAL(-V/T)"); at != std::string_view::npos)
            w.virial_ratio = value_after(last->substr(at), "=");
    }
    // The basis as the file's types say; the conventions that nothing in the file says are
    // tried only where d or g types make them differ.
    w.basis = primitive_basis(p.primitives);
    check_model(w, name);
    if (p.has_g || p.has_d) settle_conventions(w, p.primitives, p.types, p.has_g, p.has_d);
    return w;
}

}  // namespace wfn
