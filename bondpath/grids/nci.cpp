// nci.dat and nci.html. The page carries the grid as two strings of one character a point
// ('0' + a code of 0..74: s from 0 to 1, beyond 1 as 1, and sign(lambda2) rho from -0.05 to
// 0.05), which the page turns back into numbers for 3Dmol.js's volume data: a tenth of the
// size of the numbers as text, and the isosurface at s = 0.5 lies where it would.
#include "bondpath/grids/nci.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "bondpath/grids/cube_file.hpp"
#include "bondpath/report/graph_html.hpp"
#include "bondpath/report/graph_page_files.hpp"

namespace bondpath {

namespace {

// Writes the reduced density gradient and the signed density of a box grid in two forms. The
// scatter text lists the points that pass the cut on s, one a line. The page takes a thinned copy
// of the same grid, encodes both quantities as characters, and puts them into a template together
// with a JSON object of the settings, the cube header and the molecular graph. That header and the
// two code strings must describe the same thinned grid, and the JSON hands this top code to the
// page as the scale of the characters.
constexpr int top_code = 74;

// Rounds to the nearest of 75 steps, from '0' for 0 to 'z' (48 + 74 = 122) for 1. A fraction of
// 0.5 is exactly code 37, the character 'U', so a value of s at the isosurface is not shifted by
// rounding.
char code(double fraction) {  // fraction in [0, 1]
    const double f = std::clamp(fraction, 0.0, 1.0);
    return static_cast<char>('0' + static_cast<int>(std::lround(f * top_code)));
}

// Replaces the first occurrence of each marker. The positions are all found in the untouched
// template before anything is inserted, so a file name or data that happens to contain a marker
// stays as it is. Sorting by position lets the caller list the parts in any order; a marker the
// template lacks throws.
std::string filled_page(std::string_view page,
                        std::vector<std::pair<std::string_view, std::string>> parts) {
    std::vector<std::pair<std::size_t, std::size_t>> at;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const std::size_t pos = page.find(parts[k].first);
        if (pos == std::string_view::npos)
            throw std::logic_error("nci page template without " + std::string(parts[k].first));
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

std::string html_escaped(std::string_view s) {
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

// A JSON string of plain text (the cube header: digits, letters, blanks and line ends).
std::string json_text(std::string_view s) {
    std::string out = "\"";
    for (const char c : s) {
        if (c == '\n')
            out += "\\n";
        else if (c == '"' || c == '\\') {
            out += '\\';
            // The cast in the next test keeps UTF-8 bytes, negative where char is signed, from
            // counting as control characters. Angle brackets and ampersands become blanks, so the
            // text cannot form a tag in the page.
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20 || c == '<' || c == '>' || c == '&')
            out += ' ';
        else
            out += c;
    }
    return out + "\"";
}

}  // namespace

std::string nci_scatter_text(const BoxValues& values, const std::string& input) {
    const std::vector<float>& s = values.of(GridQuantity::s);
    const std::vector<float>& sign_rho = values.of(GridQuantity::sign_lambda2_rho);
    char line[200];
    std::snprintf(line, sizeof line,
                  "# NCI scatter plot of %s: s against sign(lambda2)rho at the points of the "
                  "%.4g-bohr grid where rho <= %g and s <= %g\n",
                  std::filesystem::path(input).filename().string().c_str(), values.grid.spacing,
                  nci_rho_cut, nci_scatter_s_cut);
    std::string out = line;
    out += "# sign(lambda2)rho/(e/bohr^3) s\n";
    for (std::size_t p = 0; p < s.size(); ++p) {
        // Written as a negated comparison so that NaN is skipped too. Only s is tested: the limit
        // on rho named in the header holds only if s already lies above the cut, or is NaN,
        // wherever rho is too high.
        if (!(s[p] <= nci_scatter_s_cut)) continue;
        const int n = std::snprintf(line, sizeof line, "%.5e %.5f\n",
                                    static_cast<double>(sign_rho[p]), static_cast<double>(s[p]));
        out.append(line, static_cast<std::size_t>(n));
    }
    return out;
}

std::string nci_html(const BoxValues& values, const MolecularGraph& g, const Molecule& mol,
                     const FlatView& view, const std::string& input) {
    if (!graph_page_built()) return {};
    const BoxGrid& full = values.grid;
    // The smallest step that brings the page within its limit of points. A grid of 200 points an
    // axis has 8,000,000; at k = 2 each axis keeps 199 / 2 + 1 = 100, which makes 1,000,000.
    std::size_t k = 1;
    const auto along = [&](std::size_t n, std::size_t step) { return (n - 1) / step + 1; };
    while (along(full.n[0], k) * along(full.n[1], k) * along(full.n[2], k) > nci_page_points) ++k;
    BoxGrid page = full;
    // The origin stays and the spacing grows by k, so each page point falls on a point of the full
    // grid and needs no interpolation.
    page.spacing = full.spacing * static_cast<double>(k);
    for (int d = 0; d < 3; ++d) page.n[d] = along(full.n[d], k);
    const std::vector<float>& s = values.of(GridQuantity::s);
    const std::vector<float>& sign_rho = values.of(GridQuantity::sign_lambda2_rho);
    std::string s_codes, sign_codes;
    s_codes.reserve(page.points());
    sign_codes.reserve(page.points());
    for (std::size_t i = 0; i < page.n[0]; ++i)
        for (std::size_t j = 0; j < page.n[1]; ++j)
            for (std::size_t l = 0; l < page.n[2]; ++l) {
                const std::size_t p = full.index(i * k, j * k, l * k);
                s_codes += code(s[p]);
                // Maps the signed density from -cut..cut to 0..1: zero density gives 0.5, code 37,
                // and values beyond either end are clamped by code().
                sign_codes += code((sign_rho[p] / nci_rho_cut + 1.0) / 2.0);
            }
    const std::string file = std::filesystem::path(input).filename().string();
    char numbers[200];
    std::snprintf(numbers, sizeof numbers,
                  "\"isovalue\":%g,\"colourRange\":%g,\"rhoCut\":%g,\"codes\":%d,"
                  "\"spacing\":%.6g,\"every\":%zu,",
                  nci_isovalue, nci_colour_range, nci_rho_cut, top_code, page.spacing, k);
    std::string data = "{";
    data += numbers;
    data += "\"cubeHeader\":";
    data += json_text(cube_header(page, mol, "nci.html", "s and sign(lambda2)rho"));
    data += ",\"graph\":";
    data += graph_json(g, mol, view, input);
    data += '}';
    return filled_page(nci_page_template(),
                       {{"@TITLE@", html_escaped("Non-covalent interactions of " + file)},
                        {"@DATA@", data},
                        {"@S@", s_codes},
                        {"@SIGNRHO@", sign_codes},
                        {"@THREEDMOL@", "/*\n" + std::string(threedmol_licences()) + "*/\n" +
                                            std::string(threedmol_library())}});
}

}  // namespace bondpath
