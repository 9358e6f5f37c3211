// The Molden writers and their conventions, as each program writes them (and as the files of
// ../shared/other-programs show them). Recognition looks at the lines before [MO] only; a
// writer that is not recognised gets the whole list, Molden's own definition first.
//
//  writer          mark                                   conventions (first tried first)
//  Molden          [Program] or title naming Molden      normalised primitives, own norms
//  ORCA            title "orca_2mkl", [Program] ORCA      primitive norms in the coefficients;
//                                                         m = +-3, +-4 negated (f, g, h)
//  Psi4 1.3 era    "[Atoms] (AU)"                         Cartesian d, f, g with the x^l norm
//  Psi4 1.0 era    (same layout)                          primitive norms in the coefficients
//  Molpro          [Molpro variables], title, [Program]   normalised primitives, own norms;
//                                                         zero-coefficient primitives
//  Turbomole       coordinates like -.14088313098110E-01  Cartesian components normalised,
//                  ([Program] Turbomole)                  times sqrt((2l-1)!!)
//  CFOUR           "[ATOMS]" and a second [Molden Format]  Cartesian with the xy/xyz/xxyz norm
//  PySCF           "made by pyscf"                         normalised primitives, own norms
//  xtb             "xtb" in the head                       normalised primitives, own norms
#include "wavefunction/formats/molden_dialects.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "wavefunction/basis/cartesian.hpp"
#include "wavefunction/formats/text_cursor.hpp"

namespace wfn::molden {

namespace {

using Scale = CartesianScale;

// Every convention the reader knows, in the order tried for a file whose writer is unknown:
// Molden's definition first, the variants of other writers after it.
const std::vector<Convention>& known_conventions() {
    static const std::vector<Convention> all = {
        {false, Scale::own, false},      // Molden, Molpro, NWChem, PySCF, xtb, Psi4 >= 1.4
        {false, Scale::axial, false},    // Psi4 up to 1.3.2, Cartesian shells
        {false, Scale::mixed, false},    // CFOUR, Cartesian shells
        {false, Scale::uniform, false},  // Turbomole, Cartesian shells
        {true, Scale::own, false},       // Psi4 1.0 era
        {true, Scale::own, true},        // ORCA
        {false, Scale::own, true},       // ORCA's signs with normalised primitives
    };
    return all;
}

bool same(const Convention& a, const Convention& b) {
    return a.primitive_norms_in_coefficients == b.primitive_norms_in_coefficients &&
           a.cartesian == b.cartesian && a.orca_signs == b.orca_signs;
}

Writer make(std::string name, std::string mark, std::vector<Convention> own) {
    for (const Convention& c : known_conventions())
        if (std::none_of(own.begin(), own.end(), [&](const Convention& o) { return same(o, c); }))
            own.push_back(c);
    return Writer{std::move(name), std::move(mark), std::move(own)};
}

// A number as Turbomole's Fortran writes it: no digit before the point (-.140E-01, .84E-01).
bool fortran_without_leading_zero(std::string_view token) {
    if (!token.empty() && token[0] == '-') token.remove_prefix(1);
    return token.size() > 2 && token[0] == '.' && contains(token, "E") && parse_real(token);
}

// A writer named in a [Program] or [Title] text, or nullptr-like empty name.
Writer named_writer(const std::string& text, const std::string& where) {
    const std::string mark = where + " '" + text.substr(0, 40) + "'";
    const std::string t = lower(text);
    if (contains(t, "orca")) return make("ORCA", mark, {{true, Scale::own, true}});
    if (contains(t, "psi4") || contains(t, "psi 4"))
        return make(
            "Psi4", mark,
            {{false, Scale::axial, false}, {false, Scale::own, false}, {true, Scale::own, false}});
    if (contains(t, "molpro")) return make("Molpro", mark, {{false, Scale::own, false}});
    if (contains(t, "turbomole")) return make("Turbomole", mark, {{false, Scale::uniform, false}});
    if (contains(t, "cfour")) return make("CFOUR", mark, {{false, Scale::mixed, false}});
    if (contains(t, "pyscf")) return make("PySCF", mark, {{false, Scale::own, false}});
    if (contains(t, "xtb")) return make("xtb", mark, {{false, Scale::own, false}});
    if (contains(t, "nwchem")) return make("NWChem", mark, {{false, Scale::own, false}});
    if (contains(t, "molden")) return make("Molden", mark, {{false, Scale::own, false}});
    return Writer{};
}

}  // namespace

std::string describe(const Convention& c, bool with_cartesian) {
    std::string s = c.primitive_norms_in_coefficients ? "primitive norms in the coefficients"
                                                      : "normalised primitives";
    if (with_cartesian) switch (c.cartesian) {
            case Scale::own:
                s += ", Cartesian components each normalised";
                break;
            case Scale::axial:
                s += ", Cartesian components with the norm of x^l";
                break;
            case Scale::mixed:
                s += ", Cartesian components with the norm of xy, xyz, xxyz";
                break;
            case Scale::uniform:
                s += ", Cartesian components each normalised times sqrt((2l-1)!!)";
                break;
        }
    if (c.orca_signs) s += ", ORCA's f/g/h signs";
    return s;
}

Writer recognise_writer(std::string_view text) {
    TextCursor in(text, "");
    std::string section;
    int molden_format_lines = 0;
    bool upper_atoms = false, parenthesised_au = false, fortran_numbers = false;
    std::string title;
    while (const auto line = in.next()) {
        const std::string_view t = trim(*line);
        if (!t.empty() && t[0] == '[') {
            const std::size_t close = t.find(']');
            section = lower(t.substr(0, close == std::string_view::npos ? t.size() : close + 1));
            const std::string rest(
                trim(close == std::string_view::npos ? "" : t.substr(close + 1)));
            if (section == "[mo]" || section == "[gto]") break;  // the head has ended
            if (section == "[molden format]") ++molden_format_lines;
            if (section == "[molpro variables]")
                return make("Molpro", "[Molpro variables]", {{false, Scale::own, false}});
            if (section == "[atoms]") {
                upper_atoms = t.substr(0, 7) == "[ATOMS]";
                parenthesised_au = lower(rest) == "(au)";
            }
            if (section == "[program]" && !rest.empty()) {
                Writer w = named_writer(rest, "[Program]");
                if (!w.name.empty()) return w;
            }
            continue;
        }
        if (t.empty()) continue;
        if (section == "[program]") {
            Writer w = named_writer(std::string(t), "[Program]");
            if (!w.name.empty()) return w;
        } else if (section == "[title]" && title.empty()) {
            title = std::string(t);
        } else if (section == "[molden format]" && contains(lower(t), "made by pyscf")) {
            return make("PySCF", "'made by pyscf'", {{false, Scale::own, false}});
        } else if (section == "[atoms]") {
            const auto tokens = split_tokens(t);
            if (tokens.size() >= 6)
                for (std::size_t k = 3; k < 6; ++k)
                    fortran_numbers = fortran_numbers || fortran_without_leading_zero(tokens[k]);
        }
    }
    if (!title.empty()) {
        Writer w = named_writer(title, "title");
        if (!w.name.empty()) return w;
    }
    if (upper_atoms && molden_format_lines >= 2)
        return make("CFOUR", "'[ATOMS]' and a second '[Molden Format]'",
                    {{false, Scale::mixed, false}});
    if (fortran_numbers)
        return make("Turbomole", "coordinates without a digit before the point",
                    {{false, Scale::uniform, false}});
    if (parenthesised_au)
        return make(
            "Psi4", "'[Atoms] (AU)'",
            {{false, Scale::axial, false}, {false, Scale::own, false}, {true, Scale::own, false}});
    return make("", "", {});
}

double cartesian_scale(CartesianScale scale, const std::array<int, 3>& powers) {
    const int l = powers[0] + powers[1] + powers[2];
    const double own = double_factorial(2 * powers[0] - 1) * double_factorial(2 * powers[1] - 1) *
                       double_factorial(2 * powers[2] - 1);  // <component|component> / N^2
    switch (scale) {
        case Scale::own:
            return 1.0;
        case Scale::axial:
            return std::sqrt(own / double_factorial(2 * l - 1));
        case Scale::mixed: {
            // The most even split of l over three axes: xy, xyz, xxyz, xxyyz.
            const int base = l / 3, extra = l % 3;
            double m = 1.0;
            for (int k = 0; k < 3; ++k) m *= double_factorial(2 * (base + (k < extra ? 1 : 0)) - 1);
            return std::sqrt(own / m);
        }
        case Scale::uniform:
            return std::sqrt(double_factorial(2 * l - 1));
    }
    return 1.0;
}

double spherical_sign(const Convention& c, int m) {
    const int am = std::abs(m);
    return c.orca_signs && (am == 3 || am == 4) ? -1.0 : 1.0;
}

}  // namespace wfn::molden
