// bondpath --all: the molecular graph of a wavefunction written to a folder: bonds.txt,
// bonds.csv, critical_points.csv, graph.dat (graph_files.hpp), graph.pdb (for molecular
// viewers), graph.html (the graph in 3D, in a browser), and one folder per bond with its report
// and energy.csv exactly as the two-atom call writes them (with --energy). Every file is
// written beside its place and renamed over it when complete. The folder is --all's own
// (output_folder.hpp): an earlier run's bond folders and files go before the new ones are
// written.
#pragma once

#include <ostream>
#include <string>

#include "bondpath/basins/basins.hpp"
#include "bondpath/cli/load.hpp"
#include "bondpath/cli/progress.hpp"
#include "bondpath/report/report_writer.hpp"
#include "bondpath/topology/graph.hpp"
#include "wavefunction/density/density.hpp"

namespace bondpath {

struct AllBondsRequest {
    std::string input;                 // the wavefunction file, as the user named it
    std::string output_dir = "bonds";  // made when missing
    // Spacing, units and line ends of every report; crlf also for the tables. The atoms are
    // each bond's own.
    ReportOptions report;
    unsigned threads = 0;  // 0: one per core
    bool force = false;    // write into a folder that holds what no --all run wrote
    // The atomic basins as well (--atoms): atoms.csv, atoms.txt, graph.html's charges. Their
    // threads and progress are the run's.
    bool atoms = false;
    BasinOptions basins;
};

// Runs --all over a molecule read and prepared (load_molecule): the graph of `field`
// (`density` itself, or a field around it whose errors end the run as any error does),
// messages to out, errors to err as "bondpath: ...". Exit status 0 when the folder is written,
// also when the Poincare-Hopf sum is not 1 (a finding, reported on err); 1 on an error.
// With `progress`, the search and the tracing say how far they have got (progress.hpp); the
// line is cleared before the run's own messages.
int run_all_bonds(const AllBondsRequest& request, const LoadedMolecule& loaded,
                  const wfn::OrbitalDensity& density, const DensityField& field, std::ostream& out,
                  std::ostream& err, TerminalProgress* progress = nullptr);

}  // namespace bondpath
