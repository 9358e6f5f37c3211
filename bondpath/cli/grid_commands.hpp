// The commands of the box grid: --nci (the cubes of s and sign(lambda2) rho, the scatter
// plot's points in nci.dat and the page nci.html over the molecular graph) and --cube (cube
// files of rho, its Laplacian and the energy densities G, V, H), into a folder of their own:
// what an earlier run of these commands wrote there is replaced, a folder that holds anything
// else is refused untouched, and the files appear only once all are complete.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "bondpath/cli/load.hpp"
#include "bondpath/cli/progress.hpp"
#include "wavefunction/density/density.hpp"

namespace bondpath {

struct GridRequest {
    std::string input;       // the wavefunction file, as the user named it
    std::string output_dir;  // made when missing
    double spacing = 0.1;    // bohr
    bool nci = false;
    std::vector<std::string> cubes;  // of rho, laplacian, G, V, H
    unsigned threads = 0;            // 0: one per core
};

// The files these commands write, and so may replace.
extern const std::vector<std::string> grid_run_files;

// The run; its messages on out (what was written) and err (errors). Exit status 0 done, 1 on
// an error (the folder left as it was).
int run_grids(const GridRequest& request, const LoadedMolecule& loaded,
              const wfn::OrbitalDensity& density, const wfn::DensityField& field, std::ostream& out,
              std::ostream& err, TerminalProgress* progress);

}  // namespace bondpath
