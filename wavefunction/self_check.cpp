// Analytic overlaps (Obara-Saika recurrence, one axis at a time) and the self-check of a model.
// Cost: one pass over the pairs of primitive groups (centre and exponent), times the number of
// occupied orbitals; pairs whose Gaussian product is below e^-40 are skipped.
#include "self_check.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>
#include <vector>

#include "read.hpp"

namespace wfn {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int table = max_power + 1;

// Integral over all space of x^l y^m z^n exp(-a r^2).
double primitive_integral(const Primitive& p) {
    double r = std::pow(pi / p.exponent, 1.5);
    for (int k : p.powers) {
        if (k % 2 != 0) return 0.0;
        for (int j = k - 1; j > 0; j -= 2) r *= j / (2.0 * p.exponent);
    }
    return r;
}

std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

bool same_set(Spin a, Spin b) {
    return !((a == Spin::alpha && b == Spin::beta) || (a == Spin::beta && b == Spin::alpha));
}

// Overlap matrix of the occupied orbitals (rows of `occupied`), row-major.
std::vector<double> orbital_overlaps(const Wavefunction& w,
                                     const std::vector<std::size_t>& occupied) {
    const std::size_t n = occupied.size();
    std::vector<GaussianGroup> groups;
    std::map<std::tuple<int, double>, std::size_t> where;
    for (std::size_t p = 0; p < w.primitives.size(); ++p) {
        const Primitive& prim = w.primitives[p];
        const auto key = std::make_tuple(prim.center, prim.exponent);
        auto it = where.find(key);
        if (it == where.end()) {
            it = where.emplace(key, groups.size()).first;
            groups.push_back(GaussianGroup{
                w.nuclei[static_cast<std::size_t>(prim.center)].position, prim.exponent, {}});
        }
        GaussianGroup& g = groups[it->second];
        g.members.emplace_back(p, prim.powers);
        g.max_l = std::max(g.max_l, prim.powers[0] + prim.powers[1] + prim.powers[2]);
    }
    std::vector<double> c(w.primitives.size() * n);
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t p = 0; p < w.primitives.size(); ++p)
            c[p * n + k] = w.orbitals[occupied[k]].coefficients[p];
    return amplitude_overlaps(groups, c, w.primitives.size(), n);
}

std::vector<std::size_t> occupied_orbitals(const Wavefunction& w) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < w.orbitals.size(); ++i)
        if (w.orbitals[i].occupation != 0.0) out.push_back(i);
    return out;
}

void judge(const std::vector<double>& m, const std::vector<std::size_t>& occupied,
           const std::vector<Spin>& spins, CheckResult& r) {
    const std::size_t n = occupied.size();
    r.orthonormality_error = 0.0;
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t l = k; l < n; ++l) {
            if (!same_set(spins[k], spins[l])) continue;
            const double e = std::abs(m[k * n + l] - (k == l ? 1.0 : 0.0));
            if (!(e <= r.orthonormality_error)) {  // NaN counts as the worst
                r.orthonormality_error = std::isnan(e) ? HUGE_VAL : e;
                r.worst_first = occupied[k] + 1;
                r.worst_second = occupied[l] + 1;
            }
        }
}

}  // namespace

void overlap_1d(double pa, double pb, double p, double s[max_power + 1][max_power + 1], int li,
                int lj) {
    const double half = 0.5 / p;
    s[0][0] = 1.0;
    for (int i = 0; i <= li; ++i) {
        if (i > 0) s[i][0] = pa * s[i - 1][0] + (i > 1 ? (i - 1) * half * s[i - 2][0] : 0.0);
        for (int j = 1; j <= lj; ++j)
            s[i][j] = pb * s[i][j - 1] + (i > 0 ? i * half * s[i - 1][j - 1] : 0.0) +
                      (j > 1 ? (j - 1) * half * s[i][j - 2] : 0.0);
    }
}

std::vector<double> amplitude_overlaps(const std::vector<GaussianGroup>& groups,
                                       const std::vector<double>& amp, std::size_t rows,
                                       std::size_t n) {
    // No functions: the empty matrix, without a look at amplitudes that are not there.
    if (n == 0) return {};
    std::vector<char> used(groups.size(), 0);
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (const auto& [row, powers] : groups[g].members)
            for (std::size_t k = 0; k < n && !used[g]; ++k)
                if (amp[row * n + k] != 0.0) used[g] = 1;
    std::vector<double> t(rows * n, 0.0);  // S amp
    double s1[3][table][table];
    for (std::size_t ga = 0; ga < groups.size(); ++ga) {
        if (!used[ga]) continue;
        for (std::size_t gb = ga; gb < groups.size(); ++gb) {
            if (!used[gb]) continue;
            const GaussianGroup& A = groups[ga];
            const GaussianGroup& B = groups[gb];
            const double a = A.exponent, b = B.exponent, p = a + b;
            const double mu_r2 = a * b / p * dot(A.centre - B.centre, A.centre - B.centre);
            if (mu_r2 > 40.0) continue;
            const double pre = std::exp(-mu_r2) * std::pow(pi / p, 1.5);
            for (std::size_t d = 0; d < 3; ++d) {
                const double centre = (a * A.centre[d] + b * B.centre[d]) / p;
                overlap_1d(centre - A.centre[d], centre - B.centre[d], p, s1[d], A.max_l, B.max_l);
            }
            for (std::size_t x = 0; x < A.members.size(); ++x)
                for (std::size_t y = ga == gb ? x : 0; y < B.members.size(); ++y) {
                    const auto& [i, u] = A.members[x];
                    const auto& [j, v] = B.members[y];
                    const double s =
                        pre * s1[0][u[0]][v[0]] * s1[1][u[1]][v[1]] * s1[2][u[2]][v[2]];
                    double* ti = &t[i * n];
                    const double* cj = &amp[j * n];
                    for (std::size_t k = 0; k < n; ++k) ti[k] += s * cj[k];
                    if (i != j) {
                        double* tj = &t[j * n];
                        const double* ci = &amp[i * n];
                        for (std::size_t k = 0; k < n; ++k) tj[k] += s * ci[k];
                    }
                }
        }
    }
    std::vector<double> m(n * n, 0.0);
    for (std::size_t r = 0; r < rows; ++r) {
        const double* cr = &amp[r * n];
        const double* tr = &t[r * n];
        for (std::size_t k = 0; k < n; ++k) {
            if (cr[k] == 0.0) continue;
            for (std::size_t l = 0; l < n; ++l) m[k * n + l] += cr[k] * tr[l];
        }
    }
    return m;
}

namespace {

void count_electrons(const Wavefunction& w, CheckResult& r) {
    for (const Orbital& o : w.orbitals) r.electrons += o.occupation;
    for (std::size_t k = 0; k < w.edf_primitives.size(); ++k)
        r.electrons += w.edf_coefficients[k] * primitive_integral(w.edf_primitives[k]);
    // An extra density stands for the cores that effective core potentials removed: with it,
    // those atoms count whole.
    for (const Nucleus& n : w.nuclei)
        r.nuclear_charge +=
            !w.edf_primitives.empty() && n.charge > 0.0 && n.charge < n.atomic_number
                ? n.atomic_number
                : n.charge;
}

// The check's figures from the overlaps m of the occupied orbitals.
CheckResult measure(const Wavefunction& w, const std::vector<std::size_t>& occupied,
                    const std::vector<double>& m) {
    CheckResult r;
    std::vector<Spin> spins;
    for (std::size_t i : occupied) spins.push_back(w.orbitals[i].spin);
    judge(m, occupied, spins, r);
    count_electrons(w, r);
    return r;
}

}  // namespace

CheckResult measure_orbitals(const Wavefunction& w) {
    const std::vector<std::size_t> occupied = occupied_orbitals(w);
    return measure(w, occupied, orbital_overlaps(w, occupied));
}

void self_check(Wavefunction& w, const std::string& name) {
    const std::vector<std::size_t> occupied = occupied_orbitals(w);
    const std::size_t n = occupied.size();
    const std::vector<double> m = orbital_overlaps(w, occupied);
    CheckResult r = measure(w, occupied, m);

    bool unlabelled_open_shell = n > 1;
    for (std::size_t i : occupied)
        if (w.orbitals[i].spin != Spin::both || w.orbitals[i].occupation > 1.0 + 1e-6)
            unlabelled_open_shell = false;
    if (r.orthonormality_error > orthonormality_tolerance && unlabelled_open_shell) {
        std::size_t first_beta = n;
        for (std::size_t k = 1; k < n && first_beta == n; ++k)
            for (std::size_t l = 0; l < k; ++l)
                if (std::abs(m[l * n + k]) > 0.5) {  // a beta orbital and its alpha twin
                    first_beta = k;
                    break;
                }
        if (first_beta < n) {
            std::vector<Spin> split(n, Spin::alpha);
            for (std::size_t k = first_beta; k < n; ++k) split[k] = Spin::beta;
            // Judged as two sets from here on, so that a failure names orbitals of one set.
            judge(m, occupied, split, r);
            if (r.orthonormality_error <= orthonormality_tolerance) {
                for (std::size_t k = 0; k < n; ++k) w.orbitals[occupied[k]].spin = split[k];
                for (std::size_t i = 0; i < w.orbitals.size(); ++i)
                    if (w.orbitals[i].occupation == 0.0)
                        w.orbitals[i].spin = i > occupied[first_beta] ? Spin::beta : Spin::alpha;
            }
        }
    }
    if (!(r.orthonormality_error <= orthonormality_tolerance))
        throw FormatError(
            name + ": the occupied orbitals are not orthonormal: <" +
            std::to_string(r.worst_first) + "|" + std::to_string(r.worst_second) + "> is off by " +
            number(r.orthonormality_error) + " (at most " + number(orthonormality_tolerance) +
            " is rounding); the file's basis functions are not normalised as this reader takes "
            "them, so its density would be wrong");
    if (w.net_charge) {
        const double expected = r.nuclear_charge - *w.net_charge;
        if (!(std::abs(r.electrons - expected) <= electron_tolerance))
            throw FormatError(name + ": the orbitals hold " + number(r.electrons) +
                              " electrons, but the nuclear charges (" + number(r.nuclear_charge) +
                              ") less the molecular charge (" + number(*w.net_charge) +
                              ") call for " + number(expected));
    } else {
        // No charge in the file: the charge the electrons imply must at least be whole.
        const double implied = r.nuclear_charge - r.electrons;
        if (!(std::abs(implied - std::round(implied)) <= electron_tolerance))
            throw FormatError(name + ": the orbitals hold " + number(r.electrons) +
                              " electrons, which leaves the nuclear charges (" +
                              number(r.nuclear_charge) + ") with a charge that is not whole");
    }
}

}  // namespace wfn
