// Command line (CLI11: the usual --help, --version and usage errors), atom names, and the
// report written to a temporary file beside the output and renamed over it only when it is
// complete, so a failed run never leaves a half report or spoils an old one.
#include "program.hpp"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <system_error>

#include "atomic_file.hpp"
#include "critical_point.hpp"
#include "graph_writer.hpp"
#include "report_writer.hpp"
#include "wavefunction/core_density.hpp"
#include "wavefunction/density.hpp"
#include "wavefunction/read.hpp"
#include "wavefunction/text_cursor.hpp"

#ifndef BONDPROFILE_VERSION
#define BONDPROFILE_VERSION "unknown"
#endif

namespace bondpath {

namespace {

#ifdef BONDPATH_CRLF
constexpr bool native_crlf = true;  // the Windows program writes Windows text files
#else
constexpr bool native_crlf = false;
#endif

class Failure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An atom named by its label in any letter case ("C1", "c1") or by its number ("1").
std::size_t resolve_atom(const Molecule& mol, const std::string& name, const std::string& file) {
    if (const auto number = wfn::parse_int(name)) {
        if (*number >= 1 && static_cast<std::size_t>(*number) <= mol.atoms.size())
            return static_cast<std::size_t>(*number - 1);
    }
    const std::string wanted = wfn::lower(name);
    for (std::size_t i = 0; i < mol.atoms.size(); ++i)
        if (wfn::lower(mol.atoms[i].label) == wanted) return i;
    std::string list;
    for (std::size_t i = 0; i < mol.atoms.size() && i < 40; ++i) list += " " + mol.atoms[i].label;
    if (mol.atoms.size() > 40) list += " ...";
    throw Failure("no atom '" + name + "' in " + file + " (its atoms are" + list + ")");
}

}  // namespace

int run_bondpath(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CLI::App app{
        "Writes the bond-path report of one bond (the file that bondprofile reads) from a\n"
        "wavefunction file: formatted checkpoint (.fchk), Molden, AIM .wfn or .wfx, told apart\n"
        "by their content; every file must pass a self-check (orthonormal occupied orbitals,\n"
        "the right electron count) or it is refused. It finds the bond critical point between\n"
        "ATOM1 and ATOM2 and follows the gradient path of the density from it to both nuclei,\n"
        "writing density, gradient and Hessian at every point. Atoms without their core (an\n"
        "effective core potential) get a spherical model core back.\n"
        "Atoms are named as the report's atom table names them: element symbol and position in\n"
        "the file (C1, H3), in any letter case, or by the position alone.\n"
        "Exit status: 0 done, 1 error (the output file is left as it was), 2 usage error.",
        "bondpath"};
    // A path such as /data/x.wfn is a file, never a Windows-style /option.
    app.allow_windows_style_options(false);
    std::string input, atom1, atom2, output = "qx_pro.out", units = "au";
    double step = 0.05;
    app.add_option("WAVEFUNCTION", input, "wavefunction file (.fchk, Molden, .wfn, .wfx)")
        ->required();
    app.add_option("ATOM1", atom1, "first atom; the back profile runs toward it");
    app.add_option("ATOM2", atom2, "second atom; the forward profile runs toward it");
    app.add_option("--step", step, "distance between points along the path, bohr (default 0.05)")
        ->check(CLI::Validator(
            [](std::string& text) {
                double value = 0.0;
                const bool in = CLI::detail::lexical_cast(text, value) && value >= min_spacing &&
                                value <= max_spacing;
                return in ? std::string() : "Value " + text + " not in range 1e-08 to 0.2";
            },
            "FLOAT in range 1e-08 to 0.2"));
    app.add_option("--units", units, "units the report states and uses (default au)")
        ->check(CLI::IsMember({"au", "eang", "none"}));
    app.add_option("--output", output, "report file to write (default qx_pro.out)");
    bool all = false;
    std::string output_dir = "bonds";
    unsigned threads = 0;
    app.add_flag("--all", all,
                 "instead of ATOM1 ATOM2: every critical point and bond of the molecule, with\n"
                 "bonds.txt, bonds.csv, critical_points.csv, graph.dat and a folder with the\n"
                 "report of each bond (A-B/qx_pro.out) in the output folder");
    auto* dir_option =
        app.add_option("--output-dir", output_dir, "folder of --all (default bonds)");
    app.add_option("--threads", threads, "threads of --all (default: one per core)")
        ->check(CLI::Range(1u, 1024u));
    std::string density;
    app.add_option("--density", density,
                   "formatted checkpoints: the density to use, scf, mp2, mp3, cc or ci (default: "
                   "the most correlated one the file holds)")
        ->check(CLI::IsMember({"scf", "mp2", "mp3", "cc", "ci"}, CLI::ignore_case));
    app.set_version_flag("--version", std::string("bondpath ") + BONDPROFILE_VERSION);

    // CLI11's parse of a vector takes the arguments last first (it pops them off the back as
    // it goes), so the command line's order is turned round once here.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
        if (all && !atom1.empty()) throw CLI::ValidationError("--all takes no atoms");
        if (all && app.count("--output") > 0)
            throw CLI::ValidationError("--all writes into --output-dir, not --output");
        if (!all && dir_option->count() > 0)
            throw CLI::ValidationError("--output-dir goes with --all");
        if (!all && atom1.empty())
            throw CLI::RequiredError("ATOM1 is required (or --all for every bond)",
                                     CLI::ExitCodes::RequiredError);
        if (!all && atom2.empty()) throw CLI::RequiredError("ATOM2");
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return 0;
    } catch (const CLI::CallForVersion& v) {
        out << v.what() << "\n";
        return 0;
    } catch (const CLI::ParseError& e) {
        err << "bondpath: " << e.what() << "\nRun 'bondpath --help' for usage.\n";
        return 2;
    }

    if (all) {
        AllBondsRequest request;
        request.input = input;
        request.output_dir = output_dir;
        request.spacing = step;
        request.units = units == "eang"   ? UnitStyle::angstrom
                        : units == "none" ? UnitStyle::none
                                          : UnitStyle::atomic;
        request.crlf = native_crlf;
        request.threads = threads;
        request.density = density;
        return run_all_bonds(request, out, err);
    }

    try {
        wfn::Wavefunction w = wfn::read_wavefunction_file(input, wfn::ReadOptions{density});
        wfn::add_core_densities(w);
        const Molecule mol = molecule_of(w);
        const std::size_t a = resolve_atom(mol, atom1, input);
        const std::size_t b = resolve_atom(mol, atom2, input);
        if (a == b) throw Failure("ATOM1 and ATOM2 name the same atom, " + mol.atoms[a].label);
        for (const std::size_t i : {a, b})
            if (mol.atoms[i].ghost)
                throw Failure(mol.atoms[i].label + " in " + input +
                              " is a ghost atom: it carries basis functions but no nucleus, so "
                              "no bond path ends there");
        const wfn::OrbitalDensity field(w);

        ReportOptions options;
        options.first_atom = a;
        options.second_atom = b;
        options.spacing = step;
        options.units = units == "eang"   ? UnitStyle::angstrom
                        : units == "none" ? UnitStyle::none
                                          : UnitStyle::atomic;
        options.crlf = native_crlf;
        const ReportText text = bond_report_text(w, field, mol, a, b, input);

        ReportSummary summary;
        write_atomically(output, [&](const ReportSink& sink) {
            summary = write_report(field, mol, options, text, sink);
        });
        const CriticalPoint& cp = summary.bcp;
        char line[512];
        std::snprintf(line, sizeof line,
                      "bondpath: %s-%s: bcp at (%.6f, %.6f, %.6f) bohr, rho = %.6f e/bohr^3, "
                      "Laplacian = %.6f e/bohr^5, ellipticity = %.4f; %s density%s; %zu + %zu "
                      "points in %s\n",
                      mol.atoms[a].label.c_str(), mol.atoms[b].label.c_str(), cp.position[0],
                      cp.position[1], cp.position[2], cp.property.rho,
                      cp.eigen.values[0] + cp.eigen.values[1] + cp.eigen.values[2],
                      ellipticity(cp.eigen.values), w.density_kind.c_str(),
                      w.cores_added.empty() ? "" : (", core added at " + w.cores_added).c_str(),
                      summary.back_points, summary.forward_points, output.c_str());
        out << line;
        return 0;
    } catch (const std::exception& e) {
        // FormatError messages start with the file name; the others need the program's.
        err << "bondpath: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace bondpath
