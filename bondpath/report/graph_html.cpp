// graph.html from its template: the title (HTML text), the data (JSON in a script element, so
// "<" is written \u003c and nothing in it can end the element) and 3Dmol.js behind a comment
// with its licences. The properties that colour the bond points and fill the page's table
// are the rows of point_properties: one more row is one more property on the page.
#include "bondpath/report/graph_html.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "bondpath/report/energy.hpp"
#include "bondpath/report/graph_page_files.hpp"
#include "bondpath/report/graph_views.hpp"
#include "bondpath/report/report_writer.hpp"
#include "wavefunction/elements.hpp"

namespace bondpath {

namespace {

struct PointProperty {
    const char* key;
    const char* name;  // JSON text
    const char* unit;  // JSON text
    double (*value)(const CriticalPoint&);
};

const PointProperty point_properties[] = {
    {"rho", "\\u03c1", "e/bohr\\u00b3", [](const CriticalPoint& cp) { return cp.property.rho; }},
    {"laplacian", "\\u2207\\u00b2\\u03c1", "e/bohr\\u2075",
     [](const CriticalPoint& cp) { return laplacian(cp.eigen.values); }},
    {"ellipticity", "\\u03b5", "",
     [](const CriticalPoint& cp) { return ellipticity(cp.eigen.values); }},
    {"h_energy", "H", "hartree/bohr\\u00b3",
     [](const CriticalPoint& cp) { return energy_densities(cp.property).h; }},
};

// A JSON string: quotes and backslashes escaped, control characters and "<" as \u escapes.
std::string json_string(std::string_view s) {
    std::string out = "\"";
    for (const char c : s) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || c == '<' || c == '>' || c == '&') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string number(double x, const char* format = "%.8g") {
    if (!std::isfinite(x)) return "null";
    char buf[40];
    std::snprintf(buf, sizeof buf, format, x);
    return buf;
}

std::string angstrom(const Vec3& bohr) {
    char buf[120];
    std::snprintf(buf, sizeof buf, "[%.5f,%.5f,%.5f]", bohr[0] * angstrom_per_bohr,
                  bohr[1] * angstrom_per_bohr, bohr[2] * angstrom_per_bohr);
    return buf;
}

std::string html_text(std::string_view s) {
    std::string out;
    for (const char c : s) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

std::string point_json(const char* type, const std::string& name,
                       const std::vector<std::string>& atoms, const CriticalPoint& cp,
                       const std::string& bpl, bool weak) {
    std::string s =
        "{\"type\":\"" + std::string(type) + "\",\"name\":" + json_string(name) + ",\"atoms\":[";
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        if (i) s += ',';
        s += json_string(atoms[i]);
    }
    s += "],\"xyz\":" + angstrom(cp.position) + ",\"values\":{";
    bool first = true;
    for (const PointProperty& p : point_properties) {
        s += (first ? "\"" : ",\"") + std::string(p.key) + "\":" + number(p.value(cp));
        first = false;
    }
    return s + "},\"bpl\":" + bpl + ",\"weak\":" + (weak ? "true" : "false") + "}";
}

std::string path_json(const std::string& name, const std::vector<Vec3>& points, bool weak) {
    std::string s = "{\"name\":" + json_string(name) + ",\"weak\":" + (weak ? "true" : "false") +
                    ",\"points\":[";
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i) s += ',';
        s += angstrom(points[i]);
    }
    return s + "]}";
}

// The template with each placeholder replaced: all are found in the template itself, so
// that nothing put in (a file name, the library) is searched for placeholders.
std::string filled(std::string_view page,
                   std::vector<std::pair<std::string_view, std::string>> parts) {
    std::vector<std::pair<std::size_t, std::size_t>> at;  // position in page, index in parts
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const std::size_t pos = page.find(parts[k].first);
        if (pos == std::string_view::npos)
            throw std::logic_error("graph page template without " + std::string(parts[k].first));
        at.push_back({pos, k});
    }
    std::sort(at.begin(), at.end());
    std::string out;
    std::size_t from = 0;
    for (const auto& [pos, k] : at) {
        out.append(page.substr(from, pos - from));
        out += parts[k].second;
        from = pos + parts[k].first.size();
    }
    out.append(page.substr(from));
    return out;
}

}  // namespace

std::string graph_json(const MolecularGraph& g, const Molecule& mol, const FlatView& view,
                       const std::string& input, const std::vector<double>* charges) {
    const std::string file = std::filesystem::path(input).filename().string();
    std::string s = "{\"file\":" + json_string(file) + ",\"units\":\"angstrom\",";
    char buf[160];
    std::snprintf(buf, sizeof buf, "\"view\":{\"u\":[%.6f,%.6f,%.6f],\"v\":[%.6f,%.6f,%.6f]},",
                  view.u[0], view.u[1], view.u[2], view.v[0], view.v[1], view.v[2]);
    s += buf;
    s += "\"properties\":[";
    bool first = true;
    for (const PointProperty& p : point_properties) {
        s += std::string(first ? "" : ",") + "{\"key\":\"" + p.key + "\",\"name\":\"" + p.name +
             "\",\"unit\":\"" + p.unit + "\"}";
        first = false;
    }
    s += "],\n\"nuclei\":[";
    for (std::size_t i = 0; i < mol.atoms.size(); ++i) {
        const Atom& a = mol.atoms[i];
        const std::string element =
            a.atomic_number > 0 ? wfn::element_symbol(a.atomic_number) : "X";
        s += std::string(i ? "," : "") + "{\"label\":" + json_string(a.label) +
             ",\"element\":" + json_string(element) + ",\"xyz\":" + angstrom(a.position);
        if (charges != nullptr && i < charges->size() && std::isfinite((*charges)[i]))
            s += ",\"charge\":" + number((*charges)[i]);
        s += "}";
    }
    s += "],\n\"points\":[";
    std::vector<std::string> points;
    for (const Bond& b : g.bonds)
        points.push_back(point_json("bcp", bond_name(mol, b),
                                    {mol.atoms[b.a].label, mol.atoms[b.b].label}, b.bcp,
                                    number(b.bpl), weak_contact(b.bcp)));
    for (const OtherBondPoint& o : g.other_bond_points) {
        const std::string a = end_name(g, mol, o.ends[0]), b = end_name(g, mol, o.ends[1]);
        points.push_back(point_json("bcp", a + "/" + b, {a, b}, o.cp, "null", false));
    }
    for (std::size_t k = 0; k < g.rings.size(); ++k)
        points.push_back(
            point_json("rcp", "RCP" + std::to_string(k + 1), {}, g.rings[k], "null", false));
    for (std::size_t k = 0; k < g.cages.size(); ++k)
        points.push_back(
            point_json("ccp", "CCP" + std::to_string(k + 1), {}, g.cages[k], "null", false));
    std::size_t nna = 0;
    for (const Maximum& m : g.maxima)
        if (m.atom == no_index)
            points.push_back(
                point_json("nna", "NNA" + std::to_string(++nna), {}, m.cp, "null", false));
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i) s += ",\n";
        s += points[i];
    }
    s += "],\n\"paths\":[";
    first = true;
    for (const Bond& b : g.bonds) {
        if (!first) s += ",\n";
        s += path_json(bond_name(mol, b), drawn_path(b, mol), weak_contact(b.bcp));
        first = false;
    }
    for (const OtherBondPoint& o : g.other_bond_points) {
        if (!first) s += ",\n";
        s += path_json(end_name(g, mol, o.ends[0]) + "/" + end_name(g, mol, o.ends[1]),
                       drawn_path(o), false);
        first = false;
    }
    return s + "]}";
}

namespace {

// The marker lines of the template's atoms blocks, in JavaScript, CSS and HTML.
constexpr std::string_view atoms_opening[] = {"//atoms{", "/*atoms{*/", "<!--atoms{-->"};
constexpr std::string_view atoms_closing[] = {"//}atoms", "/*}atoms*/", "<!--}atoms-->"};

bool atoms_marker(std::string_view line, const std::string_view (&markers)[3]) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    return std::find(std::begin(markers), std::end(markers), line) != std::end(markers);
}

}  // namespace

std::string with_atoms_blocks(std::string_view page, bool keep) {
    std::string out;
    bool inside = false;
    std::size_t from = 0;
    while (from < page.size()) {
        std::size_t end = page.find('\n', from);
        end = end == std::string_view::npos ? page.size() : end + 1;
        const std::string_view line = page.substr(from, end - from);
        const std::string_view bare = line.substr(0, line.size() - (line.ends_with('\n') ? 1 : 0));
        if (!inside && atoms_marker(bare, atoms_opening))
            inside = true;
        else if (inside && atoms_marker(bare, atoms_closing))
            inside = false;
        else if (!inside || keep)
            out.append(line);
        from = end;
    }
    return out;
}

std::string graph_html(const MolecularGraph& g, const Molecule& mol, const FlatView& view,
                       const std::string& input, const std::vector<double>* charges) {
    const std::string file = std::filesystem::path(input).filename().string();
    return filled(with_atoms_blocks(graph_page_template(), charges != nullptr),
                  {{"@TITLE@", html_text("Molecular graph of " + neutral_text(file))},
                   {"@DATA@", graph_json(g, mol, view, input, charges)},
                   {"@THREEDMOL@", "/*\n" + std::string(threedmol_licences()) + "*/\n" +
                                       std::string(threedmol_library())}});
}

}  // namespace bondpath
