// Dormand-Prince integration of dx/ds = grad rho / |grad rho| between the sampling stations.
#include "bondpath/topology/path.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace bondpath {

namespace {

using wfn::distance;
using wfn::dot;
using wfn::norm;

constexpr double tolerance = 1e-10;  // bohr, local error per Runge-Kutta step

}  // namespace

std::optional<Vec3> unit_gradient(const DensityField& field, const Vec3& x) {
    const Vec3 g = field.evaluate_gradient(x).gradient;
    const double n = norm(g);
    if (!(n > flat_gradient)) return std::nullopt;
    return (1.0 / n) * g;
}

namespace {

struct Tracer {
    const DensityField& field;
    std::string failure;  // prefix of every error
    std::string toward;

    Vec3 direction(const Vec3& x) const {
        const std::optional<Vec3> u = unit_gradient(field, x);
        if (!u)
            throw NoBondPath(failure + "the gradient path toward " + toward +
                             " ends at another critical point of the density");
        return *u;
    }

    // One Dormand-Prince step of length h from x, where the direction is k1; returns the
    // fifth-order result and the error estimate (difference to the embedded fourth-order
    // result).
    Vec3 step(const Vec3& x, const Vec3& k1, double h, double& error) const {
        const Vec3 k2 = direction(x + (h / 5.0) * k1);
        const Vec3 k3 = direction(x + h * ((3.0 / 40.0) * k1 + (9.0 / 40.0) * k2));
        const Vec3 k4 =
            direction(x + h * ((44.0 / 45.0) * k1 + (-56.0 / 15.0) * k2 + (32.0 / 9.0) * k3));
        const Vec3 k5 = direction(x + h * ((19372.0 / 6561.0) * k1 + (-25360.0 / 2187.0) * k2 +
                                           (64448.0 / 6561.0) * k3 + (-212.0 / 729.0) * k4));
        const Vec3 k6 = direction(x + h * ((9017.0 / 3168.0) * k1 + (-355.0 / 33.0) * k2 +
                                           (46732.0 / 5247.0) * k3 + (49.0 / 176.0) * k4 +
                                           (-5103.0 / 18656.0) * k5));
        const Vec3 incr = (35.0 / 384.0) * k1 + (500.0 / 1113.0) * k3 + (125.0 / 192.0) * k4 +
                          (-2187.0 / 6784.0) * k5 + (11.0 / 84.0) * k6;
        const Vec3 x5 = x + h * incr;
        const Vec3 k7 = direction(x5);
        const Vec3 err = (71.0 / 57600.0) * k1 + (-71.0 / 16695.0) * k3 + (71.0 / 1920.0) * k4 +
                         (-17253.0 / 339200.0) * k5 + (22.0 / 525.0) * k6 + (-1.0 / 40.0) * k7;
        error = h * norm(err);
        return x5;
    }
};

}  // namespace

namespace {

std::string bohr(double d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f bohr", d);
    return buf;
}

// Runge-Kutta attempts allowed between two stations. A path that moves needs a handful; one
// that has run into a maximum of the density turns round on itself at ever smaller steps
// and would creep on forever, its arc length growing while it stays put. That turn ends it
// first (the direction at the start of an accepted step points against the one before); the
// bound is for what the turn does not show.
constexpr int max_attempts_per_station = 10000;

// The path has stopped making headway near `x`: it sits at a maximum of the density. Returns
// when that maximum is the target's own attractor (a nuclear maximum a little off the
// nucleus, as minimal bases give); throws otherwise, saying where the path ends.
void end_at_maximum(const DensityField& field, const Molecule& mol, std::size_t target,
                    const Vec3& x, const std::string& failure) {
    const Atom& goal = mol.atoms[target];
    const SettledMaximum m = settle_at_maximum(field, mol, x, bond_point_limits(0.05, x, 1.0));
    const Vec3& at = m.search.position;
    const std::string toward = "the gradient path toward " + goal.label;
    if (!m.search.converged)
        throw NoBondPath(failure + toward + " stalls at " + where(x) +
                         ", short of the nucleus, where no maximum of the density can be located");
    if (!m.found)
        throw NoBondPath(failure + toward + " stalls at " + where(at) +
                         ", a critical point of the density that is not a maximum");
    if (m.atom == target) return;
    if (m.atom != no_index)
        throw NoBondPath(failure + toward + " ends at " + mol.atoms[m.atom].label +
                         " (at its maximum of the density, " +
                         bohr(distance(at, mol.atoms[m.atom].position)) + " from its nucleus)");
    const Atom& near = mol.atoms[nearest_atom(mol, at)];
    throw NoBondPath(failure + toward + " ends at a maximum of the density at " + where(at) + ", " +
                     bohr(distance(at, near.position)) + " from the nearest nucleus, " +
                     near.label + " (a non-nuclear attractor)");
}

}  // namespace

std::size_t arrived_at_nucleus(const Molecule& mol, const Vec3& x) {
    for (std::size_t i = 0; i < mol.atoms.size(); ++i)
        if (distance(x, mol.atoms[i].position) < path_end_distance) return i;
    return no_index;
}

SettledMaximum settle_at_maximum(const DensityField& field, const Molecule& mol, const Vec3& x,
                                 const NewtonLimits& limits) {
    SettledMaximum m;
    m.search = newton_search(field, x, limits);
    m.found = m.search.converged && m.search.kind == CriticalKind::maximum;
    m.atom = m.found ? atom_of_maximum(mol, m.search.position) : no_index;
    return m;
}

// About 80 lines: one Runge-Kutta walk whose state (step size, heading, arc, last station)
// lives across its stations and their attempts; split, the parts would pass all of it along.
std::size_t trace_bond_path(const DensityField& field, const Molecule& mol,
                            const CriticalPoint& bcp, std::size_t a, std::size_t b,
                            std::size_t target, double step, const PathVisitor& visit) {
    const Atom& goal = mol.atoms.at(target);
    Tracer tracer{
        field,
        "no bond path between " + mol.atoms.at(a).label + " and " + mol.atoms.at(b).label + ": ",
        goal.label};
    const double chord = distance(bcp.position, goal.position);
    // A bond path is close to its chord; three times the chord and a bohr more is far more than
    // any real one needs. It also ends a path that circles.
    const double budget = 3.0 * chord + 1.0;

    visit(PathPoint{bcp.position, 0.0, bcp.property});
    std::size_t count = 1;

    // The gradient vanishes at the bcp: the path's first tiny stretch is its tangent there,
    // the eigenvector of the positive curvature, pointed at the target.
    Vec3 e = bcp.eigen.vectors[2];
    if (dot(e, goal.position - bcp.position) < 0.0) e = -1.0 * e;
    const double start = std::min(1e-4, 0.01 * step);
    Vec3 x = bcp.position + start * e;
    Vec3 previous = bcp.position;
    double s = start;
    double h = std::min(step, 0.01);
    Vec3 heading = e;               // the direction at the start of the last accepted step
    Vec3 k1 = tracer.direction(x);  // the direction at x
    for (int station = 1;; ++station) {
        const double next = station * step;
        bool stalled = false;
        for (int attempt = 0; s < next; ++attempt) {
            if (attempt == max_attempts_per_station) {
                stalled = true;
                break;
            }
            const double remaining = next - s;
            const bool last = h >= remaining;
            const double try_h = last ? remaining : h;
            // Along a gradient path the direction turns smoothly; one that points back has
            // stepped over a maximum of the density.
            if (dot(k1, heading) < 0.0) {
                stalled = true;
                break;
            }
            double error = 0.0;
            const Vec3 candidate = tracer.step(x, k1, try_h, error);
            if (error <= tolerance) {
                heading = k1;
                x = candidate;
                s = last ? next : s + try_h;
                // A hydrogen's density maximum can lie 0.07 bohr off its nucleus, short of the
                // next station: the path must end on arrival, not crawl on toward the station.
                if (distance(x, goal.position) < path_end_distance) return count;
                k1 = tracer.direction(x);
            } else if (try_h <= 1e-9) {
                // The direction turns round within a nanobohr: a maximum of the density.
                stalled = true;
                break;
            }
            const double factor = error > 0.0 ? 0.9 * std::pow(tolerance / error, 0.2) : 5.0;
            h = std::clamp(try_h * std::clamp(factor, 0.2, 5.0), 1e-9, step);
        }
        if (const std::size_t i = arrived_at_nucleus(mol, x); i != no_index && i != target)
            throw NoBondPath(tracer.failure +
                             "the gradient path from their critical point toward " + goal.label +
                             " ends at " + mol.atoms[i].label);
        // Over a station the arc grows by one step; a chord of less than half of it means the
        // path has doubled back on itself, at a maximum.
        if (stalled || distance(x, previous) < 0.5 * step) {
            end_at_maximum(field, mol, target, x, tracer.failure);
            return count;
        }
        if (next > budget)
            throw NoBondPath(tracer.failure +
                             "the gradient path from their critical point does not reach " +
                             goal.label);
        // The points are written with their energy densities: they carry G, the stages do not.
        visit(PathPoint{x, next, field.evaluate_with_kinetic(x)});
        ++count;
        previous = x;
    }
}

void check_bond_request(const Molecule& mol, std::size_t a, std::size_t b, double spacing) {
    if (a >= mol.atoms.size() || b >= mol.atoms.size())
        throw std::invalid_argument("the bond names an atom that the molecule does not have");
    if (a == b) throw std::invalid_argument("a bond needs two different atoms");
    if (!spacing_in_range(spacing))
        throw std::invalid_argument("the point spacing must lie between 1e-8 and 0.2 bohr");
}

TracedPaths trace_bond(const DensityField& field, const Molecule& mol, std::size_t a, std::size_t b,
                       double spacing) {
    check_bond_request(mol, a, b, spacing);
    TracedPaths out;
    out.bcp = find_bond_critical_point(field, mol, a, b);
    trace_bond_path(field, mol, out.bcp, a, b, a, spacing,
                    [&](const PathPoint& p) { out.back.push_back(p); });
    trace_bond_path(field, mol, out.bcp, a, b, b, spacing,
                    [&](const PathPoint& p) { out.forward.push_back(p); });
    return out;
}

}  // namespace bondpath
