// Shells and their shared angular parts.
#include "wavefunction/basis/shells.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

namespace wfn {

namespace {

// Turns a reader's description of each shell into basis data and evaluates the functions at a
// point. add_shell stores every transform row as a sparse list of terms sorted by component, so
// this comparison can match two parts term by term, with exact coefficients, and equal shells
// share one angular part. The running function count gives each shell the offset at which
// function_values writes its results. primitive_basis sends each primitive through the same path.
bool same_part(const AngularPart& a, const AngularPart& b) {
    if (a.l != b.l || a.functions.size() != b.functions.size()) return false;
    for (std::size_t f = 0; f < a.functions.size(); ++f) {
        const auto& x = a.functions[f];
        const auto& y = b.functions[f];
        if (x.size() != y.size()) return false;
        for (std::size_t k = 0; k < x.size(); ++k)
            if (x[k].component != y[k].component || x[k].coefficient != y[k].coefficient)
                return false;
    }
    return true;
}

}  // namespace

void Basis::add_shell(int centre, int l, bool pure, std::vector<double> exponents,
                      std::vector<double> coefficients, const Transform& transform,
                      const std::vector<Powers>& order) {
    AngularPart part;
    part.l = l;
    for (const std::vector<double>& row : transform) {
        std::vector<Term> terms;
        // Zero factors are dropped, so an all-zero row becomes an empty list that still takes a
        // function number.
        for (std::size_t c = 0; c < row.size() && c < order.size(); ++c)
            if (row[c] != 0.0)
                terms.push_back(Term{static_cast<int>(component_index(order[c])), row[c]});
        std::sort(terms.begin(), terms.end(),
                  [](const Term& a, const Term& b) { return a.component < b.component; });
        part.functions.push_back(std::move(terms));
    }
    std::size_t index = angular.size();
    for (std::size_t k = 0; k < angular.size(); ++k)
        if (same_part(angular[k], part)) {
            index = k;
            break;
        }
    // An index equal to the size means no match, and it is also where the new part lands. Shells
    // keep an index because growth of the vector can move its elements.
    if (index == angular.size()) angular.push_back(std::move(part));
    Shell s;
    s.centre = centre;
    s.l = l;
    s.pure = pure;
    s.exponents = std::move(exponents);
    s.coefficients = std::move(coefficients);
    // Taken before the count grows: an s shell followed by a p shell get offsets 0 and 1, leaving
    // the count at 4.
    s.first_function = functions;
    s.angular = index;
    functions += angular[index].functions.size();
    shells.push_back(std::move(s));
}

std::size_t Basis::primitive_count() const {
    std::set<std::tuple<int, double, int>> seen;  // centre, exponent, component of its degree
    for (const Shell& s : shells) {
        std::vector<int> used;
        for (const auto& f : angular_of(s).functions)
            for (const Term& t : f) used.push_back(t.component);
        for (std::size_t i = 0; i < s.exponents.size(); ++i) {
            if (s.coefficients[i] == 0.0) continue;
            // The factor keeps degrees apart in one integer: component 2 is 1002 in a p shell and
            // 2002 in a d shell. Exponents must be equal to the last bit to count once.
            for (int c : used) seen.emplace(s.centre, s.exponents[i], c + 1000 * s.l);
        }
    }
    return seen.size();
}

std::vector<double> function_values(const Basis& basis, const std::vector<Vec3>& centres,
                                    const Vec3& x) {
    std::vector<double> out(basis.functions, 0.0);
    for (const Shell& s : basis.shells) {
        const Vec3 d = x - centres[static_cast<std::size_t>(s.centre)];
        const double r2 = dot(d, d);
        double radial = 0.0;
        for (std::size_t i = 0; i < s.exponents.size(); ++i)
            if (s.exponents[i] * r2 <= 40.0)
                radial += s.coefficients[i] * std::exp(-s.exponents[i] * r2);
        // The shell's entries keep the zeros they were initialised with.
        if (radial == 0.0) continue;
        const auto& order = cartesian_order(s.l);
        const auto& functions = basis.angular_of(s).functions;
        for (std::size_t f = 0; f < functions.size(); ++f) {
            double v = 0.0;
            for (const Term& t : functions[f]) {
                const Powers& p = order[static_cast<std::size_t>(t.component)];
                double m = t.coefficient;
                // Powers {2, 0, 1} multiply the coefficient by dx, dx and dz; a zero power adds no
                // factor.
                for (std::size_t k = 0; k < 3; ++k)
                    for (int j = 0; j < p[k]; ++j) m *= d[k];
                v += m;
            }
            out[s.first_function + f] = v * radial;
        }
    }
    return out;
}

Basis primitive_basis(const std::vector<Primitive>& primitives) {
    Basis b;
    for (const Primitive& p : primitives) {
        const int l = p.powers[0] + p.powers[1] + p.powers[2];
        // The order lists just this power set, but the stored component is its place among all
        // those of degree l, which function_values needs for its lookup.
        b.add_shell(p.center, l, false, {p.exponent}, {1.0}, Transform{{1.0}},
                    std::vector<Powers>{p.powers});
    }
    return b;
}

}  // namespace wfn
