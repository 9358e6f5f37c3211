// The twist profile. The reference direction is carried from the bcp along the path by
// projecting it onto each point's plane normal to the path (a first-order parallel
// transport: exact for a straight path, and the path bends little between points), so a
// bent path adds no twist of its own.
#include "profile/twist.hpp"

#include <cmath>
#include <limits>

#include "model/data.hpp"

namespace bondprofile {

namespace {

struct Vec {
    double x = 0, y = 0, z = 0;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(double s, Vec a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(Vec a, Vec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// a scaled to length 1; false (and a unchanged) when it has no direction.
bool normalise(Vec& a) {
    const double length = std::sqrt(dot(a, a));
    if (!(length > 1e-12)) return false;
    a = (1.0 / length) * a;
    return true;
}

Vec position(const Data& d, int p) { return {d.ptxyz(1, p), d.ptxyz(2, p), d.ptxyz(3, p)}; }
Vec axis(const Data& d, int p) { return {d.eigvec(2, 1, p), d.eigvec(2, 2, p), d.eigvec(2, 3, p)}; }

// Points closer than this (Angstrom) are one place: the back and forward profiles both
// start at the bcp.
constexpr double same_place = 1e-9;

// The path direction at order position j, from the nearest points on either side that lie
// elsewhere; false where there are none.
bool direction(const Data& d, int j, Vec& t) {
    const Vec here = position(d, d.ptorder(j));
    int before = j - 1, after = j + 1;
    while (before >= 1 && dot(position(d, d.ptorder(before)) - here,
                              position(d, d.ptorder(before)) - here) < same_place * same_place)
        --before;
    while (after <= d.NPOINT && dot(position(d, d.ptorder(after)) - here,
                                    position(d, d.ptorder(after)) - here) < same_place * same_place)
        ++after;
    const Vec from = before >= 1 ? position(d, d.ptorder(before)) : here;
    const Vec to = after <= d.NPOINT ? position(d, d.ptorder(after)) : here;
    t = to - from;
    return normalise(t);
}

// v without its part along t, scaled to length 1.
bool perpendicular(Vec v, Vec t, Vec& out) {
    out = v - dot(v, t) * t;
    return normalise(out);
}

}  // namespace

std::vector<double> twist_profile(const Data& d) {
    const double undefined = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> twist(static_cast<std::size_t>(d.NPOINT > 0 ? d.NPOINT : 0), undefined);
    if (d.NPOINT < 2) return twist;

    // The bcp: the point of the smallest distance from it.
    int bcp = 1;
    for (int j = 2; j <= d.NPOINT; ++j)
        if (std::fabs(d.ptdist(d.ptorder(j))) < std::fabs(d.ptdist(d.ptorder(bcp)))) bcp = j;
    Vec t, start;
    if (!(d.ellip(d.ptorder(bcp)) >= TWIST_MIN_ELLIPTICITY) || !direction(d, bcp, t) ||
        !perpendicular(axis(d, d.ptorder(bcp)), t, start))
        return twist;

    // Outward from the bcp, once each way.
    for (const int way : {+1, -1}) {
        Vec reference = start;
        double last = 0.0;  // the last defined twist on this side
        for (int j = way > 0 ? bcp : bcp - 1; j >= 1 && j <= d.NPOINT; j += way) {
            const int p = d.ptorder(j);
            Vec here;
            if (!direction(d, j, t)) continue;
            Vec carried;
            if (perpendicular(reference, t, carried)) reference = carried;
            if (!(d.ellip(p) >= TWIST_MIN_ELLIPTICITY) || !perpendicular(axis(d, p), t, here))
                continue;
            double angle = std::atan2(dot(cross(reference, here), t), dot(reference, here)) *
                           (180.0 / 3.14159265358979323846);
            // The axis has no sign: of the angles it stands for (angle + k 180), the one next
            // to the last keeps the profile continuous.
            angle += 180.0 * std::round((last - angle) / 180.0);
            twist[static_cast<std::size_t>(p - 1)] = angle;
            last = angle;
        }
    }
    return twist;
}

}  // namespace bondprofile
