// The views of the flat picture: a search over the directions of view (a spiral of points on
// the half sphere, the best plane of the nuclei among them, then a pattern search from the
// best), scored on the bond paths' drawn lengths; the angles between bonds decide whether a
// second view is needed and which. Paths are scored on at most 24 chords each: the ratio of a
// drawn to a true length changes little with finer chords, and the search stays fast for
// hundreds of bonds.
#include "bondpath/report/graph_views.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace bondpath {

std::string bond_name(const Molecule& mol, const Bond& b) {
    return mol.atoms[b.a].label + "-" + mol.atoms[b.b].label;
}

std::string end_name(const MolecularGraph& g, const Molecule& mol, const PathEnd& end) {
    if (end.maximum == no_index) return "-";
    const Maximum& m = g.maxima[end.maximum];
    if (m.atom != no_index) return mol.atoms[m.atom].label;
    std::size_t k = 0;
    for (std::size_t i = 0; i <= end.maximum; ++i)
        if (g.maxima[i].atom == no_index) ++k;
    return "NNA" + std::to_string(k);
}

bool weak_contact(const CriticalPoint& bcp) {
    const double rho = bcp.property.rho;
    // G/rho, the kinetic energy per electron at the bcp, is near 1 or above it at ionic and
    // coordination bonds (Mg-O of [Mg(H2O)2]2+: 1.72) and below it at hydrogen bonds and van der
    // Waals contacts (the water dimer's: 0.89). Without G the density and Laplacian decide.
    const double g = bcp.property.kinetic;
    return rho < 0.05 && laplacian(bcp.eigen.values) > 0.0 && !(g >= rho);
}

std::vector<Vec3> drawn_path(const Bond& b, const Molecule& mol) {
    std::vector<Vec3> out{mol.atoms[b.a].position};
    for (auto p = b.back.rbegin(); p != b.back.rend(); ++p) out.push_back(p->position);
    for (std::size_t k = 1; k < b.forward.size(); ++k) out.push_back(b.forward[k].position);
    out.push_back(mol.atoms[b.b].position);
    return out;
}

std::vector<Vec3> drawn_path(const OtherBondPoint& o) {
    std::vector<Vec3> out(o.trails[0].rbegin(), o.trails[0].rend());
    for (std::size_t k = 1; k < o.trails[1].size(); ++k) out.push_back(o.trails[1][k]);
    return out;
}

namespace {

constexpr std::size_t chords_per_path = 24;
constexpr int sphere_directions = 4000;
constexpr int circle_directions = 1800;
constexpr int max_refinements = 400;
constexpr double widest_counted_angle = 165.0;  // degrees

Vec3 unit(const Vec3& x) { return (1.0 / norm(x)) * x; }

// The part of x in the plane of view n.
Vec3 flattened(const Vec3& x, const Vec3& n) { return x - dot(x, n) * n; }

double degrees_between(const Vec3& a, const Vec3& b) {
    return std::atan2(norm(cross(a, b)), dot(a, b)) * 180.0 / std::numbers::pi;
}

// Each axis points toward its largest component, so that the picture does not flip at random.
bool points_back(const Vec3& x) {
    int big = 0;
    for (int i = 1; i < 3; ++i)
        if (std::abs(x[i]) > std::abs(x[big]) + 1e-9) big = i;
    return x[big] < 0.0;
}
Vec3 oriented(const Vec3& x) { return points_back(x) ? -1.0 * x : x; }

// A bond path as chords, and its length along them.
struct Chords {
    std::vector<Vec3> steps;
    double length = 0.0;
};

Chords chords_of(const std::vector<Vec3>& path) {
    Chords c;
    if (path.size() < 2) return c;
    const std::size_t n = std::min(chords_per_path, path.size() - 1);
    std::size_t last = 0;
    for (std::size_t k = 1; k <= n; ++k) {
        const std::size_t at = k * (path.size() - 1) / n;
        c.steps.push_back(path[at] - path[last]);
        c.length += norm(c.steps.back());
        last = at;
    }
    return c;
}

double drawn_length(const Chords& c, const Vec3& n) {
    double sum = 0.0;
    for (const Vec3& d : c.steps) {
        const double along = dot(d, n);
        sum += std::sqrt(std::max(0.0, dot(d, d) - along * along));
    }
    return sum;
}

double drawn_ratio(const Chords& c, const Vec3& n) {
    return c.length > 0.0 ? drawn_length(c, n) / c.length : 1.0;
}

// Two bonds at one nucleus, as vectors from it.
struct BondAngle {
    Vec3 d1, d2, normal;
    double degrees;
};

double drawn_error(const BondAngle& a, const Vec3& n) {
    const Vec3 p1 = flattened(a.d1, n), p2 = flattened(a.d2, n);
    // A bond seen end on has no direction in the picture.
    if (norm(p1) < 1e-9 * norm(a.d1) || norm(p2) < 1e-9 * norm(a.d2)) return a.degrees;
    return std::abs(degrees_between(p1, p2) - a.degrees);
}

struct Features {
    std::vector<Chords> paths;
    std::vector<BondAngle> angles;
};

Features features_of(const MolecularGraph& g, const Molecule& mol) {
    Features f;
    for (const Bond& b : g.bonds) f.paths.push_back(chords_of(drawn_path(b, mol)));
    for (const OtherBondPoint& o : g.other_bond_points) f.paths.push_back(chords_of(drawn_path(o)));
    std::vector<std::vector<std::size_t>> neighbours(mol.atoms.size());
    for (const Bond& b : g.bonds) {
        neighbours[b.a].push_back(b.b);
        neighbours[b.b].push_back(b.a);
    }
    for (std::size_t c = 0; c < mol.atoms.size(); ++c)
        for (std::size_t i = 0; i < neighbours[c].size(); ++i)
            for (std::size_t j = i + 1; j < neighbours[c].size(); ++j) {
                const Vec3 d1 = mol.atoms[neighbours[c][i]].position - mol.atoms[c].position;
                const Vec3 d2 = mol.atoms[neighbours[c][j]].position - mol.atoms[c].position;
                const double degrees = degrees_between(d1, d2);
                if (degrees > widest_counted_angle || norm(cross(d1, d2)) <= 0.0) continue;
                f.angles.push_back({d1, d2, unit(cross(d1, d2)), degrees});
            }
    return f;
}

// A view's score: first the worst kept fraction, then the sum of drawn path lengths.
struct Score {
    double worst = -1.0;
    double sum = -1.0;
    bool operator>(const Score& o) const {
        if (worst > o.worst + 1e-9) return true;
        return worst >= o.worst - 1e-9 && sum > o.sum + 1e-12;
    }
};

// The first view's score: the paths' drawn length ratios.
Score first_view_score(const Features& f, const Vec3& n) {
    Score s{1.0, 0.0};
    for (const Chords& c : f.paths) {
        s.worst = std::min(s.worst, drawn_ratio(c, n));
        s.sum += drawn_length(c, n);
    }
    return s;
}

// The second view's score: how well it draws what the first view did not keep, then the
// sum of all drawn path lengths.
struct Misdrawn {
    std::vector<std::size_t> paths, angles;
};

Score second_view_score(const Features& f, const Misdrawn& m, const Vec3& n) {
    Score s{1.0, 0.0};
    for (std::size_t i : m.paths) s.worst = std::min(s.worst, drawn_ratio(f.paths[i], n));
    for (std::size_t i : m.angles)
        s.worst = std::min(s.worst, std::abs(dot(n, f.angles[i].normal)));
    for (const Chords& c : f.paths) s.sum += drawn_length(c, n);
    return s;
}

// Pattern search from n over directions given by `at(parameters)`; the step halves whenever
// no neighbour scores better, down to about 1e-7 rad.
template <typename ScoreAt>
std::vector<double> refined(std::vector<double> x, double step, const ScoreAt& score_at) {
    Score best = score_at(x);
    for (int round = 0; round < max_refinements && step > 1e-7; ++round) {
        bool moved = false;
        for (std::size_t i = 0; i < x.size() && !moved; ++i)
            for (double sign : {1.0, -1.0}) {
                std::vector<double> y = x;
                y[i] += sign * step;
                const Score s = score_at(y);
                if (s > best) {
                    best = s;
                    x = y;
                    moved = true;
                    break;
                }
            }
        if (!moved) step *= 0.5;
    }
    return x;
}

// Two unit vectors perpendicular to n and to each other.
void perpendiculars(const Vec3& n, Vec3& e1, Vec3& e2) {
    const Vec3 other = std::abs(n[0]) < 0.9 ? Vec3{1.0, 0.0, 0.0} : Vec3{0.0, 1.0, 0.0};
    e1 = unit(cross(n, other));
    e2 = cross(n, e1);
}

}  // namespace

// Longer than the house's 80 lines, on purpose: the two views are chosen in sequence from
// the same intermediate axes (the second view looks along a perpendicular of the first, and
// the signs of both follow from the first's tilt); split, the parts would hand those axes on.
FlatViews choose_flat_views(const MolecularGraph& g, const Molecule& mol) {
    FlatViews out;
    if (mol.atoms.empty()) {
        out.views.push_back({{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}});
        return out;
    }
    for (const Atom& a : mol.atoms) out.origin = out.origin + a.position;
    out.origin = (1.0 / static_cast<double>(mol.atoms.size())) * out.origin;
    Mat3 spread{};
    for (const Atom& a : mol.atoms) {
        const Vec3 d = a.position - out.origin;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) spread[i][j] += d[i] * d[j];
    }
    const SymmetricEigen best_plane = symmetric_eigen(spread);
    const Features f = features_of(g, mol);

    // The first view: the best plane of the nuclei, then every direction of a spiral over
    // the half sphere, then a pattern search from the best.
    Vec3 n1 = best_plane.vectors[0];
    Score best = first_view_score(f, n1);
    for (int i = 0; i < sphere_directions; ++i) {
        const double z = 1.0 - (i + 0.5) / sphere_directions;
        const double r = std::sqrt(1.0 - z * z);
        const double phi = i * std::numbers::pi * (3.0 - std::sqrt(5.0));
        const Vec3 n{r * std::cos(phi), r * std::sin(phi), z};
        const Score s = first_view_score(f, n);
        if (s > best) {
            best = s;
            n1 = n;
        }
    }
    Vec3 e1, e2;
    perpendiculars(n1, e1, e2);
    const auto tilted = [&](const std::vector<double>& t) {
        return unit(n1 + t[0] * e1 + t[1] * e2);
    };
    const std::vector<double> t = refined({0.0, 0.0}, 0.02, [&](const std::vector<double>& x) {
        return first_view_score(f, tilted(x));
    });
    const bool plane_of_nuclei = t[0] == 0.0 && t[1] == 0.0 && n1 == best_plane.vectors[0];
    n1 = tilted(t);

    Misdrawn misdrawn;
    out.shortest_ratio = 1.0;
    for (std::size_t i = 0; i < f.paths.size(); ++i) {
        const double r = drawn_ratio(f.paths[i], n1);
        out.shortest_ratio = std::min(out.shortest_ratio, r);
        if (r < kept_length_ratio) misdrawn.paths.push_back(i);
    }
    for (std::size_t i = 0; i < f.angles.size(); ++i) {
        const double e = drawn_error(f.angles[i], n1);
        out.worst_angle_error = std::max(out.worst_angle_error, e);
        if (e > kept_angle_degrees) misdrawn.angles.push_back(i);
    }

    if (misdrawn.paths.empty() && misdrawn.angles.empty()) {
        if (plane_of_nuclei) {  // its own axes of largest spread, as the picture always had
            out.views.push_back({oriented(best_plane.vectors[2]), oriented(best_plane.vectors[1])});
            return out;
        }
        Mat3 flat{};
        for (const Atom& a : mol.atoms) {
            const Vec3 d = flattened(a.position - out.origin, n1);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) flat[i][j] += d[i] * d[j];
        }
        const Vec3 u = oriented(symmetric_eigen(flat).vectors[2]);
        // v = n1 x u keeps the picture a rotation of the molecule, not its mirror image.
        const Vec3 v = cross(points_back(cross(n1, u)) ? -1.0 * n1 : n1, u);
        out.views.push_back({u, v});
        return out;
    }

    // The second view looks along a direction perpendicular to the first.
    const auto around = [&](double a) { return std::cos(a) * e1 + std::sin(a) * e2; };
    perpendiculars(n1, e1, e2);
    double a2 = 0.0;
    Score best2 = second_view_score(f, misdrawn, around(0.0));
    for (int i = 1; i < circle_directions; ++i) {
        const double a = i * std::numbers::pi / circle_directions;
        const Score s = second_view_score(f, misdrawn, around(a));
        if (s > best2) {
            best2 = s;
            a2 = a;
        }
    }
    a2 = refined({a2}, std::numbers::pi / circle_directions, [&](const std::vector<double>& x) {
        return second_view_score(f, misdrawn, around(x[0]));
    })[0];
    Vec3 n2 = around(a2);
    // Both views share the vertical axis v; the first view's horizontal axis is the second
    // one's direction of view, so that turning the first by 90 degrees about v gives the second.
    Vec3 v = unit(cross(n1, n2));
    if (points_back(v)) {
        v = -1.0 * v;
        n2 = -1.0 * n2;
    }
    Vec3 u1 = cross(v, n1);
    if (points_back(u1)) {
        n1 = -1.0 * n1;
        u1 = -1.0 * u1;
    }
    out.views.push_back({u1, v});
    out.views.push_back({cross(v, n2), v});
    return out;
}

}  // namespace bondpath
