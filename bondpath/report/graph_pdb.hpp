// graph.pdb: the molecular graph for molecular viewers. The nuclei (residue NUC), then every
// critical point as a pseudo-atom of element X (BCP bond points, RCP ring points, CCP cage
// points, NNA non-nuclear maxima), then the bond paths as chains of points (residue PTH, one
// residue number per bond point, as its BCP), joined nucleus to nucleus through the bond point
// by CONECT records. Coordinates in Angstrom in the fixed columns of the PDB format; where the
// paths would need more than the format's 99999 atom serials, every k-th path point is kept.
#pragma once

#include <string>

#include "bondpath/topology/graph.hpp"

namespace bondpath {

// Throws std::runtime_error when the nuclei and critical points alone exceed 99999 atoms or a
// coordinate does not fit its column.
std::string graph_pdb(const MolecularGraph& g, const Molecule& mol, const std::string& input,
                      bool crlf);

}  // namespace bondpath
