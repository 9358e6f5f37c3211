// --nci and --cube: the box, the folder looked at before anything is computed, the grid on
// every core, the molecular graph for the page, then every file into the staging folder and
// all moved into place at once.
#include "bondpath/cli/grid_commands.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "bondpath/cli/output_folder.hpp"
#include "bondpath/grids/box_grid.hpp"
#include "bondpath/grids/cube_file.hpp"
#include "bondpath/grids/nci.hpp"
#include "bondpath/report/graph_page_files.hpp"
#include "bondpath/report/graph_views.hpp"
#include "bondpath/report/report_file.hpp"
#include "bondpath/topology/graph.hpp"
#include "bondpath/topology/parallel.hpp"

namespace bondpath {

namespace fs = std::filesystem;

// Computes the requested quantities on one box grid around the molecule and writes each as a cube
// file, with a scatter text and a page as well for an nci run. The names in this list decide which
// files in the output folder count as the command's own. Any other name there makes run_grids
// refuse the folder before it evaluates anything, so a new output file needs an entry here, or the
// next run into the same folder is refused. Results are gathered in a staging folder and committed
// last; errors derived from std::exception become one message and exit status 1.
const std::vector<std::string> grid_run_files = {
    "nci-s.cube", "nci-sign-rho.cube", "nci.dat", "nci.html", "nci.png", "nci.svg",
    "rho.cube",   "laplacian.cube",    "G.cube",  "V.cube",   "H.cube"};

namespace {

struct CubeOf {
    GridQuantity quantity;
    const char* file;
    const char* title;
};

// Each quantity that run_grids can put into its wanted list needs a row here, and each file name
// must also stand in grid_run_files.
const CubeOf cube_files[] = {
    {GridQuantity::s, "nci-s.cube", "reduced density gradient s"},
    {GridQuantity::sign_lambda2_rho, "nci-sign-rho.cube", "sign(lambda2) rho"},
    {GridQuantity::rho, "rho.cube", "electron density rho"},
    {GridQuantity::laplacian, "laplacian.cube", "Laplacian of rho"},
    {GridQuantity::g, "G.cube", "kinetic energy density G"},
    {GridQuantity::v, "V.cube", "potential energy density V"},
    {GridQuantity::h, "H.cube", "total energy density H"},
};

// Takes the name in either case, so "G" and "g" are the same cube. The two nci quantities have no
// name here: only an nci run adds them.
GridQuantity cube_quantity(const std::string& name) {
    std::string lower = name;
    // Compares with the ASCII range instead of calling tolower, so the locale plays no part and
    // other bytes stay as they are.
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower == "rho") return GridQuantity::rho;
    if (lower == "laplacian") return GridQuantity::laplacian;
    if (lower == "g") return GridQuantity::g;
    if (lower == "v") return GridQuantity::v;
    if (lower == "h") return GridQuantity::h;
    throw std::invalid_argument("no cube of '" + name + "' (rho, laplacian, G, V or H)");
}

const CubeOf& cube_of(GridQuantity q) {
    for (const CubeOf& c : cube_files)
        if (c.quantity == q) return c;
    // Reached only when a quantity has no row in cube_files, which is a mistake in the program and
    // not in the request.
    throw std::logic_error("no cube file for a quantity");
}

// The steady clock never runs backwards, so a change of the system time cannot distort a duration.
double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string seconds_text(double seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f s", seconds);
    return buf;
}

}  // namespace

int run_grids(const GridRequest& request, const LoadedMolecule& loaded,
              const wfn::OrbitalDensity& density, const wfn::DensityField& field, std::ostream& out,
              std::ostream& err, TerminalProgress* progress) {
    try {
        const auto started = std::chrono::steady_clock::now();
        std::vector<GridQuantity> wanted;
        // This assignment replaces the whole list, so it has to come before the loop that appends
        // the cubes.
        if (request.nci) wanted = {GridQuantity::s, GridQuantity::sign_lambda2_rho};
        for (const std::string& name : request.cubes) {
            const GridQuantity q = cube_quantity(name);
            // Keeps the first mention only: "rho" and "RHO" together give one rho.cube.
            if (std::find(wanted.begin(), wanted.end(), q) == wanted.end()) wanted.push_back(q);
        }
        const BoxGrid grid = box_around(loaded.mol, request.spacing);
        const fs::path dir = request.output_dir;
        const OutputFolder earlier = look_at_own_files(dir, [](std::string_view name) {
            return std::find(grid_run_files.begin(), grid_run_files.end(), name) !=
                   grid_run_files.end();
        });
        if (!earlier.foreign.empty())
            throw std::runtime_error(
                request.output_dir + " holds what bondpath --nci and --cube do not write (" +
                listed_names(earlier.foreign) + "): name another --output-dir");

        GridOptions options;
        options.threads = request.threads;
        options.progress = progress;
        const BoxValues values = evaluate_box(density, grid, wanted, options);
        // Counted from the start of the run, so the checks of names and folder are included.
        const double grid_seconds = seconds_since(started);
        // Stays empty without nci; only the nci branch below reads it.
        MolecularGraph graph;
        const auto graph_started = std::chrono::steady_clock::now();
        if (request.nci) {
            GraphOptions g;
            g.threads = request.threads;
            g.progress = progress;
            // The graph is searched on `field` while the grid used `density`, so a wrapper passed
            // as `field` sees only the evaluations of this search.
            graph = find_molecular_graph(field, loaded.mol, g);
        }
        if (progress != nullptr) progress->clear();
        const double graph_seconds = seconds_since(graph_started);

        StagedOutput staged(dir);
        std::vector<std::string> written;
        char spacing[64];
        std::snprintf(spacing, sizeof spacing, ", %.4g-bohr grid", grid.spacing);
        // One comment serves every cube of the run, so with nci the no-data values are also named
        // in a rho.cube. The input appears without its directories: "dir/a.wfn" at spacing 0.1
        // without nci gives "a.wfn, 0.1-bohr grid".
        const std::string comment =
            fs::path(request.input).filename().string() + spacing +
            (request.nci ? "; s = 100 and sign(lambda2)rho = 0: no data" : "");
        for (const GridQuantity q : wanted) {
            const CubeOf& c = cube_of(q);
            write_cube(staged.path() / c.file, grid, loaded.mol, values.of(q),
                       std::string("bondpath: ") + c.title + " (" + quantity_unit(q) + ")", comment,
                       request.threads);
            written.push_back(c.file);
        }
        if (request.nci) {
            const std::string scatter = nci_scatter_text(values, request.input);
            write_atomically(staged.path() / "nci.dat",
                             [&](const ReportSink& sink) { sink(scatter); });
            written.push_back("nci.dat");
            const FlatViews views = choose_flat_views(graph, loaded.mol);
            const std::string page =
                nci_html(values, graph, loaded.mol, views.views.front(), request.input);
            // An empty page is skipped and stays out of `written`, so the closing message does not
            // list it.
            if (!page.empty()) {
                write_atomically(staged.path() / "nci.html",
                                 [&](const ReportSink& sink) { sink(page); });
                written.push_back("nci.html");
            }
        }
        // Must follow the last write: a failure before this point skips the commit.
        staged.commit(earlier);

        char line[400];
        // snprintf cuts the text off at the buffer's size. The folder and the file names, whose
        // length has no bound, are therefore streamed separately below.
        std::snprintf(
            line, sizeof line,
            "bondpath: grid of %zu x %zu x %zu points, %.4g bohr apart (%zu "
            "evaluated; %zu of %zu bricks of 4 x 4 x 4 points empty) in %.2f s on %u "
            "thread%s%s, %.1f s in all; in ",
            grid.n[0], grid.n[1], grid.n[2], grid.spacing, values.evaluated, values.skipped_bricks,
            values.bricks, grid_seconds, worker_count(request.threads),
            worker_count(request.threads) == 1 ? "" : "s",
            request.nci ? (", the molecular graph in " + seconds_text(graph_seconds)).c_str() : "",
            seconds_since(started));
        std::string files;
        for (std::size_t k = 0; k < written.size(); ++k) files += (k ? ", " : "") + written[k];
        out << line << request.output_dir << ": " << files << "\n";
        if (request.nci && !graph_page_built())
            out << "bondpath: note: no nci.html: this bondpath was built without 3Dmol.js\n";
        return 0;
    } catch (const std::exception& e) {
        // An exception may have skipped the clear above, and the progress line would then run into
        // the error message.
        if (progress != nullptr) progress->clear();
        err << "bondpath: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace bondpath
