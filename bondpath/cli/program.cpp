// Command line (CLI11: the usual --help, --version and usage errors), atom names, and the
// report written to a temporary file beside the output and renamed over it only when it is
// complete, so a failed run never leaves a half report or spoils an old one.
#include "bondpath/cli/program.hpp"

#include <CLI/CLI.hpp>
#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "bondpath/cli/all_bonds.hpp"
#include "bondpath/cli/grid_commands.hpp"
#include "bondpath/cli/plane_map_command.hpp"
#include "bondpath/cli/progress.hpp"
#include "bondpath/report/energy.hpp"
#include "bondpath/report/graph_findings.hpp"
#include "bondpath/report/report_file.hpp"
#include "bondpath/report/report_header.hpp"
#include "bondpath/report/report_writer.hpp"
#include "bondpath/topology/critical_point.hpp"
#include "bondpath/topology/graph.hpp"
#include "bondpath/topology/path.hpp"
#include "wavefunction/density/density.hpp"
#include "wavefunction/formats/read.hpp"
#include "wavefunction/formats/text_cursor.hpp"

namespace bondpath {

namespace {

#ifdef BONDPATH_CRLF
constexpr bool native_crlf = true;  // the Windows program writes Windows text files
#else
constexpr bool native_crlf = false;
#endif

// Atoms named on the command line that the file does not give (unknown, the same twice, a
// ghost): a usage error, exit status 2, as bondprofile's --ref has it.
class AtomNotUsable : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An atom named by its label in any letter case ("C1", "c1") or by its number ("1").
std::size_t resolve_atom(const Molecule& mol, const std::string& name, const std::string& file) {
    // Numbers are tried first and count from 1, so "1" gives index 0. A number out of range, such
    // as "0" or one past the last atom, falls through to the label search and ends in the error
    // below.
    if (const auto number = wfn::parse_int(name)) {
        if (*number >= 1 && static_cast<std::size_t>(*number) <= mol.atoms.size())
            return static_cast<std::size_t>(*number - 1);
    }
    const std::string wanted = wfn::lower(name);
    for (std::size_t i = 0; i < mol.atoms.size(); ++i)
        if (wfn::lower(mol.atoms[i].label) == wanted) return i;
    std::string list;
    // The message lists at most 40 labels, with " ..." after them when the molecule has more.
    for (std::size_t i = 0; i < mol.atoms.size() && i < 40; ++i) list += " " + mol.atoms[i].label;
    if (mol.atoms.size() > 40) list += " ...";
    throw AtomNotUsable("no atom '" + name + "' in " + file + " (its atoms are" + list + ")");
}

// Whether two paths name one file, as far as their text tells (no file is looked at).
bool same_file(const std::string& a, const std::string& b) {
    // Both paths are made absolute and then tidied as text, so "qx_pro.out" and "./qx_pro.out"
    // agree. Links are not followed, so two names for one file by way of a link count as
    // different.
    std::error_code ea, eb;
    const std::filesystem::path pa = std::filesystem::absolute(a, ea).lexically_normal();
    const std::filesystem::path pb = std::filesystem::absolute(b, eb).lexically_normal();
    // If either path cannot be made absolute, the texts are compared as typed.
    return ea || eb ? a == b : pa == pb;
}

// The parser admits only au, eang and none, so the last branch stands for au.
UnitStyle unit_style(const std::string& units) {
    return units == "eang"   ? UnitStyle::angstrom
           : units == "none" ? UnitStyle::none
                             : UnitStyle::atomic;
}

// The options that --all and the two-atom call share out between them, to check after the parse.
struct OptionsToCheck {
    // These pointers belong to the CLI::App and are good only while it lives. They are kept for
    // count(), which tells an option that was given from a field that merely holds its default.
    CLI::Option* energy = nullptr;
    CLI::Option* output_dir = nullptr;
    CLI::Option* force = nullptr;
    CLI::Option* nci = nullptr;
    CLI::Option* cube = nullptr;
    CLI::Option* spacing = nullptr;
};

// The options of --map, bound to the fields of `m`.
void add_map_options(CLI::App& app, MapRequest& m) {
    // One to three values are let through, joined by commas or apart, so that a wrong number meets
    // check_map_combinations and its plainer message.
    app.add_option("--map", m.atoms,
                   "instead of ATOM1 ATOM2: the plane map of three atoms (A,B,C): rho and its\n"
                   "Laplacian in their plane with the gradient paths, interatomic surfaces,\n"
                   "bond paths and critical points there, in map.dat, map-lines.dat,\n"
                   "map-points.dat, map-rho.svg and map-laplacian.svg in the output folder\n"
                   "(--output-dir, default map-A-B-C)")
        ->expected(1, 3)
        ->delimiter(',')
        ->type_name("A,B,C");
    // The parser can only bound the count, so two or three values pass here;
    // check_map_combinations refuses them.
    app.add_option("--map-extent", m.extent,
                   "the map's rectangle: a margin round the atoms in the plane (bohr, default\n"
                   "3), or X0,X1,Y0,Y1 in the map's own coordinates (bohr, as map.dat gives them)")
        ->expected(1, 4)
        ->delimiter(',')
        ->type_name("BOHR|X0,X1,Y0,Y1");
    app.add_option("--map-resolution", m.resolution,
                   "grid nodes along the map's longer side (default 200)")
        ->check(CLI::Range(std::size_t{3}, std::size_t{2000}));
    app.add_option("--map-levels", m.levels,
                   "rho's contour levels, e/bohr^3, comma-separated (default {1,2,4,8} x 10^k,\n"
                   "k = -3 .. 1); the Laplacian's are the same with both signs")
        ->delimiter(',')
        ->type_name("L1,L2");
    // Zero is allowed and asks for a map without gradient paths.
    app.add_option("--map-paths", m.paths,
                   "gradient paths from each nucleus in the plane, at even angles (default 24)")
        ->check(CLI::Range(std::size_t{0}, std::size_t{720}));
}

// The positionals and options, each bound to its field of `r`.
OptionsToCheck add_options(CLI::App& app, Request& r) {
    // A path such as /data/x.wfn is a file, never a Windows-style /option.
    app.allow_windows_style_options(false);
    app.add_option("WAVEFUNCTION", r.input, "wavefunction file (.fchk, Molden, .wfn, .wfx)")
        ->required();
    // Neither atom is marked required, because --all, --map, --nci and --cube go without them.
    // check_combinations asks for both when none of these is given.
    app.add_option("ATOM1", r.atom1, "first atom; the back profile runs toward it");
    app.add_option("ATOM2", r.atom2, "second atom; the forward profile runs toward it");
    app.add_option("--step", r.step, "distance between points along the path, bohr (default 0.05)")
        ->check(CLI::Validator(
            [](std::string& text) {
                double value = 0.0;
                const bool in = CLI::detail::lexical_cast(text, value) && spacing_in_range(value);
                return in ? std::string() : "Value " + text + " not in range 1e-08 to 0.2";
            },
            "FLOAT in range 1e-08 to 0.2"));
    app.add_option("--units", r.units, "units the report states and uses (default au)")
        ->check(CLI::IsMember({"au", "eang", "none"}));
    app.add_option("--output", r.output, "report file to write (default qx_pro.out)");
    OptionsToCheck o;
    o.energy = app.add_option(
        "--energy", r.energy,
        "also write the energy densities G, V and H at every point of the report's path to\n"
        "this CSV file (energy.csv in every bond folder of --all)");
    app.add_flag("--all", r.all,
                 "instead of ATOM1 ATOM2: every critical point and bond of the molecule, with\n"
                 "bonds.txt, bonds.csv, critical_points.csv, summary.csv (the molecule's\n"
                 "counts, sum and notes in one row), graph.dat, graph.pdb (for molecular\n"
                 "viewers), graph.html (the graph in 3D, in a browser) and a folder\n"
                 "with the report and energy densities of each bond (A-B/qx_pro.out,\n"
                 "A-B/energy.csv) in the output folder");
    app.add_flag("--atoms", r.atoms,
                 "with --all: also the atomic basins, each integrated between its zero-flux\n"
                 "surfaces: population, charge, L, kinetic energies K and G, the atomic energy\n"
                 "where the file gives E, volumes inside 0.001 and 0.002, the atomic dipole\n"
                 "(and the spin population of open shells), in atoms.csv and atoms.txt; the\n"
                 "atoms of graph.html coloured by charge");
    // The default 64 gives 64 x 128 = 8192 directions for each atom and 96 gives 96 x 192 = 18432,
    // which is 2.25 times as many: the cost grows with the square of this number.
    app.add_option("--atoms-theta", r.atoms_theta,
                   "with --atoms: the rays' Gauss-Legendre nodes in cos theta, twice as many in\n"
                   "phi (default 64; 96 for more accuracy at 2.2 times the time)")
        ->check(CLI::Range(8, 400));
    o.output_dir = app.add_option(
        "--output-dir", r.output_dir,
        "folder of --all (default bonds). It is --all's own: the bond folders and files of an\n"
        "earlier --all run there (recognised by its bonds.csv) are removed first, and a folder\n"
        "that holds anything else is refused, untouched; of --map likewise (default\n"
        "map-A-B-C), an earlier map's files replaced; of --nci (default nci) and --cube (default\n"
        "cubes) likewise");
    o.nci = app.add_flag(
        "--nci", r.nci,
        "instead of ATOM1 ATOM2: the non-covalent interactions on a grid over the molecule:\n"
        "nci-s.cube (the reduced density gradient s), nci-sign-rho.cube (sign(lambda2) rho),\n"
        "nci.dat (the points of the plot of s against sign(lambda2) rho; bondprofile-plot\n"
        "--nci draws it) and nci.html (the s = 0.5 surface in 3D, in a browser)");
    // check tests the names without rewriting them, so r.cubes keeps the letter case the user
    // typed ("g", "RHO"), and that is what run_grids receives.
    o.cube =
        app.add_option(
               "--cube", r.cubes,
               "instead of ATOM1 ATOM2, or beside --nci: cube files of these, on the same grid:\n"
               "rho, laplacian, G, V, H (rho.cube, laplacian.cube, G.cube, V.cube, H.cube)")
            ->delimiter(',')
            ->check(CLI::IsMember({"rho", "laplacian", "G", "V", "H"}, CLI::ignore_case));
    // The number of grid points grows with the inverse cube of the spacing: half the spacing makes
    // about eight times the points.
    o.spacing = app.add_option("--spacing", r.spacing,
                               "distance between the points of the grid of --nci and --cube, "
                               "bohr (default 0.1)")
                    ->check(CLI::Range(0.01, 2.0));
    // The flag is declared for all commands alike; check_combinations refuses it with --nci or
    // --cube and in the two-atom call.
    o.force = app.add_flag(
        "--force", r.force,
        "with --all or --map: write into an output folder that holds more than an earlier run\n"
        "(its bond folders and files, or its map, are replaced, the rest is left alone)");
    add_map_options(app, r.map);
    // The range applies to a typed value only. Without the option r.threads keeps its default, so
    // a user cannot type 0 to ask for one thread per core.
    app.add_option("--threads", r.threads, "threads of --all and --map (default: one per core)")
        ->check(CLI::Range(1u, 1024u));
    // As with --cube, the name is passed on in the letter case typed.
    app.add_option("--density", r.density,
                   "formatted checkpoints: the density to use, scf, mp2, mp3, cc or ci (default: "
                   "the most correlated one the file holds)")
        ->check(CLI::IsMember({"scf", "mp2", "mp3", "cc", "ci"}, CLI::ignore_case));
    return o;
}

// --map's combinations: three atoms, and none of the other commands' atoms or files.
void check_map_combinations(const CLI::App& app, const Request& r, const OptionsToCheck& o) {
    if (r.map.atoms.size() != 3)
        throw CLI::ValidationError("--map takes three atoms, as A,B,C or A B C");
    if (r.all) throw CLI::ValidationError("--all and --map are two different runs");
    if (!r.atom1.empty()) throw CLI::ValidationError("--map takes its atoms, not ATOM1 ATOM2");
    // The count is needed for --output, whose field holds a default file name even when the user
    // gave none.
    if (app.count("--output") > 0 || o.energy->count() > 0)
        throw CLI::ValidationError("--map writes into --output-dir, not --output or --energy");
    if (r.map.extent.size() != 1 && r.map.extent.size() != 4 && !r.map.extent.empty())
        throw CLI::ValidationError(
            "--map-extent takes one number (a margin) or four (X0,X1,Y0,Y1)");
}

// The combinations of options that the parse alone lets through; throws CLI's errors.
void check_combinations(const CLI::App& app, const Request& r, const OptionsToCheck& o) {
    // The checks run from the grid commands to --map and then to --all and the two-atom call. Each
    // stage may rely on the earlier ones: past the grid's return no grid option is set, and past
    // the map's return only --all or two atoms remain.
    const bool grid = r.nci || !r.cubes.empty();
    const bool map = !r.map.atoms.empty();
    if (grid && map) throw CLI::ValidationError("--nci and --cube go without --map");
    if (grid && r.all) throw CLI::ValidationError("--nci and --cube do not go with --all");
    if (grid && !r.atom1.empty()) throw CLI::ValidationError("--nci and --cube take no atoms");
    if (grid && (app.count("--output") > 0 || o.energy->count() > 0 || o.force->count() > 0))
        throw CLI::ValidationError("--nci and --cube write into --output-dir only");
    if (!grid && o.spacing->count() > 0)
        throw CLI::ValidationError("--spacing goes with --nci or --cube");
    // Grid and map together were refused above, so the map's own checks see a plain --map run.
    if (map) check_map_combinations(app, r, o);
    if (grid)
        for (const char* option :
             {"--map-extent", "--map-resolution", "--map-levels", "--map-paths"})
            if (app.count(option) > 0)
                throw CLI::ValidationError(std::string(option) + " goes with --map");
    // A grid run needs no atoms and may use --output-dir, so it must leave before the checks
    // below, which would refuse both.
    if (grid) return;
    if (r.all && !r.atom1.empty()) throw CLI::ValidationError("--all takes no atoms");
    if (r.atoms && !r.all) throw CLI::ValidationError("--atoms goes with --all");
    // The count tells a typed value from the default, which is always there and would otherwise
    // trip this check in every run without --atoms.
    if (app.count("--atoms-theta") > 0 && !r.atoms)
        throw CLI::ValidationError("--atoms-theta goes with --atoms");
    if (r.all && app.count("--output") > 0)
        throw CLI::ValidationError("--all writes into --output-dir, not --output");
    if (r.all && o.energy->count() > 0)
        throw CLI::ValidationError("--all writes energy.csv into every bond folder, not --energy");
    // Both files are written by the same run, so one name for the two would leave only one of
    // them. r.output may be the default here: --energy qx_pro.out alone is refused too.
    if (!r.energy.empty() && same_file(r.energy, r.output))
        throw CLI::ValidationError("--energy and --output name the same file");
    if (!r.all && !map && o.output_dir->count() > 0)
        throw CLI::ValidationError("--output-dir goes with --all or --map");
    if (!r.all && !map && o.force->count() > 0)
        throw CLI::ValidationError("--force goes with --all or --map");
    // --map has its atoms already, so it leaves before its own options are refused and ATOM1 is
    // asked for.
    if (map) return;
    for (const char* option : {"--map-extent", "--map-resolution", "--map-levels", "--map-paths"})
        if (app.count(option) > 0)
            throw CLI::ValidationError(std::string(option) + " goes with --map");
    // The constructor with an exit code takes the message as it stands; the one used for ATOM2
    // below adds " is required" to the name.
    if (!r.all && r.atom1.empty())
        throw CLI::RequiredError("ATOM1 is required (or --all for every bond)",
                                 CLI::ExitCodes::RequiredError);
    if (!r.all && r.atom2.empty()) throw CLI::RequiredError("ATOM2");
}

}  // namespace

// An empty result means that the request is complete and the run goes on. A number is the exit
// status of a call that ends here: 0 for help and version, 2 for a usage error.
std::optional<int> parse_command_line(const std::vector<std::string>& args, Request& r,
                                      std::ostream& out, std::ostream& err) {
    CLI::App app{
        "Writes the bond-path report of one bond (the file that bondprofile reads) from a\n"
        "wavefunction file: formatted checkpoint (.fchk), Molden, AIM .wfn or .wfx, told apart\n"
        "by their content; every file must pass a self-check (orthonormal occupied orbitals,\n"
        "the right electron count) or it is refused. It finds the bond critical point between\n"
        "ATOM1 and ATOM2 and follows the gradient path of the density from it to both nuclei,\n"
        "writing density, gradient and Hessian at every point. Atoms without their core (an\n"
        "effective core potential, or a valence-only file such as xtb's) get a spherical\n"
        "model core back.\n"
        "Atoms are named as the report's atom table names them: element symbol and position in\n"
        "the file (C1, H3), in any letter case, or by the position alone.\n"
        "Exit status: 0 done, 1 error (the output file is left as it was), 2 usage error;\n"
        "an atom that the file does not have (or a ghost atom, or the same atom twice) is a\n"
        "usage error, as for bondprofile --ref.",
        "bondpath"};
    // The options write straight into r, so on a usage error r may be partly filled and is not to
    // be used.
    const OptionsToCheck to_check = add_options(app, r);
    app.set_version_flag("--version", std::string("bondpath ") + BONDPROFILE_VERSION);

    // CLI11's parse of a vector takes the arguments last first (it pops them off the back as
    // it goes), so the command line's order is turned round once here.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
        // Inside the try block, so that its errors are printed in the same form as the parser's
        // own.
        check_combinations(app, r, to_check);
        // r.output_dir alone cannot tell whether the user chose it, since it holds the default of
        // --all. run_request needs to know, because the grid commands have default folders of
        // their own.
        r.output_dir_given = to_check.output_dir->count() > 0;
        // Copied only when given: an empty map.output_dir is what makes run_plane_map build the
        // name map-A-B-C from the atoms.
        if (to_check.output_dir->count() > 0) r.map.output_dir = r.output_dir;
    } catch (const CLI::CallForHelp&) {
        // CLI11 reports help and version as exceptions derived from ParseError, so these two
        // handlers must come before the general one, or asking for help would end with status 2.
        out << app.help();
        return 0;
    } catch (const CLI::CallForVersion& v) {
        out << v.what() << "\n";
        return 0;
    } catch (const CLI::ParseError& e) {
        err << "bondpath: " << e.what() << "\nRun 'bondpath --help' for usage.\n";
        return 2;
    }

    return std::nullopt;
}

namespace {

// The bond's two atoms (0-based).
struct BondAtoms {
    std::size_t a = 0, b = 0;
};

// The bond the request names; throws AtomNotUsable with the message for the user.
BondAtoms name_bond(const LoadedMolecule& l, const Request& r) {
    // The braces evaluate left to right, so with two bad names the message is about ATOM1.
    const BondAtoms bond{resolve_atom(l.mol, r.atom1, r.input),
                         resolve_atom(l.mol, r.atom2, r.input)};
    // Indices are compared, not the typed names, so "C1" and "1" are caught as the same atom when
    // C1 is the file's first.
    if (bond.a == bond.b)
        throw AtomNotUsable("ATOM1 and ATOM2 name the same atom, " + l.mol.atoms[bond.a].label);
    for (const std::size_t i : {bond.a, bond.b})
        if (l.mol.atoms[i].ghost)
            throw AtomNotUsable(l.mol.atoms[i].label + " in " + r.input +
                                " is a ghost atom: it carries basis functions but no nucleus, so "
                                "no bond path ends there");
    return bond;
}

// The one line that tells what was written.
std::string summary_line(const LoadedMolecule& l, const BondAtoms& bond,
                         const ReportSummary& summary, const std::string& output) {
    // The numbers come from the critical point that the report was written with, not from a second
    // calculation, so this line and the file agree.
    const CriticalPoint& cp = summary.bcp;
    const EnergyDensities e = energy_densities(cp.property);
    const std::string notes = density_notes(l.w);
    const std::string caveat = density_caveat(l.w);
    char numbers[320];
    // snprintf writes no more than the buffer holds and cuts the rest, so an absurdly large value
    // can shorten the line but not run past the array.
    std::snprintf(numbers, sizeof numbers,
                  ": bcp at (%.6f, %.6f, %.6f) bohr, rho = %.6f e/bohr^3, Laplacian = %.6f "
                  "e/bohr^5, ellipticity = %.4f, H = %.6f hartree/bohr^3, |V|/G = %.4f; ",
                  cp.position[0], cp.position[1], cp.position[2], cp.property.rho,
                  laplacian(cp.eigen.values), ellipticity(cp.eigen.values), e.h, e.abs_v_over_g);
    // The file name, the atoms and the notes on the density have no length limit.
    return "bondpath: " + l.mol.atoms[bond.a].label + "-" + l.mol.atoms[bond.b].label + numbers +
           l.w.density.name + " density" + (caveat.empty() ? "" : " (" + caveat + ")") +
           (notes.empty() ? "" : ", " + notes) + "; " + std::to_string(summary.back_points) +
           " + " + std::to_string(summary.forward_points) + " points in " + output + "\n";
}

}  // namespace

int run_bondpath(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                 int terminal_columns) {
    Request r;
    // A status here means that the call is finished, with help, version or a usage error already
    // printed.
    if (const std::optional<int> status = parse_command_line(args, r, out, err)) return *status;
    try {
        // An unreadable or refused wavefunction file throws here and gives status 1, before any
        // output is opened.
        const LoadedMolecule l = load_molecule(r.input, r.density);
        const wfn::OrbitalDensity density(l.w);
        // The same object goes in twice: as the orbital density, which the report text is made
        // from, and as the field, on which paths and graph are traced.
        return run_request(r, l, density, density, out, err, terminal_columns);
    } catch (const std::exception& e) {
        // FormatError messages start with the file name; the others need the program's.
        err << "bondpath: " << e.what() << "\n";
        return 1;
    }
}

// Picks the command in a fixed order: grid, map, --all, then the two-atom report.
// parse_command_line has ruled out mixtures; a caller that fills a Request itself gets the first
// that applies. Errors of the two-atom report become an exit status here, while other exceptions
// from the grid and --all branches pass to the caller.
int run_request(const Request& r, const LoadedMolecule& l, const wfn::OrbitalDensity& density,
                const DensityField& field, std::ostream& out, std::ostream& err,
                int terminal_columns) {
    // Shared by --all and the two-atom report. The atoms are filled in later, for the two-atom
    // report only, since --all has many bonds.
    ReportOptions options;
    options.spacing = r.step;
    options.units = unit_style(r.units);
    options.crlf = native_crlf;
    if (r.nci || !r.cubes.empty()) {
        GridRequest request;
        request.input = r.input;
        // A folder the user named wins. Otherwise --nci gives "nci", also when --cube stands
        // beside it, and --cube alone gives "cubes".
        request.output_dir = r.output_dir_given ? r.output_dir : r.nci ? "nci" : "cubes";
        request.spacing = r.spacing;
        request.nci = r.nci;
        request.cubes = r.cubes;
        request.threads = r.threads;
        // Progress goes to the error stream, which keeps the output stream to the messages about
        // what was written.
        TerminalProgress progress(&err, terminal_columns);
        return run_grids(request, l, density, field, out, err, &progress);
    }
    if (!r.map.atoms.empty()) {
        try {
            std::array<std::size_t, 3> atoms{};
            // The parser guarantees three names; a Request filled in by other code must hold as
            // many, since this loop does not check.
            for (std::size_t k = 0; k < 3; ++k)
                atoms[k] = resolve_atom(l.mol, r.map.atoms[k], r.input);
            return run_plane_map(r.map, atoms, r.input, r.force, r.threads, native_crlf, l, density,
                                 field, out, err);
        } catch (const AtomNotUsable& e) {
            // Only the naming of the atoms can bring us here, as run_plane_map turns its own
            // errors into a status. A wrong name is a usage error, hence 2.
            err << "bondpath: " << e.what() << "\nRun 'bondpath --help' for usage.\n";
            return 2;
        }
    }
    if (r.all) {
        AllBondsRequest request;
        request.input = r.input;
        // Used as it stands, default included, unlike in the grid branch, because the field's
        // default is the folder of --all.
        request.output_dir = r.output_dir;
        request.report = options;
        request.threads = r.threads;
        request.force = r.force;
        request.atoms = r.atoms;
        request.basins.theta = r.atoms_theta;
        TerminalProgress progress(&err, terminal_columns);
        return run_all_bonds(request, l, density, field, out, err, &progress);
    }

    try {
        // Names are resolved before any tracing, so a mistyped atom is reported at once.
        const BondAtoms bond = name_bond(l, r);
        options.first_atom = bond.a;
        options.second_atom = bond.b;
        // The text parts are made from the orbital density even when the field is another one;
        // only the paths below are traced on the field.
        const ReportText text = bond_report_text(l.w, density, l.mol, bond.a, bond.b, r.input);

        // The bcp and its paths: the search from the midpoint of the two atoms and the
        // tracer, or the molecular graph's bond where that search finds no bond path.
        TracedPaths paths;
        std::string note;
        const std::string& a = l.mol.atoms[bond.a].label;
        const std::string& b = l.mol.atoms[bond.b].label;
        try {
            // The usual way. It throws NoBondPath when the search ends elsewhere; any other
            // exception goes past the handler below and ends the run with status 1.
            paths = trace_bond(field, l.mol, bond.a, bond.b, r.step);
        } catch (const NoBondPath& e) {
            // The search from the midpoint finds no bond path: it settles nothing, or it lands
            // on a point of another kind or on a path to other atoms, while their bond critical
            // point may lie close by (a ring point beside it, with nearly its density). The
            // molecular graph near the two atoms tells, as --all does: their bond, or what lies
            // between them instead.
            const GraphBetween near = graph_between(field, l.mol, bond.a, bond.b, r.step);
            // Here the graph has no bond either and the first search did reach a definite answer,
            // so its own message is passed on unchanged. If it settled nothing, the account of
            // what the graph shows between the atoms is given instead.
            if (!near.bond && e.settled()) throw;
            if (!near.bond)
                throw std::runtime_error("no bond path between " + a + " and " + b + ": " +
                                         between_account(near, l.mol, bond.a, bond.b));
            const Bond& found = *near.bond;
            // The graph may hold the bond the other way round. Asked for H7-C1 (indices 6 and 0)
            // while the graph has a = 0, as_found is false and the two paths are swapped, so that
            // the back profile still runs toward ATOM1 and the forward one toward ATOM2.
            const bool as_found = found.a == bond.a;  // the graph's back profile runs to its a
            paths = {found.bcp, as_found ? found.back : found.forward,
                     as_found ? found.forward : found.back};
            // Only stored for now and printed after the files are written, so a run that fails
            // later does not announce a bond it never reported.
            note = "bondpath: note: the search from the midpoint of " + a + " and " + b +
                   (e.settled() ? " finds no bond path (" + std::string(e.what()) + ")"
                                : std::string(" settles nothing")) +
                   "; the molecular graph near them has their bond critical point\n";
        }
        // The report, and with --energy its energy table.
        ReportSummary summary;
        // The summary is filled inside the callback, while the report is being written, and is
        // complete once write_atomically returns.
        if (r.energy.empty())
            write_atomically(r.output, [&](const ReportSink& sink) {
                summary = write_report(l.mol, options, text, sink, paths);
            });
        else {
            // Open-shell files: the spin density along the path too, as --all writes it.
            const SpinDensity spin = spin_density_of(l.w);
            summary =
                write_report_and_energy(l.mol, options, text, r.output, r.energy, paths, spin.at());
        }
        // Reached only when every file is in place, so the line on the output stream can be taken
        // as the sign of success.
        out << note
            << summary_line(l, bond, summary,
                            r.energy.empty() ? r.output : r.output + " and " + r.energy);
        return 0;
    } catch (const AtomNotUsable& e) {
        // AtomNotUsable is a runtime_error, so it has to be caught before std::exception, or a
        // wrong atom name would give status 1 and no hint at --help.
        err << "bondpath: " << e.what() << "\nRun 'bondpath --help' for usage.\n";
        return 2;
    } catch (const std::exception& e) {
        err << "bondpath: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace bondpath
