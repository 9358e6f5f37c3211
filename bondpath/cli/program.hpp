// The bondpath program as a function: arguments in, messages out, exit status back, so the
// tests run it in-process. Usage:
//   bondpath WAVEFUNCTION ATOM1 ATOM2 [--step BOHR] [--units au|eang|none] [--output FILE]
//            [--energy FILE]
//   bondpath WAVEFUNCTION --all [--output-dir DIR] [--step BOHR] [--units ...] [--threads N]
//   bondpath WAVEFUNCTION --map A,B,C [--output-dir DIR] [--map-extent ...] [--threads N]
//   bondpath WAVEFUNCTION --nci [--cube rho,laplacian,G,V,H] [--spacing BOHR] [--output-dir DIR]
// Exit status 0 on success, 1 on an error (nothing written, an old report left as it was),
// 2 on a usage error.
//
// The run in two halves, for callers that read the file themselves (the fuzz target reads it
// from memory) or stand a field of their own between the run and its density (a CountedField):
// parse_command_line, then run_request over the molecule read.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "bondpath/cli/load.hpp"
#include "bondpath/cli/plane_map_command.hpp"
#include "bondpath/topology/molecule.hpp"
#include "wavefunction/density/density.hpp"

namespace bondpath {

// `terminal_columns`: the width of the terminal that `err` shows on, 0 when it is not one;
// --all then draws its progress line there (progress.hpp).
int run_bondpath(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                 int terminal_columns = 0);

// What the command line asks for.
struct Request {
    std::string input, atom1, atom2, output = "qx_pro.out", units = "au", density;
    std::string energy;  // energy.csv of the bond; empty: none
    double step = 0.05;
    bool all = false, force = false;
    std::string output_dir = "bonds";
    unsigned threads = 0;
    MapRequest map;  // --map and its options
    // The box grid (grid_commands.hpp): --nci, --cube LIST, --spacing.
    bool nci = false;
    std::vector<std::string> cubes;
    double spacing = 0.1;
    bool output_dir_given = false;  // --output-dir named: else each command's default
    // With --all: the atomic basins (basins/basins.hpp) and atoms.csv, atoms.txt; the angular
    // nodes of their rays.
    bool atoms = false;
    int atoms_theta = 64;
};

// The command line into r, as the user gave it and checked. Returns the exit status when the
// run ends here (--help, --version: 0; a usage error: 2, its message on err), nothing when it
// goes on.
std::optional<int> parse_command_line(const std::vector<std::string>& args, Request& r,
                                      std::ostream& out, std::ostream& err);

// The run of a request over its molecule, read and prepared (load_molecule, or
// prepare_molecule of the file's text as r.density chooses): the report of one bond, or --all's
// folder. Every search and path evaluates `field`: `density` itself, or a field around it whose
// errors (a CountedField's spent allowance) end the run as any error does. Messages and exit
// status as run_bondpath's; `terminal_columns` as there.
int run_request(const Request& r, const LoadedMolecule& l, const wfn::OrbitalDensity& density,
                const DensityField& field, std::ostream& out, std::ostream& err,
                int terminal_columns = 0);

}  // namespace bondpath
