// The --all command: the graph searched, the folder cleared, then the bond reports (several
// at a time, each streamed from the report writer into its file) and the tables written.
#include "bondpath/cli/all_bonds.hpp"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "bondpath/cli/output_folder.hpp"
#include "bondpath/cli/progress.hpp"
#include "bondpath/report/atoms_files.hpp"
#include "bondpath/report/delocalisation.hpp"
#include "bondpath/report/energy.hpp"
#include "bondpath/report/graph_files.hpp"
#include "bondpath/report/graph_findings.hpp"
#include "bondpath/report/graph_html.hpp"
#include "bondpath/report/graph_page_files.hpp"
#include "bondpath/report/graph_pdb.hpp"
#include "bondpath/report/graph_summary.hpp"
#include "bondpath/report/graph_views.hpp"
#include "bondpath/report/report_file.hpp"
#include "bondpath/report/report_header.hpp"
#include "bondpath/topology/parallel.hpp"
#include "wavefunction/density/orbital_sums.hpp"

namespace bondpath {

namespace {

namespace fs = std::filesystem;

class Failure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

void write_text(const fs::path& path, const std::string& text) {
    write_atomically(path, [&](const ReportSink& sink) { sink(text); });
}

// One report per bond that can have one, as the two-atom call writes it, several at a time,
// each in its folder A-B in `dir`. Returns how many were written.
std::size_t write_bond_reports(const AllBondsRequest& request, const LoadedMolecule& loaded,
                               const wfn::OrbitalDensity& density, const MolecularGraph& g,
                               const fs::path& dir, const SpinAt& spin,
                               TerminalProgress* progress) {
    // Named references, not a structured binding: the bond lambda below captures them,
    // which clang 14 does not allow for bindings.
    const wfn::Wavefunction& w = loaded.w;
    const Molecule& mol = loaded.mol;
    std::vector<std::size_t> reported;
    for (std::size_t i = 0; i < g.bonds.size(); ++i)
        if (g.bonds[i].report_problem.empty()) reported.push_back(i);
    if (progress != nullptr) progress->begin("bond reports written", reported.size(), false);
    parallel_for(reported.size(), request.threads, [&](std::size_t k) {
        const Bond& b = g.bonds[reported[k]];
        const fs::path folder = dir / bond_name(mol, b);
        std::error_code made;
        fs::create_directories(folder, made);
        if (made) throw Failure("cannot make the folder " + folder.string());
        ReportOptions report = request.report;
        report.first_atom = b.a;
        report.second_atom = b.b;
        const ReportText text = bond_report_text(w, density, mol, b.a, b.b, request.input);
        // The graph has traced the bond already, with the report's own search and tracer.
        const TracedPaths traced{b.bcp, b.back, b.forward};
        write_report_and_energy(mol, report, text, folder / "qx_pro.out", folder / "energy.csv",
                                traced, spin);
        if (progress != nullptr) progress->advance();
    });
    return reported.size();
}

// What the run says of the molecule, as its messages say it: the density's notes, the graph's
// findings, the bonds without a folder, the other bond points, a wrong sum and the bonds whose
// ellipticity is undefined along part of their path.
std::vector<std::string> molecule_notes(const LoadedMolecule& loaded, const MolecularGraph& g,
                                        const std::vector<std::string>& run_notes) {
    const Molecule& mol = loaded.mol;
    std::vector<std::string> notes;
    if (const std::string density = density_notes(loaded.w); !density.empty())
        notes.push_back(density);
    for (const std::string& note : graph_notes(g, mol)) notes.push_back(note);
    notes.insert(notes.end(), run_notes.begin(), run_notes.end());
    for (const Bond& b : g.bonds)
        if (!b.report_problem.empty()) notes.push_back(no_report_note(mol, b));
    for (const OtherBondPoint& o : g.other_bond_points)
        notes.push_back("the bond point at " + where(o.cp.position) + ": " + account_of(g, mol, o));
    if (g.poincare_hopf_sum() != 1) notes.push_back(sum_warning(g));
    if (const std::string w = lambda2_warning(g, mol); !w.empty()) notes.push_back(w);
    return notes;
}

// The tables and the graph's files, beside the bond folders.
// With `atoms`, also atoms.csv and atoms.txt, and graph.html's atoms coloured by charge.
void write_graph_files(const AllBondsRequest& request, const LoadedMolecule& loaded,
                       const MolecularGraph& g, const fs::path& dir,
                       const std::vector<std::string>& run_notes, const SpinAt& spin,
                       const AtomsTable* atoms, const AtomicOverlaps* overlaps,
                       const Delocalisation* shares) {
    const Molecule& mol = loaded.mol;
    const bool crlf = request.report.crlf;
    std::optional<SharedElectrons> shared;
    if (shares != nullptr) {
        shared = shared_electrons(g, mol, *shares);
        write_text(dir / "delocalisation.csv", delocalisation_csv(g, mol, *shares, crlf));
        write_text(dir / "atomic_overlaps.txt",
                   atomic_overlaps_text(g, mol, *overlaps, request.input, crlf));
    }
    const SharedElectrons* with = shared ? &*shared : nullptr;
    write_text(dir / "bonds.csv", bonds_csv(g, mol, crlf, spin, with));
    write_text(dir / "critical_points.csv", critical_points_csv(g, crlf, spin));
    const wfn::Wavefunction& w = loaded.w;
    write_text(dir / "summary.csv",
               summary_csv(g, mol, density_named(w), molecule_notes(loaded, g, run_notes), crlf));
    const FlatViews views = choose_flat_views(g, mol);
    write_text(dir / "graph.dat", graph_dat(g, mol, views, request.input, crlf));
    write_text(dir / "graph.pdb", graph_pdb(g, mol, request.input, crlf));
    std::vector<double> charges;
    if (atoms != nullptr) {
        write_text(dir / "atoms.csv", atoms_csv(*atoms, crlf));
        write_text(dir / "atoms.txt", atoms_text(*atoms, request.input, crlf));
        charges = atom_charges(*atoms);
    }
    if (graph_page_built())
        write_text(dir / "graph.html", graph_html(g, mol, views.views.front(), request.input,
                                                  atoms != nullptr ? &charges : nullptr));
    write_text(dir / "bonds.txt",
               bonds_text(g, mol, request.input, crlf, density_notes(loaded.w), run_notes, with));
}

// What the run wrote and found, on `out`; the warning of a wrong Poincare-Hopf sum on `err`.
void tell(const AllBondsRequest& request, const LoadedMolecule& loaded, const MolecularGraph& g,
          std::size_t reported, const std::vector<std::string>& run_notes,
          const OutputFolder& earlier, const AtomsTable* atoms, std::ostream& out,
          std::ostream& err) {
    const Molecule& mol = loaded.mol;
    const std::string notes = density_notes(loaded.w);
    out << "bondpath: " << request.input << ": " << counts_line(g) << "\n";
    if (!notes.empty()) out << "bondpath: density: " << notes << "\n";
    out << "bondpath: " << sum_line(g) << "\n";
    out << "bondpath: " << counted(g.bonds.size(), "bond", "bonds")
        << ": bonds.txt, bonds.csv, critical_points.csv, summary.csv, graph.dat, "
        << (graph_page_built() ? "graph.pdb, graph.html and " : "graph.pdb and ")
        << counted(reported, "bond folder", "bond folders") << " in " << request.output_dir << "\n";
    if (atoms != nullptr)
        out << "bondpath: " << atoms_summary_line(*atoms)
            << ": atoms.csv, atoms.txt, delocalisation.csv, atomic_overlaps.txt in "
            << request.output_dir << "\n";
    if (!graph_page_built())
        out << "bondpath: note: no graph.html: this bondpath was built without 3Dmol.js\n";
    for (const std::string& note : graph_notes(g, mol)) out << "bondpath: note: " << note << "\n";
    for (const std::string& note : run_notes) out << "bondpath: note: " << note << "\n";
    if (const std::string left = left_alone(earlier, request.output_dir); !left.empty())
        out << "bondpath: note: " << left << "\n";
    for (const Bond& b : g.bonds)
        if (!b.report_problem.empty()) out << "bondpath: note: " << no_report_note(mol, b) << "\n";
    for (const OtherBondPoint& o : g.other_bond_points) {
        out << "bondpath: note: the bond point at " << where(o.cp.position) << ": "
            << account_of(g, mol, o) << "\n";
    }
    if (g.poincare_hopf_sum() != 1) err << "bondpath: " << sum_warning(g) << "\n";
    if (const std::string w = lambda2_warning(g, mol); !w.empty()) err << "bondpath: " << w << "\n";
}

}  // namespace

int run_all_bonds(const AllBondsRequest& request, const LoadedMolecule& loaded,
                  const wfn::OrbitalDensity& density, const DensityField& field, std::ostream& out,
                  std::ostream& err, TerminalProgress* progress) {
    const auto done_drawing = [&] {
        if (progress != nullptr) progress->clear();
    };
    try {
        // Refused before the long search; cleared only once the new run is complete.
        const fs::path dir(request.output_dir);
        const OutputFolder earlier = look_at_output_folder(dir);
        if (const std::string why = refusal(earlier, request.output_dir, request.force);
            !why.empty())
            throw Failure(why);
        GraphOptions options;
        options.spacing = request.report.spacing;
        options.threads = request.threads;
        options.progress = progress;
        const MolecularGraph g = find_molecular_graph(field, loaded.mol, options);
        std::vector<std::string> run_notes;
        if (!density_caveat(loaded.w).empty())
            run_notes.push_back("the density is " + density_named(loaded.w));

        // Everything is written into a staging folder first and moved into place once it is
        // complete: a run that fails leaves the folder as it was, an earlier run's included.
        // Open-shell files: the spin density at every critical point and path point.
        const SpinDensity spin_density = spin_density_of(loaded.w);
        const SpinAt spin = spin_density.at();
        // The basins, before anything is written: a basin that cannot be completed ends the
        // run as any error does, and no file of it looks complete.
        std::optional<Basins> basins;
        std::optional<AtomsTable> atoms;
        std::optional<AtomicOverlaps> overlaps;
        std::optional<Delocalisation> shares;
        if (request.atoms) {
            OverlapIntegrand integrand(density, g.maxima.size());
            BasinOptions b = request.basins;
            b.threads = request.threads;
            b.progress = progress;
            basins = integrate_basins(density, field, loaded.mol, g, b,
                                      spin_density.density ? &*spin_density.density : nullptr,
                                      &integrand);
            overlaps = integrand.result();
            shares = delocalisation_indices(
                *overlaps, extra_electrons(*basins, *overlaps, !loaded.w.edf_primitives.empty()));
            atoms.emplace(
                atoms_table(*basins, loaded.mol, g, loaded.w, wfn::kinetic_energy(loaded.w)));
            atoms->extra = atom_delocalisation_columns(*shares);
        }
        StagedOutput staged(dir);
        const std::size_t reported =
            write_bond_reports(request, loaded, density, g, staged.path(), spin, progress);
        write_graph_files(request, loaded, g, staged.path(), run_notes, spin,
                          atoms ? &*atoms : nullptr, overlaps ? &*overlaps : nullptr,
                          shares ? &*shares : nullptr);
        staged.commit(earlier);
        done_drawing();
        tell(request, loaded, g, reported, run_notes, earlier, atoms ? &*atoms : nullptr, out, err);
        return 0;
    } catch (const std::exception& e) {
        done_drawing();
        err << "bondpath: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace bondpath
