// VECANG, SORTX and the angle profile. The order of equal keys is part of
// the output (the two starting points compare equal as -0.0 and 0.0), so
// SORTX follows its partition and insertion rules exactly.
#include "profile/angles.hpp"

#include <cmath>

#include "model/data.hpp"

namespace bondprofile {

void VECANG(const double* a, const double* b, double& angle) {
    const double pi = 4.0 * std::atan(1.0);
    const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    const double lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    if (la * lb > 0.0) {
        double cosine = dot / (la * lb);
        if (cosine > 1.0) cosine = 1.0;
        if (cosine < -1.0) cosine = -1.0;
        angle = std::acos(cosine) * 180.0 / pi;
    } else {
        angle = 0.0;
    }
}

void SORTX(int n, const float* key, int* order) {
    // 1-based views of the arrays, as the procedure is written.
    auto K = [key, order](int position) { return key[order[position - 1] - 1]; };
    auto O = [order](int position) -> int& { return order[position - 1]; };
    constexpr int small = 9;  // ranges up to this size are left to insertion

    for (int i = 1; i <= n; ++i) O(i) = i;

    if (n > small) {
        int stack[31][2];
        int depth = 0;
        int l = 1, r = n;
        for (;;) {
            int i = l, j = r;
            const int m = (l + r) / 2;
            // Median of three: afterwards key(l) <= pivot <= key(r), and these
            // two entries stop the scans.
            int pm = O(m);
            float pivot = key[pm - 1];
            if (K(l) > pivot) {
                O(m) = O(l);
                O(l) = pm;
                pm = O(m);
                pivot = key[pm - 1];
            }
            if (K(r) < pivot) {
                if (K(r) < K(l)) {
                    O(m) = O(l);
                    O(l) = O(r);
                } else {
                    O(m) = O(r);
                }
                O(r) = pm;
                pm = O(m);
                pivot = key[pm - 1];
            }
            for (;;) {
                ++i;
                while (K(i) < pivot) ++i;
                --j;
                while (K(j) > pivot) --j;
                if (j <= i) break;
                const int t = O(i);
                O(i) = O(j);
                O(j) = t;
            }
            const int left = i - l;   // positions l..i-1
            const int right = r - j;  // positions j+1..r
            if (left <= right && left > small) {
                stack[depth][0] = j + 1;
                stack[depth][1] = r;
                ++depth;
                r = i - 1;
            } else if (right < left && right > small) {
                stack[depth][0] = l;
                stack[depth][1] = i - 1;
                ++depth;
                l = j + 1;
            } else if (right > small) {
                l = j + 1;
            } else if (left > small) {
                r = i - 1;
            } else if (depth == 0) {
                break;
            } else {
                --depth;
                l = stack[depth][0];
                r = stack[depth][1];
            }
        }
    }

    for (int i = 2; i <= n; ++i) {
        if (K(i) < K(i - 1)) {
            const int t = O(i);
            const float kt = key[t - 1];
            int j = i - 1;
            while (j >= 1 && K(j) > kt) {
                O(j + 1) = O(j);
                --j;
            }
            O(j + 1) = t;
        }
    }
}

void compute_angle_profile(Data& d) {
    for (int n = 1; n <= d.NPOINT; ++n) {
        const double PTAXIS[3] = {d.eigvec(2, 1, n), d.eigvec(2, 2, n), d.eigvec(2, 3, n)};
        VECANG(d.REFVEC, PTAXIS, d.phi(n));
        if (d.phi(n) > 90.0) d.phi(n) = 180.0 - d.phi(n);
    }
}

void order_points(Data& d) {
    if (d.NPOINT > 0) SORTX(d.NPOINT, d.PTDIST.data(), d.PTORDER.data());
}

}  // namespace bondprofile
