// The --map command: the graph searched, the map made, its five files written into a staging
// folder and moved into the map's folder once all are complete.
#include "bondpath/cli/plane_map_command.hpp"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "bondpath/cli/output_folder.hpp"
#include "bondpath/maps/map_files.hpp"
#include "bondpath/maps/map_svg.hpp"
#include "bondpath/maps/plane_map.hpp"
#include "bondpath/report/report_file.hpp"
#include "bondpath/topology/graph.hpp"

namespace bondpath {

namespace {

namespace fs = std::filesystem;

// A usage error: the atoms or options give no map.
class NoMap : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The number of values in --map-extent picks its meaning: {4} is a margin of 4 bohr, {-5,5,-3,3} a
// rectangle, none keeps MapOptions' own margin. Two or three values throw NoMap.
MapOptions map_options(const MapRequest& request, unsigned threads) {
    MapOptions o;
    if (request.extent.size() == 1) {
        o.margin = request.extent[0];
    } else if (request.extent.size() == 4) {
        o.extent =
            Extent{request.extent[0], request.extent[1], request.extent[2], request.extent[3]};
    } else if (!request.extent.empty()) {
        throw NoMap(
            "--map-extent takes one number (the margin round the atoms, bohr) or four "
            "(x0,x1,y0,y1 in the map's plane, bohr)");
    }
    o.resolution = request.resolution;
    // An empty list means the option was not given, and the default levels already in `o` stand.
    if (!request.levels.empty()) o.levels = request.levels;
    o.paths_per_nucleus = request.paths;
    o.threads = threads;
    return o;
}

// The indices must be valid for mol.atoms, as resolve_atom returns them; they are not checked
// again. Each atom is compared with those before it, which covers the pairs 0-1, 0-2 and 1-2.
void check_atoms(const Molecule& mol, const std::array<std::size_t, 3>& atoms) {
    for (std::size_t k = 0; k < 3; ++k) {
        const Atom& atom = mol.atoms[atoms[k]];
        if (atom.ghost)
            throw NoMap(atom.label + " is a ghost atom: it has no nucleus to put in the plane");
        for (std::size_t j = 0; j < k; ++j)
            if (atoms[j] == atoms[k]) throw NoMap("--map names " + atom.label + " twice");
    }
}

}  // namespace

// Works in two stages, each with its own exit status: the first try block only checks atoms and
// options and gives 2, the second does the search and the writing and gives 1. Nothing on disk is
// touched in the first.
int run_plane_map(const MapRequest& request, const std::array<std::size_t, 3>& atoms,
                  const std::string& input, bool force, unsigned threads, bool crlf,
                  const LoadedMolecule& l, const wfn::OrbitalDensity& density,
                  const DensityField& field, std::ostream& out, std::ostream& err) {
    const Molecule& mol = l.mol;
    const std::string a = mol.atoms[atoms[0]].label, b = mol.atoms[atoms[1]].label,
                      c = mol.atoms[atoms[2]].label;
    // The default name uses the file's own labels, not the user's spelling: atoms typed as "c1",
    // "2" and "h3" may give map-C1-O2-H3.
    const std::string dir_name =
        request.output_dir.empty() ? "map-" + a + "-" + b + "-" + c : request.output_dir;
    MapOptions options;
    try {
        check_atoms(mol, atoms);
        options = map_options(request, threads);
        check_map_options(options);
        // The plane and the options are checked before the search: a usage error costs nothing.
        (void)plane_through(mol.atoms[atoms[0]].position, mol.atoms[atoms[1]].position,
                            mol.atoms[atoms[2]].position);
        // Called only for the exception it may throw; the grid is dropped. Four given numbers fix
        // the rectangle already, so it can be tried out before the search.
        if (options.extent) (void)grid_over(*options.extent, options.resolution);
    } catch (const std::invalid_argument& e) {
        // plane_through and the option checks report unusable input as std::invalid_argument,
        // which carries no option name, so the message puts --map and the atoms in front. NoMap's
        // texts are complete as they are.
        err << "bondpath: --map " << a << "," << b << "," << c << ": " << e.what()
            << "\nRun 'bondpath --help' for usage.\n";
        return 2;
    } catch (const NoMap& e) {
        err << "bondpath: " << e.what() << "\nRun 'bondpath --help' for usage.\n";
        return 2;
    }
    try {
        const fs::path dir(dir_name);
        // The folder is looked at before the search, so a refusal comes at once and not after the
        // whole calculation. The same listing later tells commit() what to replace.
        const OutputFolder earlier = look_at_own_files(dir, [](std::string_view name) {
            return std::find(std::begin(map_run_files), std::end(map_run_files), name) !=
                   std::end(map_run_files);
        });
        if (!earlier.foreign.empty() && !force)
            throw std::runtime_error(
                dir_name + " holds what bondpath --map does not write (" +
                listed_names(earlier.foreign) +
                "): name another --output-dir, or give --force to write there all the same (an "
                "earlier map's files are replaced, the rest is left alone)");
        GraphOptions graph_options;
        graph_options.threads = threads;
        // The graph covers the whole molecule, not just the three atoms, and make_plane_map takes
        // from it what it needs for the plane.
        const MolecularGraph g = find_molecular_graph(field, mol, graph_options);
        const PlaneMap map =
            make_plane_map(density, field, mol, g, atoms[0], atoms[1], atoms[2], options);

        // Made only after the map exists, so a failing search leaves no folder behind. From here
        // an exception runs the destructor, which clears the staging folder.
        StagedOutput staged(dir);
        const auto write = [&](const char* name, const std::string& text) {
            write_atomically(staged.path() / name, [&](const ReportSink& sink) { sink(text); });
        };
        write("map.dat", map_dat(map, mol, input, crlf));
        write("map-lines.dat", map_lines_dat(map, mol, input, crlf));
        write("map-points.dat", map_points_dat(map, mol, input, crlf));
        write("map-rho.svg", map_svg(map, mol, MapField::rho, input));
        write("map-laplacian.svg", map_svg(map, mol, MapField::laplacian, input));
        // Until this call the earlier map's files are still in place; they are removed and the
        // five new ones moved in here.
        staged.commit(earlier);

        std::size_t counts[3] = {};
        // The kind's integer value is the index, so the enumeration must stay within 0 to 2 in the
        // order gradient path, surface trace, bond path; a fourth kind needs a larger array and
        // its own words in the message below.
        for (const MapLine& line : map.lines) ++counts[static_cast<int>(line.kind)];
        out << "bondpath: map of the plane of " << a << ", " << b << ", " << c << ": "
            << map.grid.nx << " x " << map.grid.ny << " nodes, " << map.points.size()
            << " critical points in the plane, " << counts[0] << " gradient paths, " << counts[1]
            << " surface traces, " << counts[2]
            << " bond paths: map.dat, map-lines.dat, map-points.dat, map-rho.svg and "
               "map-laplacian.svg in "
            << dir_name << "\n";
        // Foreign entries can reach this point only under force, since without it they were
        // refused above.
        if (force && !earlier.foreign.empty())
            out << "bondpath: note: " << dir_name
                << " also holds what --map does not write, left as it was: "
                << listed_names(earlier.foreign) << "\n";
        return 0;
    } catch (const std::exception& e) {
        err << "bondpath: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace bondpath
