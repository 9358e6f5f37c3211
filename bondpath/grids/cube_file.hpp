// Gaussian cube files of a box grid, as VMD, PyMOL, Jmol and Open Babel read them: two comment
// lines; the atom count and the origin; the three axes, each its point count and step (bohr,
// the count positive); one line per atom (atomic number, nuclear charge, position); then the
// values, x slowest and z fastest, six to a line in %13.5E, each run of z values starting a
// new line. Ghost atoms (no nucleus) are left out of the atom list. Lines end in LF.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "bondpath/grids/box_grid.hpp"
#include "bondpath/topology/molecule.hpp"

namespace bondpath {

// The file's text up to its values.
std::string cube_header(const BoxGrid& grid, const Molecule& mol, const std::string& title,
                        const std::string& comment);

// Writes the cube whole or not at all (NAME.part, renamed once complete), its text formatted on
// `threads` threads (0: one per core). Throws
// std::runtime_error when it cannot be written.
void write_cube(const std::filesystem::path& path, const BoxGrid& grid, const Molecule& mol,
                const std::vector<float>& values, const std::string& title,
                const std::string& comment, unsigned threads = 0);

}  // namespace bondpath
