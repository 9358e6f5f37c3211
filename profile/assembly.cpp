// Profile assembly. The starting-point test runs in the report's own length
// unit, before normalisation; PTDIST is single precision throughout.
#include "profile/assembly.hpp"

#include <cstdio>
#include <string>

#include "driver/data.hpp"
#include "host/host.hpp"
#include "profile/jacobi.hpp"

void distance_step(int n) {
    Data& d = DATA;
    d.XPT[0] = d.ptxyz(1, n);
    d.XPT[1] = d.ptxyz(2, n);
    d.XPT[2] = d.ptxyz(3, n);
    if (DIST(d.BCP, d.XPT) < 1e-10) {
        ++d.NSTART;
        if (d.NSTART > 2) EXIT("More than two bcp starting points in list ? ");
        d.SGN += 2.0f;
        d.ISTART[d.NSTART - 1] = n;
    }
    d.ptdist(n) = static_cast<float>(DIST(d.BCP, d.XPT) * d.SGN);
}

void hessian_step(int n) {
    Data& d = DATA;
    double a[3][3], values[3], vectors[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) a[r][c] = d.HESS[r][c];
    JACOBI(&a[0][0], 3, 3, values, &vectors[0][0]);
    // Column i of the solver's eigenvector matrix is eigenvector i.
    for (int i = 1; i <= 3; ++i) {
        for (int c = 1; c <= 3; ++c) d.eigvec(i, c, n) = vectors[c - 1][i - 1];
        d.eigval(i, n) = values[i - 1];
    }
    d.ellip(n) = 0.0;
    if (d.eigval(2, n) != 0.0) d.ellip(n) = d.eigval(1, n) / d.eigval(2, n) - 1.0;
    d.lapl(n) = d.eigval(3, n) + d.eigval(2, n) + d.eigval(1, n);
}

void normalise_units() {
    Data& d = DATA;
    const char* header;
    if (d.AUNITS == 0) {
        header = " Ellipticity profile data from QXPROP (Angstrom units)";
    } else {
        header = d.UNITLN == 1 ? " Ellipticity profile data from QXPROP (atomic units)"
                               : " Ellipticity profile data from EXTREME (atomic units)";
        for (int a = 1; a <= d.NATOM; ++a)
            for (int c = 1; c <= 3; ++c) d.atxyz(c, a) *= BOHR;
        for (int n = 1; n <= d.NPOINT; ++n) {
            for (int c = 1; c <= 3; ++c) d.ptxyz(c, n) *= BOHR;
            d.ptdist(n) = static_cast<float>(d.ptdist(n) * BOHR);
        }
        if (d.UNITLN == 0) {
            for (int n = 1; n <= d.NPOINT; ++n) {
                for (int k = 1; k <= 3; ++k) d.eigval(k, n) /= BOHR5;
                d.lapl(n) /= BOHR5;
                d.rho(n) /= BOHR3;
            }
        }
    }
    send_message(header);
}

void preset_reference_vector() {
    Data& d = DATA;
    for (int c = 1; c <= 3; ++c) d.REFVEC[c - 1] = d.eigvec(2, c, 1);
}

std::string three_decimals(double value) {
    char field[64];
    const int length = std::snprintf(field, sizeof field, "%20.3f", value);
    if (length < 0 || length > 20) return std::string(20, '*');
    std::string_view text(field, static_cast<std::size_t>(length));
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    return std::string(text);
}

void send_profile_summary() {
    Data& d = DATA;
    std::string line = " Profile is along the bondpath between atoms ";
    line.append(trim_right(view(d.BNAME[0]))).append(" and ").append(trim_right(view(d.BNAME[1])));
    send_message(line);
    send_message(" Starting points of back and forward profiles are " +
                 std::to_string(d.ISTART[0]) + " and " + std::to_string(d.ISTART[1]));
    send_message(" Ellipticity at the bcp is " + three_decimals(d.ellip(1)));
}
