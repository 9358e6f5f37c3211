// Parsing of make_report's options. Numbers are read with std::from_chars, so the result does
// not depend on the locale, and a number followed by anything else is rejected.
#include "options.hpp"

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

UnitStyle parse_units(std::string_view text) {
    if (text == "au") return UnitStyle::atomic;
    if (text == "eang") return UnitStyle::angstrom;
    if (text == "none") return UnitStyle::none;
    throw std::invalid_argument("--units: expected au, eang or none, not " + std::string(text));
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

CommandLine parse_command_line(const std::vector<std::string>& args) {
    CommandLine cl;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (arg.substr(0, 2) != "--")
            throw std::invalid_argument("unexpected argument " + std::string(arg));
        arg.remove_prefix(2);
        std::string_view name = arg;
        std::optional<std::string> value;
        if (const auto eq = arg.find('='); eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = std::string(arg.substr(eq + 1));
        }
        const auto take_value = [&]() -> std::string {
            if (value) return *value;
            if (i + 1 >= args.size())
                throw std::invalid_argument("--" + std::string(name) + " needs a value");
            return args[++i];
        };
        const auto no_value = [&]() {
            if (value) throw std::invalid_argument("--" + std::string(name) + " takes no value");
        };
        if (name == "molecule")
            cl.molecule = take_value();
        else if (name == "bond")
            cl.bond = take_value();
        else if (name == "units")
            cl.units = parse_units(take_value());
        else if (name == "spacing")
            cl.spacing = parse_number<double>(name, take_value());
        else if (name == "points")
            cl.points = parse_number<long long>(name, take_value());
        else if (name == "output")
            cl.output = take_value();
        else if (name == "lean") {
            no_value();
            cl.lean = true;
        } else if (name == "list") {
            no_value();
            cl.list = true;
        } else if (name == "help") {
            no_value();
            cl.help = true;
        } else
            throw std::invalid_argument("unknown option --" + std::string(name));
    }
    if (cl.spacing && cl.points)
        throw std::invalid_argument("give either --spacing or --points, not both");
    if (cl.spacing && !(*cl.spacing >= min_spacing && *cl.spacing <= max_spacing))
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

std::string usage_text() {
    std::string names;
    for (std::string_view n : molecule_names())
        names += (names.empty() ? "" : ", ") + std::string(n);
    return "usage: make_report [options]\n"
           "Writes a bond-path report of a promolecule density.\n"
           "  --molecule NAME   " +
           names +
           " (default ethene)\n"
           "  --bond A,B        the bond, by atom numbers or labels (default 1,2); the back\n"
           "                    profile runs toward A, the forward profile toward B\n"
           "  --units STYLE     au: atomic units line (default); eang: e/Ang line, values in\n"
           "                    Angstrom units; none: no units line, atomic units\n"
           "  --spacing H       point spacing along the path in bohr (default 0.05)\n"
           "  --points N        choose the spacing for a report of about N points\n"
           "  --lean            per point only the point, density and Hessian lines\n"
           "  --output FILE     write to FILE instead of standard output\n"
           "  --list            list the molecules and their atom labels\n"
           "  --help            this text\n";
}

}  // namespace bpgen
