// The atomic basins (basins.hpp).
//
// Deciding a point: its gradient path is followed up (Dormand-Prince 5(4) on the unit gradient)
// until it enters the beta sphere of a maximum, which then is its basin, or comes near a bond
// critical point on the side of one of its two maxima. Near a bcp the flow is that of the
// Hessian: the component along the positive curvature's axis keeps its sign and grows, the
// other two shrink, so a path within a small ball around the bcp that lies in the double cone of
// half-angle 45 degrees about that axis has chosen its side. A path that started close to the
// surface runs along it to the bcp and is decided there, where following it on to a nucleus
// would cost most of its steps.
//
// Rays: each basin's rays start on its beta sphere. One ray in scan_every of each ring of
// latitude is scanned: points along it at growing steps are decided, and wherever two
// neighbours differ and one of them is this basin, the crossing is bisected. The rays between
// are decided only at brackets round the crossings that the rays before them predict; where a
// bracket fails, or the next scan finds another number of crossings, they are scanned too.
// Either way most crossings start from a bracket of a few hundredths of a bohr.
//
// Inside the beta sphere the density is smooth and has no surface: rho, G and the first moment
// are integrated on a product grid of their own, and the Laplacian's integral is the flux of
// grad rho through the sphere (Gauss's theorem), which converges far faster than the Laplacian
// itself near a nucleus.
#include "bondpath/basins/basins.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <numbers>
#include <optional>

#include "bondpath/topology/parallel.hpp"
#include "bondpath/topology/progress.hpp"
#include "wavefunction/density/block_density.hpp"

namespace bondpath {
namespace {
using wfn::BlockOutput;
using wfn::Derivatives;

// Gauss-Legendre nodes and weights on [-1, 1], by Newton's method on P_n.
struct GaussLegendre {
    std::vector<double> x, w;
};

GaussLegendre gauss_legendre(int n) {
    GaussLegendre g;
    g.x.resize(n);
    g.w.resize(n);
    for (int i = 0; i < (n + 1) / 2; ++i) {
        double z = std::cos(std::numbers::pi * (i + 0.75) / (n + 0.5));
        double dp = 0.0;
        for (int it = 0; it < 100; ++it) {
            double p0 = 1.0, p1 = z;
            for (int k = 2; k <= n; ++k) {
                const double p2 = ((2.0 * k - 1.0) * z * p1 - (k - 1.0) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            if (n == 1) p0 = 1.0, p1 = z;
            dp = n * (z * p1 - p0) / (z * z - 1.0);
            const double dz = p1 / dp;
            z -= dz;
            if (std::abs(dz) < 1e-15) break;
        }
        double p0 = 1.0, p1 = z;
        for (int k = 2; k <= n; ++k) {
            const double p2 = ((2.0 * k - 1.0) * z * p1 - (k - 1.0) * p0) / k;
            p0 = p1;
            p1 = p2;
        }
        dp = n * (z * p1 - p0) / (z * z - 1.0);
        g.x[i] = -z;
        g.x[n - 1 - i] = z;
        g.w[i] = g.w[n - 1 - i] = 2.0 / ((1.0 - z * z) * dp * dp);
    }
    return g;
}

const GaussLegendre& cached_rule(int n) {
    static std::mutex m;
    static std::map<int, GaussLegendre> rules;
    std::lock_guard<std::mutex> lock(m);
    auto it = rules.find(n);
    if (it == rules.end()) it = rules.emplace(n, gauss_legendre(n)).first;
    return it->second;
}

// A product grid on the unit sphere in a basin's own frame: directions and weights (sum 4 pi).
struct SphereGrid {
    std::vector<Vec3> directions;
    std::vector<double> weights;
    int rings = 0, per_ring = 0;  // direction i = ring * per_ring + j
};

SphereGrid sphere_grid(int theta, const Mat3& frame) {
    SphereGrid s;
    const GaussLegendre& g = cached_rule(theta);
    s.rings = theta;
    s.per_ring = 2 * theta;
    const double dphi = 2.0 * std::numbers::pi / s.per_ring;
    for (int i = 0; i < theta; ++i) {
        const double c = g.x[i], sn = std::sqrt(std::max(0.0, 1.0 - c * c));
        for (int j = 0; j < s.per_ring; ++j) {
            const double phi = (j + 0.5) * dphi;
            const Vec3 local{sn * std::cos(phi), sn * std::sin(phi), c};
            s.directions.push_back(local[0] * frame[0] + local[1] * frame[1] + local[2] * frame[2]);
            s.weights.push_back(g.w[i] * dphi);
        }
    }
    return s;
}

Vec3 unit(const Vec3& v) { return (1.0 / norm(v)) * v; }

// The error per step of the paths that decide a point: fine where a crossing is bisected, and
// coarser for the points along a ray, whose decisions only say which neighbours to bisect
// between (bohr).
constexpr double fine_path = 2e-5, coarse_path = 2e-4;

// Rays of a ring scanned along their length, one in scan_every; those between are predicted.
constexpr int scan_every = 4;

// A bond critical point as the decisions near it see it.
struct Saddle {
    Vec3 at;
    Vec3 axis;                // the positive curvature's, toward `plus`
    std::size_t plus, minus;  // the maxima of its two paths
    double ball;              // radius within which its cone decides
};

class Decider {
  public:
    Decider(const DensityField& field, std::vector<Vec3> centres, std::vector<Saddle> saddles,
            std::vector<CriticalPoint> stalls)
        : field_(field),
          centres_(std::move(centres)),
          saddles_(std::move(saddles)),
          stalls_(std::move(stalls)) {}

    std::vector<double> beta;

    // The maximum whose basin x lies in; no_index where its path ends nowhere known. `own`
    // and `own_radius`: for the check of a beta sphere, maximum `own` counts only within
    // own_radius.
    std::size_t decide(Vec3 x, double tolerance, std::size_t own = no_index,
                       double own_radius = 0.0) const {
        // One maximum: all space is its basin.
        if (centres_.size() == 1) return 0;
        double h = 0.1;
        double arc = 0.0;
        Vec3 k1{};
        bool have_k1 = false;
        for (int step = 0; step < max_steps; ++step) {
            if (const std::size_t m = caught(x, own, own_radius); m != no_index) return m;
            if (leave_stall(x)) have_k1 = false;
            if (!have_k1) {
                if (!direction(x, k1)) return no_index;
                have_k1 = true;
            }
            // Dormand-Prince 5(4) on the unit gradient, first same as last.
            Vec3 k2, k3, k4, k5, k6, k7;
            if (!direction(x + (h * 0.2) * k1, k2)) {
                h = shrink(h);
                if (h <= min_step) return settle(x);
                continue;
            }
            if (!direction(x + h * ((3.0 / 40) * k1 + (9.0 / 40) * k2), k3)) {
                h = shrink(h);
                if (h <= min_step) return settle(x);
                continue;
            }
            if (!direction(x + h * ((44.0 / 45) * k1 - (56.0 / 15) * k2 + (32.0 / 9) * k3), k4)) {
                h = shrink(h);
                if (h <= min_step) return settle(x);
                continue;
            }
            if (!direction(x + h * ((19372.0 / 6561) * k1 - (25360.0 / 2187) * k2 +
                                    (64448.0 / 6561) * k3 - (212.0 / 729) * k4),
                           k5)) {
                h = shrink(h);
                if (h <= min_step) return settle(x);
                continue;
            }
            if (!direction(
                    x + h * ((9017.0 / 3168) * k1 - (355.0 / 33) * k2 + (46732.0 / 5247) * k3 +
                             (49.0 / 176) * k4 - (5103.0 / 18656) * k5),
                    k6)) {
                h = shrink(h);
                if (h <= min_step) return settle(x);
                continue;
            }
            const Vec3 y = x + h * ((35.0 / 384) * k1 + (500.0 / 1113) * k3 + (125.0 / 192) * k4 -
                                    (2187.0 / 6784) * k5 + (11.0 / 84) * k6);
            if (!direction(y, k7)) {
                h = shrink(h);
                if (h <= min_step) return settle(y);
                continue;
            }
            const Vec3 err = h * ((71.0 / 57600) * k1 - (71.0 / 16695) * k3 + (71.0 / 1920) * k4 -
                                  (17253.0 / 339200) * k5 + (22.0 / 525) * k6 - (1.0 / 40) * k7);
            const double e = norm(err);
            if (e <= tolerance || h <= min_step) {
                x = y;
                k1 = k7;
                arc += h;
                if (arc > max_arc) return no_index;
            }
            const double grow = e > 0.0 ? 0.9 * std::pow(tolerance / e, 0.2) : 4.0;
            h = std::clamp(h * std::clamp(grow, 0.2, 4.0), min_step, max_step);
        }
        return no_index;
    }

    const std::vector<Vec3>& centres() const { return centres_; }
    const std::vector<Saddle>& saddles() const { return saddles_; }

  private:
    static constexpr int max_steps = 4000;
    static constexpr double min_step = 1e-4, max_step = 1.5, max_arc = 200.0;

    // A step whose stages left the density (a stage far out, where the gradient has underflowed,
    // after the direction turned round) is taken again shorter.
    static double shrink(double h) { return std::max(min_step, 0.25 * h); }

    bool direction(const Vec3& x, Vec3& d) const {
        const DensityPoint p = field_.evaluate_gradient(x);
        const double g = norm(p.gradient);
        if (!(g > flat_gradient)) return false;
        d = (1.0 / g) * p.gradient;
        return true;
    }

    // A path that came to a halt: at a maximum the spheres did not catch, or at a critical
    // point of another kind.
    std::size_t settle(const Vec3& x) const {
        for (std::size_t k = 0; k < centres_.size(); ++k)
            if (distance(x, centres_[k]) < nuclear_attractor_radius) return k;
        return no_index;
    }

    // A path that has come within stall_radius of a critical point other than a maximum would
    // crawl round it at the smallest step: it is carried on by the flow of the Hessian there,
    // exact to first order so close, each component along an eigenvector growing or shrinking
    // as exp(lambda t), until the first growing one reaches leave_radius. False where x is not
    // so close, or sits on the point's stable manifold (no growing component at all).
    static constexpr double stall_radius = 2e-3, leave_radius = 2e-2;
    bool leave_stall(Vec3& x) const {
        for (const CriticalPoint& cp : stalls_) {
            const Vec3 d = x - cp.position;
            if (dot(d, d) >= stall_radius * stall_radius) continue;
            double c[3], t = 1e300;
            for (int i = 0; i < 3; ++i) {
                c[i] = dot(d, cp.eigen.vectors[i]);
                const double lambda = cp.eigen.values[i];
                if (lambda > 0.0 && std::abs(c[i]) > 1e-300)
                    t = std::min(t, std::log(leave_radius / std::abs(c[i])) / lambda);
            }
            if (t == 1e300) return false;
            Vec3 out = cp.position;
            for (int i = 0; i < 3; ++i)
                out = out + (c[i] * std::exp(std::min(cp.eigen.values[i] * t, 50.0))) *
                                cp.eigen.vectors[i];
            x = out;
            return true;
        }
        return false;
    }

    std::size_t caught(const Vec3& x, std::size_t own, double own_radius) const {
        for (std::size_t k = 0; k < centres_.size(); ++k) {
            const double r = k == own ? own_radius : beta[k];
            const Vec3 d = x - centres_[k];
            if (dot(d, d) < r * r) return k;
        }
        for (const Saddle& s : saddles_) {
            const Vec3 d = x - s.at;
            const double d2 = dot(d, d);
            if (d2 >= s.ball * s.ball) continue;
            const double along = dot(d, s.axis);
            if (2.0 * along * along >= d2 && d2 > 0.0) return along > 0.0 ? s.plus : s.minus;
        }
        return no_index;
    }

    const DensityField& field_;
    std::vector<Vec3> centres_;
    std::vector<Saddle> saddles_;
    std::vector<CriticalPoint> stalls_;
};

// The saddles of the graph: every bond, and every other bond point whose paths reach maxima.
std::vector<Saddle> saddles_of(const Molecule& mol, const MolecularGraph& graph) {
    std::vector<std::size_t> maximum_of_atom(mol.atoms.size(), no_index);
    for (std::size_t k = 0; k < graph.maxima.size(); ++k)
        if (graph.maxima[k].atom != no_index) maximum_of_atom[graph.maxima[k].atom] = k;
    std::vector<Saddle> out;
    auto add = [&](const CriticalPoint& cp, std::size_t toward, const Vec3& toward_at,
                   std::size_t other) {
        if (toward == no_index || other == no_index) return;
        Vec3 axis = cp.eigen.vectors[2];
        if (dot(axis, toward_at - cp.position) < 0.0) axis = -1.0 * axis;
        out.push_back({cp.position, axis, toward, other, 0.0});
    };
    for (const Bond& b : graph.bonds) {
        const Vec3 toward = b.back.size() > 1 ? b.back[1].position : mol.atoms[b.a].position;
        add(b.bcp, maximum_of_atom[b.a], toward, maximum_of_atom[b.b]);
    }
    for (const OtherBondPoint& o : graph.other_bond_points) {
        if (o.ends[0].maximum == no_index || o.ends[1].maximum == no_index) continue;
        const Vec3 toward =
            o.trails[0].size() > 1 ? o.trails[0][1] : graph.maxima[o.ends[0].maximum].cp.position;
        add(o.cp, o.ends[0].maximum, toward, o.ends[1].maximum);
    }
    // Each cone is decided within a ball small against the distance to any other critical point,
    // where the surface is still close to its tangent plane.
    std::vector<Vec3> others;
    for (const Maximum& m : graph.maxima) others.push_back(m.cp.position);
    for (const CriticalPoint& r : graph.rings) others.push_back(r.position);
    for (const CriticalPoint& c : graph.cages) others.push_back(c.position);
    for (Saddle& s : out) {
        double nearest = 1e30;
        for (const Vec3& o : others) nearest = std::min(nearest, distance(o, s.at));
        for (const Saddle& t : out)
            if (&t != &s) nearest = std::min(nearest, distance(t.at, s.at));
        s.ball = std::min(0.15, 0.3 * nearest);
    }
    return out;
}

// A basin's frame: z toward its nearest bond point (or maximum), x toward the next one, so that
// equivalent atoms get equivalent grids.
Mat3 frame_of(std::size_t k, const std::vector<Vec3>& centres, const std::vector<Saddle>& saddles) {
    const Vec3 c = centres[k];
    std::vector<std::pair<double, Vec3>> toward;
    for (const Saddle& s : saddles)
        if (s.plus == k || s.minus == k) toward.push_back({distance(s.at, c), s.at - c});
    for (std::size_t j = 0; j < centres.size(); ++j)
        if (j != k) toward.push_back({1e6 + distance(centres[j], c), centres[j] - c});
    std::stable_sort(toward.begin(), toward.end(), [](const auto& a, const auto& b) {
        return a.first < b.first - 1e-9 * std::max(1.0, b.first);
    });
    Vec3 z{0, 0, 1}, x{1, 0, 0};
    std::size_t i = 0;
    for (; i < toward.size(); ++i)
        if (norm(toward[i].second) > 1e-8) {
            z = unit(toward[i].second);
            break;
        }
    bool have_x = false;
    for (++i; i < toward.size(); ++i) {
        const Vec3 v = toward[i].second - dot(toward[i].second, z) * z;
        if (norm(v) > 0.1 * norm(toward[i].second)) {
            x = unit(v);
            have_x = true;
            break;
        }
    }
    if (!have_x) {
        const Vec3 trial = std::abs(z[0]) < 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        x = unit(trial - dot(trial, z) * z);
    }
    return {x, cross(z, x), z};
}

// The integrals a block of points adds to a basin.
struct Sums {
    double n = 0, l = 0, k = 0, g = 0, v1 = 0, v2 = 0, spin = 0;
    Vec3 m{};
    std::size_t crossings = 0, at_limit = 0, rays = 0;
    void add(const Sums& o) {
        n += o.n, l += o.l, k += o.k, g += o.g, v1 += o.v1, v2 += o.v2, spin += o.spin;
        m = m + o.m;
        crossings += o.crossings, at_limit += o.at_limit, rays += o.rays;
    }
};

struct Integrator {
    const wfn::OrbitalDensity& density;
    const wfn::OrbitalDensity* spin;
    BasinIntegrand* extra;
    const BasinOptions& options;

    // Integrates rho, G, the Laplacian, the first moment and the spin density over points with
    // weights; the Laplacian only where `laplacian` (the beta sphere's comes from its flux).
    void integrate(std::size_t basin, const Vec3& centre, std::vector<Vec3>& points,
                   std::vector<double>& weights, bool laplacian, unsigned thread, Sums& s) const {
        if (points.empty()) return;
        const wfn::Blocks blocks = wfn::blocks_of(points);
        std::vector<Vec3> p(points.size());
        std::vector<double> w(points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            p[i] = points[blocks.order[i]];
            w[i] = weights[blocks.order[i]];
        }
        wfn::Blocks in_order = blocks;
        for (std::size_t i = 0; i < in_order.order.size(); ++i) in_order.order[i] = i;
        std::vector<double> rho(p.size()), kin(p.size()), sp;
        std::vector<Mat3> hess(laplacian ? p.size() : 0);
        BlockOutput out;
        out.rho = rho.data();
        out.kinetic = kin.data();
        if (laplacian) out.hessian = hess.data();
        std::vector<Vec3> grad(laplacian ? p.size() : 0);
        if (laplacian) out.gradient = grad.data();
        wfn::evaluate_blocks(density, p, in_order, 0, in_order.count(),
                             laplacian ? Derivatives::second : Derivatives::none, out);
        if (spin != nullptr) {
            sp.resize(p.size());
            BlockOutput so;
            so.rho = sp.data();
            wfn::evaluate_blocks(*spin, p, in_order, 0, in_order.count(), Derivatives::none, so);
        }
        for (std::size_t i = 0; i < p.size(); ++i) {
            const double wi = w[i];
            s.n += wi * rho[i];
            s.g += wi * kin[i];
            double li = 0.0;
            if (laplacian) li = -0.25 * (hess[i][0][0] + hess[i][1][1] + hess[i][2][2]);
            s.l += wi * li;
            s.k += wi * (kin[i] + li);
            s.m = s.m + (-wi * rho[i]) * (p[i] - centre);
            if (spin != nullptr) s.spin += wi * sp[i];
        }
        if (extra != nullptr)
            for (std::size_t b = 0; b < in_order.count(); ++b) {
                const std::size_t a = in_order.starts[b], e = in_order.starts[b + 1];
                extra->add({basin, std::span<const Vec3>(p).subspan(a, e - a),
                            std::span<const double>(w).subspan(a, e - a)},
                           thread);
            }
        points.clear();
        weights.clear();
    }
};

// A stretch [from, to] of a ray inside the basin.
struct Stretch {
    double from, to;
};

}  // namespace

Basins integrate_basins(const wfn::OrbitalDensity& density, const DensityField& field,
                        const Molecule& mol, const MolecularGraph& graph,
                        const BasinOptions& options, const wfn::OrbitalDensity* spin,
                        BasinIntegrand* extra) {
    const std::size_t nmax = graph.maxima.size();
    Basins result;
    result.spin = spin != nullptr;
    if (nmax == 0) return result;
    std::vector<Vec3> centres;
    for (const Maximum& m : graph.maxima) centres.push_back(m.cp.position);
    std::vector<CriticalPoint> stalls = graph.rings;
    stalls.insert(stalls.end(), graph.cages.begin(), graph.cages.end());
    for (const Bond& b : graph.bonds) stalls.push_back(b.bcp);
    for (const OtherBondPoint& o : graph.other_bond_points) stalls.push_back(o.cp);
    Decider decider(field, centres, saddles_of(mol, graph), std::move(stalls));
    auto name_of = [&](std::size_t k) {
        if (graph.maxima[k].atom != no_index) return mol.atoms[graph.maxima[k].atom].label;
        std::size_t n = 0;
        for (std::size_t j = 0; j <= k; ++j) n += graph.maxima[j].atom == no_index;
        return "NNA" + std::to_string(n);
    };

    // Beta spheres: most of the way to the nearest bond point, at most half the way to another
    // maximum, then shrunk until every ascent from its surface returns to its own maximum.
    decider.beta.assign(nmax, 0.0);
    for (std::size_t k = 0; k < nmax; ++k) {
        double r = 1.0;
        for (std::size_t j = 0; j < nmax; ++j)
            if (j != k) r = std::min(r, 0.5 * distance(centres[j], centres[k]));
        for (const Saddle& s : decider.saddles())
            if (s.plus == k || s.minus == k) r = std::min(r, 0.75 * distance(s.at, centres[k]));
        decider.beta[k] = r;
    }
    {
        std::vector<char> ok(nmax, 0);
        for (int round = 0; round < 30; ++round) {
            std::vector<std::size_t> todo;
            for (std::size_t k = 0; k < nmax; ++k)
                if (!ok[k]) todo.push_back(k);
            if (todo.empty()) break;
            std::vector<char> pass(todo.size(), 1);
            parallel_for(todo.size(), options.threads, [&](std::size_t t) {
                const std::size_t k = todo[t];
                const SphereGrid g = sphere_grid(8, frame_of(k, centres, decider.saddles()));
                for (const Vec3& d : g.directions)
                    if (decider.decide(centres[k] + decider.beta[k] * d, fine_path, k,
                                       0.25 * decider.beta[k]) != k) {
                        pass[t] = 0;
                        return;
                    }
            });
            for (std::size_t t = 0; t < todo.size(); ++t) {
                if (pass[t])
                    ok[todo[t]] = 1;
                else
                    decider.beta[todo[t]] *= 0.9;
            }
        }
        for (std::size_t k = 0; k < nmax; ++k)
            if (!ok[k])
                throw BasinFailure("the basin of " + name_of(k) +
                                   " has no sphere around its maximum that lies inside it: "
                                   "the gradient paths from every sphere tried leave it");
    }

    // The work: every ring of latitude of every basin, and every basin's beta sphere.
    // A basin with three or more bond points has ridges where its surfaces meet, which the
    // rays graze: half as many nodes again (a ring's carbon in benzene: |L| 2.6e-4 with 64,
    // 8.5e-5 with 96).
    std::vector<int> theta_of(nmax, std::max(2, options.theta));
    for (std::size_t k = 0; k < nmax; ++k) {
        int surfaces = 0;
        for (const Saddle& sd : decider.saddles()) surfaces += sd.plus == k || sd.minus == k;
        if (surfaces >= 3) theta_of[k] = std::max(2, (3 * options.theta + 1) / 2);
    }
    const int theta = *std::max_element(theta_of.begin(), theta_of.end());
    const int inner_theta = std::max(8, std::min(24, options.theta / 2));
    const std::size_t units_per_basin = static_cast<std::size_t>(theta) + 1;
    std::vector<Sums> sums(nmax * units_per_basin);
    std::vector<std::size_t> undecided(nmax * units_per_basin, 0);
    const Integrator integrator{density, spin, extra, options};
    const unsigned workers = worker_count(options.threads);
    if (extra != nullptr) extra->start(workers);
    (void)mol;
    if (options.progress != nullptr)
        options.progress->begin("atomic basins", nmax * units_per_basin, true);
    std::vector<Mat3> frames(nmax);
    for (std::size_t k = 0; k < nmax; ++k) frames[k] = frame_of(k, centres, decider.saddles());

    std::vector<char> wanted(nmax, options.only.empty() ? 1 : 0);
    for (std::size_t k : options.only)
        if (k < nmax) wanted[k] = 1;
    parallel_for_worker(
        nmax * units_per_basin, options.threads, [&](std::size_t unit, unsigned slot) {
            const std::size_t k = unit / units_per_basin;
            const std::size_t ring = unit % units_per_basin;
            // Rings beyond this basin's own count, and basins not asked for: nothing to do.
            if (!wanted[k] || (ring != static_cast<std::size_t>(theta) &&
                               ring >= static_cast<std::size_t>(theta_of[k]))) {
                if (options.progress != nullptr) options.progress->advance();
                return;
            }
            const Vec3 c = centres[k];
            const double beta = decider.beta[k];
            Sums& s = sums[unit];
            std::vector<Vec3> points;
            std::vector<double> weights;
            if (ring == static_cast<std::size_t>(theta)) {
                // The beta sphere: radial pieces closing in on the maximum geometrically.
                const SphereGrid g = sphere_grid(inner_theta, frames[k]);
                const GaussLegendre& rule = cached_rule(12);
                const double edges[] = {0.0,      beta / 256, beta / 64, beta / 16,
                                        beta / 4, beta / 2,   beta};
                for (std::size_t d = 0; d < g.directions.size(); ++d)
                    for (int piece = 0; piece + 1 < 7; ++piece) {
                        const double a = edges[piece], b = edges[piece + 1];
                        for (std::size_t q = 0; q < rule.x.size(); ++q) {
                            const double r = 0.5 * (a + b) + 0.5 * (b - a) * rule.x[q];
                            points.push_back(c + r * g.directions[d]);
                            weights.push_back(g.weights[d] * 0.5 * (b - a) * rule.w[q] * r * r);
                        }
                    }
                integrator.integrate(k, c, points, weights, false, slot, s);
                // The Laplacian's integral: the flux of grad rho out through the sphere.
                double flux = 0.0;
                for (std::size_t d = 0; d < g.directions.size(); ++d) {
                    const DensityPoint p = field.evaluate_gradient(c + beta * g.directions[d]);
                    flux += g.weights[d] * beta * beta * dot(p.gradient, g.directions[d]);
                }
                s.l += -0.25 * flux;
                s.k += -0.25 * flux;
                // Volumes: along each direction, out to where rho falls below the envelope's
                // level (rho falls outward from a maximum within its beta sphere).
                for (std::size_t d = 0; d < g.directions.size(); ++d)
                    for (int level = 0; level < 2; ++level) {
                        const double target = level == 0 ? 0.001 : 0.002;
                        double lo = 0.0, hi = beta;
                        if (field.evaluate_gradient(c + beta * g.directions[d]).rho < target)
                            for (int it = 0; it < 50 && hi - lo > 1e-9; ++it) {
                                const double mid = 0.5 * (lo + hi);
                                (field.evaluate_gradient(c + mid * g.directions[d]).rho >= target
                                     ? lo
                                     : hi) = mid;
                            }
                        (level == 0 ? s.v1 : s.v2) += g.weights[d] * hi * hi * hi / 3.0;
                    }
                if (options.progress != nullptr) options.progress->advance();
                return;
            }
            // A ray decided: its crossings, found with the help of those of rays nearby
            // (`previous`, and `before` it, to extrapolate from), and the stretches inside the
            // basin.
            struct Ray {
                Vec3 u;
                std::vector<double> crossings;
                std::vector<Stretch> stretches;
                bool at_limit = false;
            };
            auto decide_ray = [&](const Vec3& u, const std::vector<double>& previous,
                                  const std::vector<double>& before) -> Ray {
                auto at = [&](double r) { return c + r * u; };
                // Points along the ray, decided; the previous ray's crossings added either side.
                std::vector<double> rs;
                for (double r = beta, step = 0; r < options.limit; r += step) {
                    rs.push_back(r);
                    step = std::clamp(0.25 * r, 0.1, 1.0);
                }
                // The crossings of the two rays before, extrapolated, bracketed closely.
                for (std::size_t i = 0; i < previous.size(); ++i) {
                    double x = previous[i], dx = 0.02;
                    if (before.size() == previous.size()) {
                        x = 2.0 * previous[i] - before[i];
                        dx = std::max(0.005, 0.25 * std::abs(previous[i] - before[i]));
                    }
                    for (double y : {x - dx, x + dx})
                        if (y > beta && y < options.limit) rs.push_back(y);
                }
                std::sort(rs.begin(), rs.end());
                std::vector<std::size_t> in;
                std::vector<double> kept;
                double end = options.limit;
                bool reached_limit = true;
                for (std::size_t i = 0; i < rs.size(); ++i) {
                    const double rho = field.evaluate_gradient(at(rs[i])).rho;
                    if (i > 0 && rho < options.outer_density) {
                        // Past the last crossing, and rho has gone: the ray ends here.
                        end = rs[i];
                        reached_limit = false;
                        break;
                    }
                    std::size_t m = i == 0 ? k : decider.decide(at(rs[i]), coarse_path);
                    if (m == no_index) {
                        // A path that ends nowhere known (on a ring or cage point's line, or too
                        // long): counted, and taken to lie where its neighbour inward does.
                        ++undecided[unit];
                        m = in.back();
                    }
                    kept.push_back(rs[i]);
                    in.push_back(m);
                }
                // Crossings by bisection between decided neighbours of which one is this basin.
                std::vector<Stretch> stretches;
                std::vector<double> crossings;
                double open = beta;
                bool inside = true;
                for (std::size_t i = 0; i + 1 < kept.size(); ++i) {
                    const bool a = in[i] == k, b = in[i + 1] == k;
                    if (a == b) continue;
                    double lo = kept[i], hi = kept[i + 1];
                    for (int it = 0; it < 60 && hi - lo > options.surface_tolerance; ++it) {
                        const double mid = 0.5 * (lo + hi);
                        const bool m = decider.decide(at(mid), fine_path) == k;
                        (m == a ? lo : hi) = mid;
                    }
                    const double x = 0.5 * (lo + hi);
                    crossings.push_back(x);
                    if (inside) {
                        stretches.push_back({open, x});
                        inside = false;
                    } else {
                        open = x;
                        inside = true;
                    }
                }
                if (inside) stretches.push_back({open, end});
                Ray out;
                out.u = u;
                out.crossings = std::move(crossings);
                out.stretches = std::move(stretches);
                out.at_limit = inside && reached_limit;
                return out;
            };
            // A ray's stretches integrated with the weight w_omega of its direction.
            auto integrate_ray = [&](const Ray& ray, double w_omega) {
                const Vec3& u = ray.u;
                auto at = [&](double r) { return c + r * u; };
                const std::vector<Stretch>& stretches = ray.stretches;
                s.crossings += ray.crossings.size();
                s.at_limit += ray.at_limit;
                ++s.rays;
                // The quadrature of the stretches: Gauss-Legendre pieces of about a bohr, longer
                // far out where rho varies slowly.
                const int nodes = std::max(4, options.radial_per_bohr);
                const GaussLegendre& rule = cached_rule(nodes);
                for (const Stretch& st : stretches) {
                    double a = st.from;
                    for (int guard = 0; a < st.to && guard < 1000; ++guard) {
                        const double len = std::min(st.to - a, 0.5 + 0.15 * a);
                        const double b = (st.to - a - len < 0.1 * len) ? st.to : a + len;
                        for (std::size_t q = 0; q < rule.x.size(); ++q) {
                            const double r = 0.5 * (a + b) + 0.5 * (b - a) * rule.x[q];
                            points.push_back(at(r));
                            weights.push_back(w_omega * 0.5 * (b - a) * rule.w[q] * r * r);
                        }
                        a = b;
                    }
                    // Volumes inside the envelopes: the stretch's parts where rho >= level, the
                    // level's crossings found by bisection on rho between the samples.
                    for (int level = 0; level < 2; ++level) {
                        const double target = level == 0 ? 0.001 : 0.002;
                        const int samples = std::max(8, static_cast<int>((st.to - st.from) * 8));
                        double r0 = st.from;
                        double f0 = field.evaluate_gradient(at(r0)).rho - target;
                        double vol = 0.0, open_at = f0 >= 0 ? r0 : -1.0;
                        for (int i = 1; i <= samples; ++i) {
                            const double r1 = st.from + (st.to - st.from) * i / samples;
                            const double f1 = field.evaluate_gradient(at(r1)).rho - target;
                            if ((f0 >= 0) != (f1 >= 0)) {
                                double lo = r0, hi = r1;
                                for (int it = 0; it < 40 && hi - lo > 1e-9; ++it) {
                                    const double mid = 0.5 * (lo + hi);
                                    const bool pos =
                                        field.evaluate_gradient(at(mid)).rho - target >= 0;
                                    ((pos == (f0 >= 0)) ? lo : hi) = mid;
                                }
                                const double x = 0.5 * (lo + hi);
                                if (f0 >= 0) {
                                    vol += (x * x * x - open_at * open_at * open_at) / 3.0;
                                    open_at = -1.0;
                                } else {
                                    open_at = x;
                                }
                            }
                            r0 = r1;
                            f0 = f1;
                        }
                        if (open_at >= 0) vol += (r0 * r0 * r0 - open_at * open_at * open_at) / 3.0;
                        (level == 0 ? s.v1 : s.v2) += w_omega * vol;
                    }
                }
                if (points.size() >= 4096)
                    integrator.integrate(k, c, points, weights, true, slot, s);
            };
            // A ray between two scanned ones, decided only where the crossings of the rays
            // before it say its own lie: each bracketed closely and bisected. Nothing when a
            // bracket does not straddle the surface as predicted, or rho ends the ray before the
            // last crossing: the ray is then scanned.
            auto predicted_ray = [&](const Vec3& u, const std::vector<double>& previous,
                                     const std::vector<double>& before) -> std::optional<Ray> {
                auto at = [&](double r) { return c + r * u; };
                Ray out;
                out.u = u;
                double floor = beta;
                for (std::size_t i = 0; i < previous.size(); ++i) {
                    double x = previous[i], dx = 0.02;
                    if (before.size() == previous.size()) {
                        x = 2.0 * previous[i] - before[i];
                        dx = std::max(0.005, 0.25 * std::abs(previous[i] - before[i]));
                    }
                    double lo = x - dx, hi = x + dx;
                    if (lo <= floor || hi >= options.limit) return std::nullopt;
                    const bool inside_before = i % 2 == 0;
                    if ((decider.decide(at(lo), coarse_path) == k) != inside_before ||
                        (decider.decide(at(hi), coarse_path) == k) == inside_before)
                        return std::nullopt;
                    for (int it = 0; it < 60 && hi - lo > options.surface_tolerance; ++it) {
                        const double mid = 0.5 * (lo + hi);
                        ((decider.decide(at(mid), fine_path) == k) == inside_before ? lo : hi) =
                            mid;
                    }
                    out.crossings.push_back(0.5 * (lo + hi));
                    floor = hi;
                }
                // The ray's end, where rho falls below outer_density, as the scan finds it.
                double end = options.limit;
                bool reached_limit = true;
                for (double r = beta, step = 0; r < options.limit; r += step) {
                    if (r > beta && field.evaluate_gradient(at(r)).rho < options.outer_density) {
                        end = r;
                        reached_limit = false;
                        break;
                    }
                    step = std::clamp(0.25 * r, 0.1, 1.0);
                }
                if (!out.crossings.empty() && end <= out.crossings.back()) return std::nullopt;
                double open = beta;
                bool inside = true;
                for (double x : out.crossings) {
                    if (inside)
                        out.stretches.push_back({open, x});
                    else
                        open = x;
                    inside = !inside;
                }
                if (inside) out.stretches.push_back({open, end});
                out.at_limit = inside && reached_limit;
                return out;
            };
            // The rays of this ring of latitude, one after another in phi. Every scan_every-th
            // ray is scanned; those between are predicted from the rays before them and held
            // until the next scan: where it finds another number of crossings than they have, a
            // surface has come or gone between, and they are scanned too.
            if (ring >= static_cast<std::size_t>(theta_of[k])) return;
            const SphereGrid g = sphere_grid(theta_of[k], frames[k]);
            std::vector<double> previous, before;
            std::vector<std::pair<Ray, std::size_t>> held;
            auto scan_held = [&](std::vector<double> p, std::vector<double> b) {
                for (auto& [r, d] : held) {
                    r = decide_ray(g.directions[d], p, b);
                    b = p;
                    p = r.crossings;
                }
            };
            auto release = [&] {
                for (const auto& [r, d] : held) integrate_ray(r, g.weights[d]);
                held.clear();
            };
            std::vector<double> first_crossings, scanned_before, scanned_previous;
            for (int j = 0; j < g.per_ring; ++j) {
                const std::size_t d = ring * static_cast<std::size_t>(g.per_ring) + j;
                if (j % scan_every != 0) {
                    if (std::optional<Ray> r = predicted_ray(g.directions[d], previous, before)) {
                        before = previous;
                        previous = r->crossings;
                        held.emplace_back(std::move(*r), d);
                        continue;
                    }
                }
                const std::vector<double> hint_previous = previous, hint_before = before;
                const Ray r = decide_ray(g.directions[d], previous, before);
                if (!held.empty() && held.back().first.crossings.size() != r.crossings.size())
                    scan_held(scanned_previous, scanned_before);
                release();
                before = previous;
                previous = r.crossings;
                scanned_before = hint_previous;
                scanned_previous = r.crossings;
                if (j == 0) first_crossings = r.crossings;
                integrate_ray(r, g.weights[d]);
                (void)hint_before;
            }
            // The last rays held sit before the ring's first ray, which was scanned.
            if (!held.empty() && held.back().first.crossings.size() != first_crossings.size())
                scan_held(scanned_previous, scanned_before);
            release();
            integrator.integrate(k, c, points, weights, true, slot, s);
            if (options.progress != nullptr) options.progress->advance();
        });

    result.basins.resize(nmax);
    for (std::size_t k = 0; k < nmax; ++k) {
        Sums total;
        std::size_t open = 0;
        for (std::size_t u = 0; u < units_per_basin; ++u) {
            total.add(sums[k * units_per_basin + u]);
            open += undecided[k * units_per_basin + u];
        }
        BasinIntegrals& b = result.basins[k];
        b.maximum = k;
        b.atom = graph.maxima[k].atom;
        b.population = total.n;
        b.lagrangian = total.l;
        b.k_kinetic = total.k;
        b.g_kinetic = total.g;
        b.volume_001 = total.v1;
        b.volume_002 = total.v2;
        b.first_moment = total.m;
        b.spin_population = total.spin;
        b.beta_radius = decider.beta[k];
        b.rays = total.rays;
        b.crossings = total.crossings;
        b.rays_at_limit = total.at_limit;
        b.undecided = open;
    }
    return result;
}

}  // namespace bondpath
