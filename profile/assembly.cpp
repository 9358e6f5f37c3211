// Profile assembly. The starting-point test runs in the report's own length
// unit, before normalisation; PTDIST is single precision throughout.
#include "profile/assembly.hpp"

#include <string>

#include "host/host.hpp"
#include "model/data.hpp"
#include "profile/jacobi.hpp"

void distance_step(Data& d, StartingPoints& starts, int n) {
    const double XPT[3] = {d.ptxyz(1, n), d.ptxyz(2, n), d.ptxyz(3, n)};
    if (DIST(d.BCP, XPT) < 1e-10) {
        ++starts.NSTART;
        if (starts.NSTART > 2) EXIT("More than two bcp starting points in list ? ");
        starts.SGN += 2.0f;
        d.ISTART[starts.NSTART - 1] = n;
    }
    d.ptdist(n) = static_cast<float>(DIST(d.BCP, XPT) * starts.SGN);
}

void hessian_step(Data& d, const double (&HESS)[3][3], int n) {
    double a[3][3], values[3], vectors[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) a[r][c] = HESS[r][c];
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

void normalise_units(Data& d) {
    const char* header;
    if (d.AUNITS == AUNITS_ANGSTROM) {
        header = " Ellipticity profile data from QXPROP (Angstrom units)";
    } else {
        header = d.UNITLN == UNITLN_PRESENT
                     ? " Ellipticity profile data from QXPROP (atomic units)"
                     : " Ellipticity profile data from EXTREME (atomic units)";
        for (int a = 1; a <= d.NATOM; ++a)
            for (int c = 1; c <= 3; ++c) d.atxyz(c, a) *= BOHR;
        for (int n = 1; n <= d.NPOINT; ++n) {
            for (int c = 1; c <= 3; ++c) d.ptxyz(c, n) *= BOHR;
            d.ptdist(n) = static_cast<float>(d.ptdist(n) * BOHR);
        }
        if (d.UNITLN == UNITLN_ABSENT) {
            for (int n = 1; n <= d.NPOINT; ++n) {
                for (int k = 1; k <= 3; ++k) d.eigval(k, n) /= BOHR5;
                d.lapl(n) /= BOHR5;
                d.rho(n) /= BOHR3;
            }
        }
    }
    QXTEXTIO(header);
}

void preset_reference_vector(Data& d) {
    for (int c = 1; c <= 3; ++c) d.REFVEC[c - 1] = d.eigvec(2, c, 1);
}

std::string three_decimals(double value) {
    return std::string(trim_left(fixed_field(value, 20, 3)));
}

void send_profile_summary(const Data& d) {
    std::string line = " Profile is along the bondpath between atoms ";
    line.append(trim_right(view(d.BNAME[0]))).append(" and ").append(trim_right(view(d.BNAME[1])));
    QXTEXTIO(line);
    QXTEXTIO(" Starting points of back and forward profiles are " + std::to_string(d.ISTART[0]) +
             " and " + std::to_string(d.ISTART[1]));
    QXTEXTIO(" Ellipticity at the bcp is " + three_decimals(d.ellip(1)));
}
