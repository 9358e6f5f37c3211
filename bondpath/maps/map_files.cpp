// The three data files of a plane map.
#include "bondpath/maps/map_files.hpp"

#include <charconv>

namespace bondpath {

namespace {

// Turns a plane map into three texts that share one opening: the source, the three atoms and the
// plane's frame, without which the x and y that follow could not be placed in space. Each function
// picks its line end once and uses it throughout. Numbers go through put(), whose text depends on
// the type passed: the shortest that reads back to the same float or the same double, the longest
// double taking 24 of the 32 characters. The three atom indices of the map must be valid in the
// molecule given.
template <typename T>
void put(std::string& out, T value) {
    char text[32];
    out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

void put_vec(std::string& out, const Vec3& v) {
    for (int k = 0; k < 3; ++k) {
        out += ' ';
        // Adding 0.0 turns -0.0 into 0.0 and leaves other values alone, so an axis along x does
        // not read "1 -0 0".
        put(out, v[k] + 0.0);  // no -0
    }
}

// The lines that open every file: what it is, of which plane, in which frame.
std::string head(const PlaneMap& map, const Molecule& mol, const std::string& source,
                 const char* what, const std::string& end) {
    const std::string a = mol.atoms[map.atoms[0]].label, b = mol.atoms[map.atoms[1]].label,
                      c = mol.atoms[map.atoms[2]].label;
    std::string out = "# " + std::string(what) + " in the plane of " + a + ", " + b + ", " + c +
                      " of " + source + end;
    out += "# origin (bohr):";
    put_vec(out, map.plane.origin);
    out += end + "# x axis:";
    put_vec(out, map.plane.x);
    out += end + "# y axis:";
    put_vec(out, map.plane.y);
    out += end + "# normal:";
    put_vec(out, map.plane.normal);
    out += end;
    out += "# a point (x, y) of the map is origin + x (x axis) + y (y axis), x and y in bohr" + end;
    return out;
}

// These words go into the line headings of the file, so changing one changes the format for
// whatever reads it. The return after the switch serves only a value outside the listed kinds.
const char* kind_name(MapLineKind k) {
    switch (k) {
        case MapLineKind::gradient_path:
            return "gradient-path";
        case MapLineKind::surface_trace:
            return "surface-trace";
        case MapLineKind::bond_path:
            return "bond-path";
    }
    return "";
}

const char* point_name(MapPointKind k) {
    switch (k) {
        case MapPointKind::nucleus:
            return "nucleus";
        case MapPointKind::non_nuclear_maximum:
            return "nna";
        case MapPointKind::bond:
            return "bcp";
        case MapPointKind::ring:
            return "rcp";
        case MapPointKind::cage:
            return "ccp";
    }
    return "";
}

}  // namespace

std::string map_dat(const PlaneMap& map, const Molecule& mol, const std::string& source,
                    bool crlf) {
    const std::string end = crlf ? "\r\n" : "\n";
    std::string out = head(map, mol, source, "rho and its Laplacian", end);
    const MapGrid& g = map.grid;
    out += "# grid: " + std::to_string(g.nx) + " x " + std::to_string(g.ny) + " nodes, spacing ";
    put(out, static_cast<float>(g.spacing));
    out += " bohr, x from ";
    put(out, static_cast<float>(g.extent.x0));
    out += " to ";
    put(out, static_cast<float>(g.extent.x1));
    out += ", y from ";
    put(out, static_cast<float>(g.extent.y0));
    out += " to ";
    put(out, static_cast<float>(g.extent.y1));
    out += end;
    out += "# rows of equal y, a blank line between rows" + end;
    out += "# x y rho laplacian (bohr, bohr, e/bohr^3, e/bohr^5)" + end;
    // An estimate of 48 characters a node, to save regrowing the string; a longer text still fits,
    // as the string grows.
    out.reserve(out.size() + g.nx * g.ny * 48);
    for (std::size_t j = 0; j < g.ny; ++j) {
        // Written before each row but the first, so the file does not end in a blank line.
        if (j > 0) out += end;
        for (std::size_t i = 0; i < g.nx; ++i) {
            const std::size_t k = g.index(i, j);
            // The cast shortens the text: a coordinate of 0.30000000000000004 is written as 0.3.
            // The densities below keep their full double precision.
            put(out, static_cast<float>(g.x(i)));
            out += ' ';
            put(out, static_cast<float>(g.y(j)));
            out += ' ';
            put(out, map.values.rho[k]);
            out += ' ';
            put(out, map.values.laplacian[k]);
            out += end;
        }
    }
    return out;
}

std::string map_lines_dat(const PlaneMap& map, const Molecule& mol, const std::string& source,
                          bool crlf) {
    const std::string end = crlf ? "\r\n" : "\n";
    std::string out = head(map, mol, source, "gradient paths, surface traces and bond paths", end);
    out +=
        "# three blocks (gnuplot's index 0, 1, 2): gradient paths from the nuclei, the traces"
        " of the interatomic surfaces from each bcp, the bond paths;" +
        end + "# each line opens with '# KIND OF' (OF: a nucleus, or the bond A-B), then x y" + end;
    // The list is scanned once for each kind, so the blocks come out in this fixed order however
    // the kinds are mixed in map.lines.
    for (const MapLineKind kind :
         {MapLineKind::gradient_path, MapLineKind::surface_trace, MapLineKind::bond_path}) {
        // The text before already ends its line, so two more line ends make the two blank lines
        // between blocks; the single one below separates lines within a block.
        if (kind != MapLineKind::gradient_path) out += end + end;
        bool first = true;
        for (const MapLine& line : map.lines) {
            if (line.kind != kind) continue;
            if (!first) out += end;
            first = false;
            out += "# " + std::string(kind_name(kind)) + " " + line.of + end;
            for (const MapPoint& p : line.points) {
                put(out, static_cast<float>(p.x));
                out += ' ';
                put(out, static_cast<float>(p.y));
                out += end;
            }
        }
        // Still true only if the kind had no line at all; the block then holds this remark instead
        // of points.
        if (first) out += "# no " + std::string(kind_name(kind)) + " in the plane" + end;
    }
    return out;
}

std::string map_points_dat(const PlaneMap& map, const Molecule& mol, const std::string& source,
                           bool crlf) {
    const std::string end = crlf ? "\r\n" : "\n";
    std::string out = head(map, mol, source, "critical points", end);
    out += "# the critical points within 0.2 bohr of the plane" + end;
    out +=
        "# kind label x y height rho laplacian (height: off the plane, along the normal; bohr,"
        " e/bohr^3, e/bohr^5; label: the atom of a nucleus, the bond of a bcp, else -)" +
        end;
    for (const MapCriticalPoint& p : map.points) {
        out += point_name(p.kind);
        out += ' ';
        // The dash keeps the columns in place: without it a reader splitting at blanks would take
        // x for the label.
        out += p.name.empty() ? "-" : p.name;
        // Position and height are shortened to floats, while rho and the Laplacian in the next
        // loop are written as doubles.
        for (const double v : {p.at.x, p.at.y, p.height}) {
            out += ' ';
            put(out, static_cast<float>(v));
        }
        for (const double v : {p.rho, p.laplacian}) {
            out += ' ';
            put(out, v);
        }
        out += end;
    }
    return out;
}

}  // namespace bondpath
