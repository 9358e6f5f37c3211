// Natural orbitals of a density matrix: Cholesky factor of the overlap, or its square root
// over the independent functions where the basis is near linearly dependent.
#include "wavefunction/density/natural_orbitals.hpp"

#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <Eigen/Eigenvalues>
#include <cmath>
#include <cstddef>

namespace wfn {

// Unpacks the density, moves it to an orthonormal basis, diagonalises it there and carries the
// eigenvectors back, so that a symmetric solver serves although PS itself is not symmetric. The
// Cholesky branch needs an overlap that factors with no small pivot; otherwise the overlap is
// diagonalised first. Both branches leave their result in values and C, one orbital per column
// with eigenvalues ascending, and the last loop relies on that order.
OrbitalSet natural_orbitals(const std::vector<double>& triangle,
                            const std::vector<double>& overlap) {
    const auto n =
        static_cast<Eigen::Index>(std::llround(std::sqrt(static_cast<double>(overlap.size()))));
    const Eigen::MatrixXd S = Eigen::Map<const Eigen::MatrixXd>(overlap.data(), n, n);
    Eigen::MatrixXd P(n, n);
    std::size_t k = 0;
    for (Eigen::Index i = 0; i < n; ++i)
        for (Eigen::Index j = 0; j <= i; ++j) P(i, j) = P(j, i) = triangle[k++];
    Eigen::VectorXd values;
    Eigen::MatrixXd C;
    const Eigen::LLT<Eigen::MatrixXd> cholesky(S);
    const double largest = n > 0 ? S.diagonal().maxCoeff() : 0.0;
    const auto& L = cholesky.matrixL();
    // A squared pivot is what remains of a function's self-overlap once the functions before it
    // are projected out. With a largest diagonal of 1, each function must keep more than 1e-6, or
    // the back substitution would magnify rounding errors.
    if (cholesky.info() == Eigen::Success &&
        Eigen::MatrixXd(L).diagonal().cwiseAbs2().minCoeff() > 1e-6 * largest) {
        const Eigen::MatrixXd lower = L;
        const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> density(lower.transpose() * P * lower);
        values = density.eigenvalues();
        C = lower.transpose().triangularView<Eigen::Upper>().solve(density.eigenvectors());
    } else {
        const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> overlap(S);
        const Eigen::VectorXd& s = overlap.eigenvalues();
        Eigen::VectorXd root(n), inverse_root(n);
        for (Eigen::Index i = 0; i < n; ++i) {
            const bool kept = s(i) > dependence_threshold * s(n - 1);
            root(i) = kept ? std::sqrt(s(i)) : 0.0;
            // A dropped direction gets zero in both roots, not a huge inverse: its eigenvalue
            // becomes zero and the occupation test below removes it.
            inverse_root(i) = kept ? 1.0 / std::sqrt(s(i)) : 0.0;
        }
        const Eigen::MatrixXd& U = overlap.eigenvectors();
        const Eigen::MatrixXd half = U * root.asDiagonal() * U.transpose();
        const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> density(half * P * half);
        values = density.eigenvalues();
        C = U * inverse_root.asDiagonal() * U.transpose() * density.eigenvectors();
    }
    OrbitalSet out;
    for (Eigen::Index i = n - 1; i >= 0; --i) {  // eigenvalues ascend: largest first
        const double occupation = values(i);
        // Written as a negated comparison so that a NaN is skipped too; a clearly negative
        // occupation is kept.
        if (!(std::abs(occupation) > smallest_occupation)) continue;
        out.occupations.push_back(occupation);
        out.spins.push_back(Spin::both);
        for (Eigen::Index r = 0; r < n; ++r) out.coefficients.push_back(C(r, i));
    }
    return out;
}

}  // namespace wfn
