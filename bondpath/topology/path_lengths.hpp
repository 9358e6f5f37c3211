// Path geometry: the lengths along a bond path traced by path.hpp, from nucleus to nucleus.
// The path length BPL, and the lengths of the lines that the ellipticity draws beside it,
// H* and H, as the profile's tables report them. Lengths in bohr.
#pragma once

#include <cstddef>
#include <vector>

#include "bondpath/topology/path.hpp"

namespace bondpath {

// Lengths of a bond path given its points (the bcp among them, at `bcp_index`) and its two
// nuclei: the path length and the lengths of the lines r_i + eps_i e1_i (H*) and
// r_i + eps_i e2_i (H), each from nucleus to nucleus. Each eigenvector keeps its sign at the
// bcp and is turned round wherever it would flip against its neighbour nearer the bcp; at
// the nuclei the offset is zero. Throws std::invalid_argument for an empty path or a bcp index
// outside it.
struct PathLengths {
    double bpl, h_star, h;
};
PathLengths path_lengths(const std::vector<PathPoint>& path, std::size_t bcp_index,
                         const SymmetricEigen& bcp_eigen, const Vec3& nucleus_a,
                         const Vec3& nucleus_b);

}  // namespace bondpath
