// The in-plane tracer: the same Dormand-Prince tableau as bondpath/topology/path.cpp, on two
// coordinates, and with stopping rules of a picture instead of a bond's.
#include "bondpath/maps/plane_paths.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace bondpath {

namespace {

struct Dir {
    double u = 0.0, v = 0.0;
};
Dir operator+(Dir a, Dir b) { return {a.u + b.u, a.v + b.v}; }
Dir operator*(double s, Dir a) { return {s * a.u, s * a.v}; }
double inner(Dir a, Dir b) { return a.u * b.u + a.v * b.v; }
double dir_length(Dir a) { return std::hypot(a.u, a.v); }

// Below this the projected gradient has vanished (bohr^-4): a critical point of the density in
// the plane, where the direction of the path is no longer defined.
constexpr double vanished = 1e-9;
// Runge-Kutta attempts in all: a path that creeps into a critical point at ever shorter steps
// ends here if nothing else ends it.
constexpr int max_attempts = 20000;

struct InPlaneField {
    const DensityField& field;
    const Plane& plane;
    double sign;
    mutable bool flat = false;
    mutable double rho = 0.0;  // at the last point whose direction was asked for

    Dir direction(Dir p) const {
        const DensityPoint d = field.evaluate_gradient(plane.at(p.u, p.v));
        rho = d.rho;
        const Dir g{dot(d.gradient, plane.x), dot(d.gradient, plane.y)};
        const double n = dir_length(g);
        if (!(n > vanished)) {
            flat = true;
            return {};
        }
        return (sign / n) * g;
    }

    // k7, the direction at the result, is the next step's k1 (the tableau's last stage is its
    // first): `next_k1` keeps it, and `rho` is then the density there.
    Dir step(Dir x, Dir k1, double h, double& error, Dir& next_k1) const {
        const Dir k2 = direction(x + (h / 5.0) * k1);
        const Dir k3 = direction(x + h * ((3.0 / 40.0) * k1 + (9.0 / 40.0) * k2));
        const Dir k4 =
            direction(x + h * ((44.0 / 45.0) * k1 + (-56.0 / 15.0) * k2 + (32.0 / 9.0) * k3));
        const Dir k5 = direction(x + h * ((19372.0 / 6561.0) * k1 + (-25360.0 / 2187.0) * k2 +
                                          (64448.0 / 6561.0) * k3 + (-212.0 / 729.0) * k4));
        const Dir k6 = direction(x + h * ((9017.0 / 3168.0) * k1 + (-355.0 / 33.0) * k2 +
                                          (46732.0 / 5247.0) * k3 + (49.0 / 176.0) * k4 +
                                          (-5103.0 / 18656.0) * k5));
        const Dir incr = (35.0 / 384.0) * k1 + (500.0 / 1113.0) * k3 + (125.0 / 192.0) * k4 +
                         (-2187.0 / 6784.0) * k5 + (11.0 / 84.0) * k6;
        const Dir x5 = x + h * incr;
        const Dir k7 = direction(x5);
        next_k1 = k7;
        const Dir err = (71.0 / 57600.0) * k1 + (-71.0 / 16695.0) * k3 + (71.0 / 1920.0) * k4 +
                        (-17253.0 / 339200.0) * k5 + (22.0 / 525.0) * k6 + (-1.0 / 40.0) * k7;
        error = h * dir_length(err);
        return x5;
    }
};

}  // namespace

// About 60 lines: one walk whose state (step size, heading, arc) lives across its attempts.
InPlanePath follow_in_plane(const DensityField& field, const Plane& plane, MapPoint start,
                            double sign, const InPlaneOptions& options) {
    InPlanePath path;
    const InPlaneField f{field, plane, sign < 0.0 ? -1.0 : 1.0};
    Dir x{start.x, start.y};
    path.points.push_back(start);
    const auto stop = [&](InPlaneEnd why) {
        const MapPoint last{x.u, x.v};
        const MapPoint& kept = path.points.back();
        if (kept.x != last.x || kept.y != last.y) path.points.push_back(last);
        path.end = why;
        return path;
    };
    Dir k1 = f.direction(x);
    if (f.flat) return stop(InPlaneEnd::critical_point);
    Dir heading = k1;
    double s = 0.0, h = std::min(options.step, 0.01);
    double next = options.step;
    for (int attempt = 0; attempt < max_attempts; ++attempt) {
        if (s >= options.max_length) return stop(InPlaneEnd::length);
        // A direction that points back has stepped over a critical point of the plane.
        if (inner(k1, heading) < 0.0) return stop(InPlaneEnd::critical_point);
        const double remaining = next - s;
        const bool station = h >= remaining;
        const double try_h = station ? remaining : h;
        double error = 0.0;
        Dir k7;
        const Dir candidate = f.step(x, k1, try_h, error, k7);
        if (f.flat) return stop(InPlaneEnd::critical_point);
        if (error <= options.tolerance) {
            heading = k1;
            x = candidate;
            s += try_h;
            if (!options.bounds.holds(x.u, x.v)) return stop(InPlaneEnd::border);
            k1 = k7;
            if (station) {
                path.points.push_back({x.u, x.v});
                next += options.step;
            }
            if (f.rho < options.floor) return stop(InPlaneEnd::floor);
        } else if (try_h <= 1e-9) {
            return stop(InPlaneEnd::critical_point);  // it turns round within a nanobohr
        }
        const double factor = error > 0.0 ? 0.9 * std::pow(options.tolerance / error, 0.2) : 5.0;
        h = std::clamp(try_h * std::clamp(factor, 0.2, 5.0), 1e-9, options.step);
    }
    return stop(InPlaneEnd::length);
}

}  // namespace bondpath
