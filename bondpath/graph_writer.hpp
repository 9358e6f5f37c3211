// bondpath --all: the molecular graph of a wavefunction written to a folder: bonds.txt (the
// tables for a person), bonds.csv and critical_points.csv (for spreadsheets), graph.dat (the
// graph in the views of its flat picture, for bondprofile-plot --graph), graph.pdb (for
// molecular viewers), graph.html (the graph in 3D, in a browser), and one folder per bond
// with its report and energy.csv exactly as the two-atom call writes them (with --energy).
// Every critical point carries its energy densities G, V and H (energy.hpp) into the tables.
// Every file is written beside its place and renamed over it when complete. The folder is
// --all's own (output_folder.hpp): an earlier run's bond folders and files go before the new
// ones are written.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include "graph.hpp"
#include "report_writer.hpp"
#include "wavefunction/density/density.hpp"
#include "wavefunction/model.hpp"

namespace bondpath {

struct AllBondsRequest {
    std::string input;                 // the wavefunction file, as the user named it
    std::string output_dir = "bonds";  // made when missing
    // Spacing, units and line ends of every report; crlf also for the tables. The atoms are
    // each bond's own.
    ReportOptions report;
    unsigned threads = 0;  // 0: one per core
    bool force = false;    // write into a folder that holds what no --all run wrote
};

inline constexpr std::string_view bonds_csv_header =
    "bond,atom1,atom2,gbl_bohr,gbl_angstrom,bpl_bohr,bpl_excess,x,y,z,rho,laplacian,lambda1,"
    "lambda2,lambda3,ellipticity,h_star,h,g_kinetic,v_potential,h_energy,abs_v_over_g";
inline constexpr std::string_view critical_points_csv_header =
    "type,x,y,z,rho,laplacian,g_kinetic,v_potential,h_energy";

// Runs --all over a molecule read and prepared (load_molecule): the graph of `field`
// (`density` itself, or a field around it whose errors end the run as any error does),
// messages to out, errors to err as "bondpath: ...". Exit status 0 when the folder is written,
// also when the Poincare-Hopf sum is not 1 (a finding, reported on err); 1 on an error.
// With `progress`, the search and the tracing say how far they have got (progress.hpp); the
// line is cleared before the run's own messages.
int run_all_bonds(const AllBondsRequest& request, const LoadedMolecule& loaded,
                  const wfn::OrbitalDensity& density, const DensityField& field, std::ostream& out,
                  std::ostream& err, Progress* progress = nullptr);

// bonds.txt: the tables of the bonds, the ring, cage and non-nuclear points, the other bond
// points, the notes and the Poincare-Hopf line, with a warning line when the sum is not 1;
// `wavefunction_notes` (density_notes) under the title when not empty.
std::string bonds_text(const MolecularGraph& g, const Molecule& mol, const std::string& input,
                       bool crlf, const std::string& wavefunction_notes = "");

// What a reader of the results must know of the density beside its kind, for the summary
// line and bonds.txt: "core added at Si1 (10 electrons)", "valence-only file, core added at
// C1-C6 (2 electrons each)", "implied charge +1", joined by ", "; empty when nothing.
std::string density_notes(const wfn::Wavefunction& w);

// The banner and header lines of the report of bond a-b of the file `input` (both the
// two-atom call and --all write them): the job, the basis, the density used, the conventions
// the reader applied, and the cores added to a valence-only density.
ReportText bond_report_text(const wfn::Wavefunction& w, const wfn::OrbitalDensity& field,
                            const Molecule& mol, std::size_t a, std::size_t b,
                            const std::string& input);

}  // namespace bondpath
