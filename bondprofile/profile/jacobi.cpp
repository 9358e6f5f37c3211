// The cyclic Jacobi method with the classic thresholds: a fifth of the mean
// off-diagonal magnitude in the first three sweeps, then every element; from
// sweep 5 on, elements negligible beside both diagonal entries are zeroed.
// The operations and their order are fixed, so results are reproducible to
// the last bit on every platform.
#include "profile/jacobi.hpp"

#include <cmath>

#include "host/host.hpp"

namespace bondprofile {

namespace {
// The single-precision 0.2 widened, as the threshold factor has always been.
constexpr double threshold_factor = static_cast<double>(0.2f);
}  // namespace

bool jacobi_converges(double* a, int n, int np, double* d, double* v) {
    auto A = [a, np](int r, int c) -> double& { return a[(r - 1) * np + (c - 1)]; };
    auto V = [v, np](int r, int c) -> double& { return v[(r - 1) * np + (c - 1)]; };
    double b[100], z[100];  // diagonal at the start of the sweep; corrections
    if (n < 1 || n > 100) return false;

    for (int p = 1; p <= n; ++p) {
        for (int q = 1; q <= n; ++q) V(p, q) = 0.0;
        V(p, p) = 1.0;
        b[p - 1] = d[p - 1] = A(p, p);
        z[p - 1] = 0.0;
    }

    auto off_diagonal_sum = [&] {
        double sm = 0.0;
        for (int p = 1; p <= n - 1; ++p)
            for (int q = p + 1; q <= n; ++q) sm += std::fabs(A(p, q));
        return sm;
    };

    bool converged = false;
    for (int sweep = 1; sweep <= 50; ++sweep) {
        const double sm = off_diagonal_sum();
        if (sm == 0.0) {
            converged = true;
            break;
        }
        const double tresh = sweep < 4 ? threshold_factor * sm / (n * n) : 0.0;
        for (int p = 1; p <= n - 1; ++p) {
            for (int q = p + 1; q <= n; ++q) {
                const double apq = A(p, q);
                const double g = 100.0 * std::fabs(apq);
                if (sweep > 4 && std::fabs(d[p - 1]) + g == std::fabs(d[p - 1]) &&
                    std::fabs(d[q - 1]) + g == std::fabs(d[q - 1])) {
                    A(p, q) = 0.0;
                } else if (std::fabs(apq) > tresh) {
                    double h = d[q - 1] - d[p - 1];
                    double t;
                    if (std::fabs(h) + g == std::fabs(h)) {
                        t = apq / h;
                    } else {
                        const double theta = 0.5 * h / apq;
                        t = 1.0 / (std::fabs(theta) + std::sqrt(1.0 + theta * theta));
                        if (theta < 0.0) t = -t;
                    }
                    const double c = 1.0 / std::sqrt(1.0 + t * t);
                    const double s = t * c;
                    const double tau = s / (1.0 + c);
                    h = t * apq;
                    z[p - 1] -= h;
                    z[q - 1] += h;
                    d[p - 1] -= h;
                    d[q - 1] += h;
                    A(p, q) = 0.0;
                    auto rotate = [s, tau](double& x, double& y) {
                        const double gx = x, hy = y;
                        x = gx - s * (hy + gx * tau);
                        y = hy + s * (gx - hy * tau);
                    };
                    for (int j = 1; j <= p - 1; ++j) rotate(A(j, p), A(j, q));
                    for (int j = p + 1; j <= q - 1; ++j) rotate(A(p, j), A(j, q));
                    for (int j = q + 1; j <= n; ++j) rotate(A(p, j), A(q, j));
                    for (int j = 1; j <= n; ++j) rotate(V(j, p), V(j, q));
                }
            }
        }
        for (int p = 0; p < n; ++p) {
            b[p] += z[p];
            d[p] = b[p];
            z[p] = 0.0;
        }
    }
    // A matrix that became diagonal during the last sweep has converged too.
    if (!converged && off_diagonal_sum() != 0.0) return false;

    // Selection sort, ascending; a strict comparison keeps the lowest index
    // among equal candidates.
    for (int i = 1; i <= n - 1; ++i) {
        int k = i;
        double pivot = d[i - 1];
        for (int j = i + 1; j <= n; ++j) {
            if (d[j - 1] < pivot) {
                k = j;
                pivot = d[j - 1];
            }
        }
        if (k != i) {
            d[k - 1] = d[i - 1];
            d[i - 1] = pivot;
            for (int j = 1; j <= n; ++j) {
                const double t = V(j, i);
                V(j, i) = V(j, k);
                V(j, k) = t;
            }
        }
    }
    return true;
}

void JACOBI(double* a, int n, int np, double* d, double* v) {
    if (!jacobi_converges(a, n, np, d, v)) EXIT("Failed to find eigenvectors");
}

}  // namespace bondprofile
