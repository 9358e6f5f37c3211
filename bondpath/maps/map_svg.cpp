// SVG by hand: a frame for the map, a clip path that holds the lines to it, the contours as
// polylines (pixel coordinates to a tenth of a pixel), the lines of the graph, the points and
// their labels above everything, the legend and the scale below the frame.
#include "bondpath/maps/map_svg.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "bondpath/topology/molecule.hpp"

namespace bondpath {

namespace {

// Draws a plane map as one SVG string. A canvas turns plane coordinates in bohr into pixels, and
// the helpers append elements through it. SVG paints in document order, so the order of the calls
// is the order of the layers: contours and lines inside a clipped group, then the frame, the
// markers and the atom labels, and the legend below. Which markers were drawn is remembered for
// the key at the end. Points and labels lie outside the clipped group and are therefore tested
// against the extent one by one.
constexpr double map_pixels = 640.0;  // the longer side of the map
// Margins in pixels: side on the left and right, top for the title, bottom for the scale bar, the
// legend and the key, whose rows are placed at fixed offsets below the frame.
constexpr double side = 20.0, top = 44.0, bottom = 64.0;
constexpr double bohr_per_angstrom = 1.0 / 0.529177210903;

// Works byte by byte; the cast to unsigned lets the bytes of UTF-8 letters through, which would be
// negative where char is signed.
std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                // Control characters have no place in XML 1.0 text.
                out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
        }
    return out;
}

std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// Holds a reference, so the grid must outlive it. For an extent of -5 to 5 bohr both ways the
// scale is 640 / 10 = 64, and the plane's point (0, 0) lands at x = 20 + 5 * 64 = 340, y = 44 + 5
// * 64 = 364.
struct Canvas {
    const MapGrid& grid;
    double scale = 1.0;  // pixels per bohr
    double px(double u) const { return side + (u - grid.extent.x0) * scale; }
    // SVG's y grows downwards, so heights are measured from the upper edge y1; without this the
    // map would be upside down.
    double py(double v) const { return top + (grid.extent.y1 - v) * scale; }
    double width() const { return grid.extent.width() * scale; }
    double height() const { return grid.extent.height() * scale; }
};

void polyline(std::string& out, const Canvas& c, const std::vector<MapPoint>& points,
              const char* style) {
    // A single point makes no line, so nothing is written for it.
    if (points.size() < 2) return;
    out += "<polyline ";
    out += style;
    out += " points=\"";
    double lx = 0.0, ly = 0.0;
    for (std::size_t k = 0; k < points.size(); ++k) {
        const double x = c.px(points[k].x), y = c.py(points[k].y);
        // Drops points less than a quarter pixel from the last one written, not from the last one
        // seen, so small steps add up: at 0.1 pixel a step every third point is kept. The first
        // and last points are exempt, which keeps closed contours closed and open ones at full
        // length.
        if (k > 0 && k + 1 < points.size() && std::hypot(x - lx, y - ly) < 0.25) continue;
        if (k > 0) out += ' ';
        out += number(x) + "," + number(y);
        lx = x;
        ly = y;
    }
    out += "\"/>\n";
}

void contours(std::string& out, const Canvas& c, const std::vector<double>& values, double level,
              const char* style) {
    for (const Polyline& line : contour_lines(c.grid, values, level))
        polyline(out, c, line.points, style);
}

// The colours match the kinds in the key as well, since map_svg draws the key with the same
// marker().
const char* point_style(MapPointKind k) {
    switch (k) {
        case MapPointKind::nucleus:
            return "fill=\"#000000\" stroke=\"#ffffff\" stroke-width=\"1\"";
        case MapPointKind::non_nuclear_maximum:
            return "fill=\"#ffffff\" stroke=\"#000000\" stroke-width=\"1.5\"";
        case MapPointKind::bond:
            return "fill=\"#2e9b3a\" stroke=\"#ffffff\" stroke-width=\"0.8\"";
        case MapPointKind::ring:
            return "fill=\"#d62728\" stroke=\"#ffffff\" stroke-width=\"0.8\"";
        case MapPointKind::cage:
            return "fill=\"#1f63c8\" stroke=\"#ffffff\" stroke-width=\"0.8\"";
    }
    return "";
}

// A nucleus and a maximum are circles, a bcp a small circle, a ring point a triangle, a cage
// point a square: told apart without colour too.
void marker(std::string& out, MapPointKind k, double x, double y) {
    const std::string style = point_style(k);
    switch (k) {
        case MapPointKind::nucleus:
        case MapPointKind::non_nuclear_maximum:
            out += "<circle cx=\"" + number(x) + "\" cy=\"" + number(y) + "\" r=\"4.5\" " + style +
                   "/>\n";
            break;
        case MapPointKind::bond:
            out += "<circle cx=\"" + number(x) + "\" cy=\"" + number(y) + "\" r=\"3.5\" " + style +
                   "/>\n";
            break;
        case MapPointKind::ring:
            out += "<polygon points=\"" + number(x) + "," + number(y - 4.5) + " " +
                   number(x + 4.2) + "," + number(y + 3) + " " + number(x - 4.2) + "," +
                   number(y + 3) + "\" " + style + "/>\n";
            break;
        case MapPointKind::cage:
            out += "<rect x=\"" + number(x - 3.5) + "\" y=\"" + number(y - 3.5) +
                   "\" width=\"7\" height=\"7\" " + style + "/>\n";
            break;
    }
}

// Only s is escaped. The extra attributes are inserted as they are and must begin with a blank,
// because they follow the closing quote of y directly.
std::string text(double x, double y, const std::string& s, const char* extra = "") {
    return "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\"" + extra + ">" + escaped(s) +
           "</text>\n";
}

std::string file_name(const std::string& path) {
    // Accepts both separators on every platform; a path without one is returned whole.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string levels_legend(const std::vector<double>& levels) {
    // The doubles are compared exactly, so levels that differ in the last bit get the general
    // wording below.
    if (levels == default_levels()) return "{1, 2, 4, 8} \u00d7 10\u207f, n = \u22123 \u2026 1";
    char buf[96];
    // Needs at least one level, as front() and back() are read. It names the first and the last as
    // given, without sorting: {0.1, 0.2} reads "2 levels from 0.1 to 0.2".
    std::snprintf(buf, sizeof buf, "%zu level%s from %g to %g", levels.size(),
                  levels.size() == 1 ? "" : "s", levels.front(), levels.back());
    return buf;
}

// About 90 lines: the picture from top to bottom, one element after the other.
std::string map_svg(const PlaneMap& map, const Molecule& mol, MapField field,
                    const std::string& source) {
    Canvas c{map.grid};
    // One scale for both axes keeps angles and distances true. An extent of 12 by 8 bohr gets 640
    // / 12 = 53.3 pixels a bohr, a frame of 640 by 426.7 and a picture of 680 by 534.7.
    c.scale = map_pixels / std::max(map.grid.extent.width(), map.grid.extent.height());
    const double w = c.width() + 2.0 * side, h = c.height() + top + bottom;
    const std::string a = mol.atoms[map.atoms[0]].label, b = mol.atoms[map.atoms[1]].label,
                      cc = mol.atoms[map.atoms[2]].label;
    std::string out;
    out.reserve(1 << 20);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(w) + "\" height=\"" +
           number(h) + "\" viewBox=\"0 0 " + number(w) + " " + number(h) +
           "\" font-family=\"DejaVu Sans, Helvetica, Arial, sans-serif\">\n";
    out += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    const std::string quantity = field == MapField::rho ? "\u03c1" : "\u2207\u00b2\u03c1";
    out += text(
        side, 26,
        quantity + " in the plane of " + a + ", " + b + ", " + cc + " \u2014 " + file_name(source),
        " font-size=\"16\"");
    out += "<defs><clipPath id=\"map\"><rect x=\"" + number(side) + "\" y=\"" + number(top) +
           "\" width=\"" + number(c.width()) + "\" height=\"" + number(c.height()) +
           "\"/></clipPath></defs>\n";
    // The group sets fill to none for all its lines; SVG would otherwise fill each polyline with
    // black.
    out += "<g clip-path=\"url(#map)\" fill=\"none\" stroke-linejoin=\"round\">\n";
    if (field == MapField::rho) {
        for (const double level : map.levels)
            contours(out, c, map.values.rho, level, "stroke=\"#1f4e9c\" stroke-width=\"0.8\"");
        for (const MapLine& line : map.lines)
            if (line.kind == MapLineKind::gradient_path)
                polyline(out, c, line.points, "stroke=\"#9a9a9a\" stroke-width=\"0.6\"");
    } else {
        // The levels are taken as magnitudes: each is drawn twice, solid at +level and dashed at
        // -level, so the sign can be told without colour.
        for (const double level : map.levels) {
            contours(out, c, map.values.laplacian, level,
                     "stroke=\"#1f4e9c\" stroke-width=\"0.8\"");
            contours(out, c, map.values.laplacian, -level,
                     "stroke=\"#c0392b\" stroke-width=\"0.8\" stroke-dasharray=\"3 2\"");
        }
    }
    // Drawn after the contours, so that surfaces and bond paths lie over them in both kinds of
    // map.
    for (const MapLine& line : map.lines) {
        if (line.kind == MapLineKind::surface_trace)
            polyline(out, c, line.points, "stroke=\"#7a2a8c\" stroke-width=\"1.5\"");
        if (line.kind == MapLineKind::bond_path)
            polyline(out, c, line.points, "stroke=\"#000000\" stroke-width=\"2\"");
    }
    out += "</g>\n";
    out += "<rect x=\"" + number(side) + "\" y=\"" + number(top) + "\" width=\"" +
           number(c.width()) + "\" height=\"" + number(c.height()) +
           "\" fill=\"none\" stroke=\"#000000\" stroke-width=\"1\"/>\n";
    // Indexed by the numeric value of the kind, which must run from 0 to 4 in the order of the
    // names in the key below.
    bool shown[5] = {};
    for (const MapCriticalPoint& p : map.points) {
        if (!map.grid.extent.holds(p.at.x, p.at.y)) continue;
        marker(out, p.kind, c.px(p.at.x), c.py(p.at.y));
        shown[static_cast<int>(p.kind)] = true;
    }
    // Every atom in the plane is labelled at its nucleus, whether or not the search found its
    // maximum there.
    for (const std::size_t i : map.atoms_in_plane) {
        const Vec3& x = mol.atoms[i].position;
        const double u = map.plane.u_of(x), v = map.plane.v_of(x);
        // The label sits 6 pixels right of and above the nucleus. Its white stroke is painted
        // before the fill and forms a rim that keeps the letters readable over the lines.
        if (map.grid.extent.holds(u, v))
            out += text(c.px(u) + 6, c.py(v) - 6, mol.atoms[i].label,
                        " font-size=\"13\" font-weight=\"bold\" fill=\"#000000\" stroke=\"#ffffff\""
                        " stroke-width=\"3\" paint-order=\"stroke\"");
    }

    // Below the frame: the scale bar, the levels and the key of the points.
    const double y0 = top + c.height();
    const double angstrom = bohr_per_angstrom * c.scale;
    // One angstrom, or half of one where it would pass 40 % of the frame's width. At 64 pixels a
    // bohr it is 120.9 pixels and stays; at 160 it would be 302.4, over 256 for a frame 640 wide,
    // so the bar is 151.2.
    const double bar = angstrom <= 0.4 * c.width() ? angstrom : 0.5 * angstrom;
    out += "<path d=\"M" + number(side) + "," + number(y0 + 20) + " h" + number(bar) + " M" +
           number(side) + "," + number(y0 + 15) + " v10 M" + number(side + bar) + "," +
           number(y0 + 15) + " v10\" stroke=\"#000000\" stroke-width=\"1.5\" fill=\"none\"/>\n";
    // The exact comparison holds because bar is either a copy of angstrom or half of it.
    out += text(side + bar + 6, y0 + 24, bar == angstrom ? "1 \u00c5" : "0.5 \u00c5",
                " font-size=\"12\"");
    const std::string unit = field == MapField::rho ? " e/bohr\u00b3" : " e/bohr\u2075";
    out += text(side + bar + 60, y0 + 24,
                field == MapField::rho ? "contours at " + levels_legend(map.levels) + unit
                                       : "contours at \u00b1" + levels_legend(map.levels) + unit +
                                             ", solid positive, dashed negative",
                " font-size=\"11\"");
    out += text(side, y0 + 42,
                field == MapField::rho
                    ? "grey: gradient paths; purple: interatomic surfaces; black: bond paths"
                    : "purple: interatomic surfaces; black: bond paths",
                " font-size=\"11\"");
    double x = side;
    const char* names[5] = {"nucleus", "non-nuclear maximum", "bond critical point",
                            "ring critical point", "cage critical point"};
    for (int k = 0; k < 5; ++k) {
        // The nucleus is in the key even if no such marker was drawn; the other kinds appear only
        // if one was.
        if (!shown[k] && k != 0) continue;
        marker(out, static_cast<MapPointKind>(k), x + 5, y0 + 55);
        out += text(x + 13, y0 + 59, names[k], " font-size=\"11\"");
        // SVG offers no text width here, so it is estimated at 6.2 pixels a character: "nucleus"
        // advances x by 22 + 7 * 6.2 = 65.4. The length counts bytes, which suits names in plain
        // ASCII.
        x += 22 + 6.2 * static_cast<double>(std::char_traits<char>::length(names[k]));
    }
    out += "</svg>\n";
    return out;
}

}  // namespace bondpath
