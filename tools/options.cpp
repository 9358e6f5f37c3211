// Parsing of make_report's options with CLI11, as bondpath parses its own. Atom numbers in
// --bond are read with std::from_chars, so the result does not depend on the locale, and a
// number followed by anything else is rejected.
#include "options.hpp"

#include <CLI/CLI.hpp>
#include <cctype>
#include <charconv>
#include <stdexcept>

#include "molecules.hpp"

namespace bpgen {

namespace {

template <typename T>
T parse_number(std::string_view option, std::string_view text) {
    T value{};
    const char* end = text.data() + text.size();
    const auto res = std::from_chars(text.data(), end, value);
    if (text.empty() || res.ec != std::errc() || res.ptr != end)
        throw std::invalid_argument("--" + std::string(option) +
                                    ": not a number: " + std::string(text));
    return value;
}

bool same_label(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::size_t resolve_atom(const Molecule& mol, std::string_view token) {
    if (!token.empty() && std::isdigit(static_cast<unsigned char>(token.front()))) {
        const auto n = parse_number<unsigned long>("bond", token);
        if (n < 1 || n > mol.atoms.size())
            throw std::invalid_argument("--bond: " + mol.name + " has atoms 1 to " +
                                        std::to_string(mol.atoms.size()) + ", not " +
                                        std::string(token));
        return n - 1;
    }
    for (std::size_t i = 0; i < mol.atoms.size(); ++i)
        if (same_label(mol.atoms[i].label, token)) return i;
    throw std::invalid_argument("--bond: " + mol.name + " has no atom " + std::string(token));
}

}  // namespace

namespace {

// The options on one CLI11 app, bound to cl; --units goes to units, --spacing and --points
// to the two numbers (read into cl when given).
struct Parser {
    CommandLine cl;
    std::string units = "au";
    double spacing = 0.0;
    long long points = 0;
    CLI::App app{"Writes a bond-path report of a promolecule density.", "make_report"};
    CLI::Option* spacing_option = nullptr;
    CLI::Option* points_option = nullptr;

    Parser() {
        std::string names;
        for (std::string_view n : molecule_names())
            names += (names.empty() ? "" : ", ") + std::string(n);
        app.set_help_flag();  // --help is one of cl's flags: the caller prints usage_text()
        app.add_option("--molecule", cl.molecule, names + " (default ethene)");
        app.add_option("--bond", cl.bond,
                       "the bond A,B, by atom numbers or labels (default 1,2); the back "
                       "profile runs toward A, the forward profile toward B");
        app.add_option("--units", units,
                       "au: atomic units line (default); eang: e/Ang line, values in Angstrom "
                       "units; none: no units line, atomic units")
            ->check(CLI::IsMember({"au", "eang", "none"}));
        spacing_option = app.add_option("--spacing", spacing,
                                        "point spacing along the path in bohr (default 0.05)");
        points_option =
            app.add_option("--points", points, "choose the spacing for a report of about N points");
        app.add_flag("--lean", cl.lean, "per point only the point, density and Hessian lines")
            ->disable_flag_override();
        app.add_option("--output", cl.output, "write to FILE instead of standard output");
        app.add_flag("--list", cl.list, "list the molecules and their atom labels")
            ->disable_flag_override();
        app.add_flag("--help", cl.help, "this text")->disable_flag_override();
    }
};

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
    Parser p;
    // CLI11's parse of a vector takes the arguments last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        p.app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        throw std::invalid_argument(e.what());
    }
    CommandLine cl = p.cl;
    if (p.units == "eang") cl.units = UnitStyle::angstrom;
    if (p.units == "none") cl.units = UnitStyle::none;
    if (p.spacing_option->count() > 0) cl.spacing = p.spacing;
    if (p.points_option->count() > 0) cl.points = p.points;
    if (cl.spacing && cl.points)
        throw std::invalid_argument("give either --spacing or --points, not both");
    if (cl.spacing && !bondpath::spacing_in_range(*cl.spacing))
        throw std::invalid_argument("--spacing: must lie between 1e-8 and 0.2 bohr");
    if (cl.points && *cl.points < 10)
        throw std::invalid_argument("--points: a report needs at least 10 points");
    return cl;
}

std::pair<std::size_t, std::size_t> resolve_bond(const Molecule& mol, std::string_view bond) {
    const auto comma = bond.find(',');
    if (comma == std::string_view::npos || bond.find(',', comma + 1) != std::string_view::npos)
        throw std::invalid_argument("--bond: expected two atoms separated by a comma, not " +
                                    std::string(bond));
    const std::size_t a = resolve_atom(mol, bond.substr(0, comma));
    const std::size_t b = resolve_atom(mol, bond.substr(comma + 1));
    if (a == b) throw std::invalid_argument("--bond: the two atoms must differ");
    return {a, b};
}

std::string usage_text() { return Parser().app.help(); }

}  // namespace bpgen
