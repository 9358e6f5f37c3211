// The lengths along a bond path: sums of the distances between consecutive points of the
// path and of the lines beside it, plus the straight stretches from its ends to the nuclei.
#include "bondpath/topology/path_lengths.hpp"

#include <stdexcept>

namespace bondpath {

PathLengths path_lengths(const std::vector<PathPoint>& path, std::size_t bcp_index,
                         const SymmetricEigen& bcp_eigen, const Vec3& nucleus_a,
                         const Vec3& nucleus_b) {
    const std::size_t n = path.size();
    if (n == 0 || bcp_index >= n) throw std::invalid_argument("a bond path needs its bcp");
    std::vector<SymmetricEigen> e(n);
    for (std::size_t i = 0; i < n; ++i)
        e[i] = i == bcp_index ? bcp_eigen : symmetric_eigen(path[i].property.hessian);
    // The lengths depend on the eigenvectors' sign at the bcp, which the solver leaves to
    // chance. They point to the side the path bows to, so that bonds alike by symmetry get
    // the same lengths; a vector square to the bow (a mirror plane holds the path, or it is
    // straight) gives the same lengths either way.
    const Vec3 axis = (1.0 / distance(nucleus_a, nucleus_b)) * (nucleus_b - nucleus_a);
    Vec3 bow{};
    for (const PathPoint& p : path) {
        const Vec3 d = p.position - nucleus_a;
        bow = bow + (d - dot(d, axis) * axis);
    }
    if (norm(bow) > 0.0) bow = (1.0 / norm(bow)) * bow;
    for (int k = 0; k < 2; ++k)
        if (dot(e[bcp_index].vectors[k], bow) < -1e-6)
            e[bcp_index].vectors[k] = -1.0 * e[bcp_index].vectors[k];
    const auto keep_sign = [&](std::size_t i, std::size_t toward_bcp) {
        for (int k = 0; k < 2; ++k)
            if (dot(e[i].vectors[k], e[toward_bcp].vectors[k]) < 0.0)
                e[i].vectors[k] = -1.0 * e[i].vectors[k];
    };
    for (std::size_t i = bcp_index; i-- > 0;) keep_sign(i, i + 1);
    for (std::size_t i = bcp_index + 1; i < n; ++i) keep_sign(i, i - 1);
    // The tracer stops short of the nuclei; those end stretches count straight, as the
    // path's own, so that the three lengths agree wherever the ellipticity is zero.
    const double ends =
        distance(nucleus_a, path.front().position) + distance(path.back().position, nucleus_b);
    PathLengths out{ends, ends, ends};
    Vec3 p_prev{}, q_prev{};
    for (std::size_t i = 0; i < n; ++i) {
        const Vec3& r = path[i].position;
        const double eps = ellipticity(e[i].values);
        const Vec3 p = r + eps * e[i].vectors[0];
        const Vec3 q = r + eps * e[i].vectors[1];
        if (i > 0) {
            out.bpl += distance(path[i - 1].position, r);
            out.h_star += distance(p_prev, p);
            out.h += distance(q_prev, q);
        }
        p_prev = p;
        q_prev = q;
    }
    return out;
}

}  // namespace bondpath
