// Profile assembly. The starting-point test runs in the report's own length
// unit, before normalisation; PTDIST is single precision throughout.
#include "profile/assembly.hpp"

#include <algorithm>
#include <string>

#include "host/host.hpp"
#include "model/data.hpp"
#include "profile/jacobi.hpp"

namespace bondprofile {

namespace {

// The distance step's state along the points: the starting points found so far and the sign
// factor of the next distance (-3, then -1, then +1).
struct StartingPoints {
    int NSTART = 0;
    float SGN = -3.0f;
};

// Distance step for the point XPT read as point n: starting-point test (NSTART, SGN, ISTART)
// and PTDIST(n).
void distance_step(const Report& r, Profile& p, StartingPoints& starts, const double (&XPT)[3],
                   int n) {
    if (DIST(r.BCP, XPT) < 1e-10) {
        ++starts.NSTART;
        if (starts.NSTART > 2) EXIT("More than two bcp starting points in list ? ");
        starts.SGN += 2.0f;
        p.ISTART[starts.NSTART - 1] = n;
    }
    p.ptdist(n) = static_cast<float>(DIST(r.BCP, XPT) * starts.SGN);
}

}  // namespace

void derive_point_profile(const Report& r, Profile& p) {
    StartingPoints starts;
    std::size_t next = 0;  // the next of r.readings
    const int last_slot =
        r.readings.empty() ? r.NPOINT : std::max(r.NPOINT, r.readings.back().slot);
    for (int n = 1; n <= last_slot; ++n) {
        if (next < r.readings.size() && r.readings[next].slot == n) {
            for (; next < r.readings.size() && r.readings[next].slot == n; ++next) {
                const Reading& reading = r.readings[next];
                if (reading.kind == Reading::point) {
                    const double XPT[3] = {reading.values[0], reading.values[1], reading.values[2]};
                    distance_step(r, p, starts, XPT, n);
                } else {
                    hessian_step(p, reading.values, n);
                }
            }
            continue;
        }
        const double XPT[3] = {r.ptxyz(1, n), r.ptxyz(2, n), r.ptxyz(3, n)};
        distance_step(r, p, starts, XPT, n);
        hessian_step(p, &r.PTHESS[(n - 1) * 6u], n);
    }
}

void hessian_step(Profile& p, const double* upper, int n) {
    // HESS from its upper triangle; the eigen-solver never reads the lower one.
    double a[3][3] = {
        {upper[0], upper[1], upper[2]}, {0.0, upper[3], upper[4]}, {0.0, 0.0, upper[5]}};
    double values[3], vectors[3][3];
    JACOBI(&a[0][0], 3, 3, values, &vectors[0][0]);
    // Column i of the solver's eigenvector matrix is eigenvector i.
    for (int i = 1; i <= 3; ++i) {
        for (int c = 1; c <= 3; ++c) p.eigvec(i, c, n) = vectors[c - 1][i - 1];
        p.eigval(i, n) = values[i - 1];
    }
    p.ellip(n) = 0.0;
    if (p.eigval(2, n) != 0.0) p.ellip(n) = p.eigval(1, n) / p.eigval(2, n) - 1.0;
    p.lapl(n) = p.eigval(3, n) + p.eigval(2, n) + p.eigval(1, n);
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

}  // namespace bondprofile
