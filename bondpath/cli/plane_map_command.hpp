// The --map command: the plane map of three atoms written into a folder of its own (map.dat,
// map-lines.dat, map-points.dat, map-rho.svg, map-laplacian.svg; docs/files.md). The folder is
// the map's: the files of an earlier map there are replaced, a folder that holds anything else
// is refused untouched unless forced, and everything is written into a staging folder first
// and moved into place once complete, as --all does (output_folder.hpp).
#pragma once

#include <array>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "bondpath/cli/load.hpp"
#include "wavefunction/density/density.hpp"

namespace bondpath {

// What the command line asks of a map.
struct MapRequest {
    std::vector<std::string> atoms;  // the three atoms; empty: no map
    std::vector<double> extent;      // empty, a margin (bohr), or x0, x1, y0, y1 (bohr)
    std::size_t resolution = 200;    // grid nodes along the longer side
    std::vector<double> levels;      // rho's, e/bohr^3; empty: the defaults
    std::size_t paths = 24;          // gradient paths from each nucleus
    std::string output_dir;          // empty: map-A-B-C
};

// The files a map run writes (and the pictures that bondprofile-plot --map makes of them).
inline constexpr std::string_view map_run_files[] = {
    "map.dat",     "map-lines.dat",     "map-points.dat",    "map-rho.svg",
    "map-rho.png", "map-laplacian.svg", "map-laplacian.png",
};

// The map of atoms (0-based, as the command line named them). Messages and exit status as
// run_request's (program.hpp): 0, 1 on an error, 2 for atoms that give no plane (the same atom
// twice, a ghost, three on a line) or options the map cannot use.
int run_plane_map(const MapRequest& request, const std::array<std::size_t, 3>& atoms,
                  const std::string& input, bool force, unsigned threads, bool crlf,
                  const LoadedMolecule& l, const wfn::OrbitalDensity& density,
                  const DensityField& field, std::ostream& out, std::ostream& err);

}  // namespace bondpath
