// The model's consistency check (the element table: elements.cpp).
#include "wavefunction/model/model.hpp"

#include <cmath>
#include <cstddef>

#include "wavefunction/format_error.hpp"

namespace wfn {

std::vector<Vec3> centres(const Wavefunction& w) {
    std::vector<Vec3> out;
    out.reserve(w.nuclei.size());
    for (const Nucleus& n : w.nuclei) out.push_back(n.position);
    return out;
}

std::string atom_label(const Nucleus& n, std::size_t i) {
    return (n.symbol.empty() ? std::string("X") : n.symbol) + std::to_string(i + 1);
}

void check_model(const Wavefunction& w, const std::string& name) {
    const auto bad = [&](const std::string& what) { throw FormatError(name + ": " + what); };
    if (w.nuclei.empty()) bad("no nuclei");
    if (w.basis.shells.empty() || w.basis.functions == 0) bad("no primitives");
    for (const Nucleus& n : w.nuclei)
        for (double c : n.position)
            if (!std::isfinite(c)) bad("a nuclear coordinate is not a finite number");
    const auto check_centre = [&](int centre, const char* what) {
        if (centre < 0 || centre >= static_cast<int>(w.nuclei.size()))
            bad(std::string(what) + " is centred on nucleus " + std::to_string(centre + 1) +
                " of " + std::to_string(w.nuclei.size()));
    };
    const auto check_exponent = [&](double a, const char* what) {
        if (!(a > 0.0) || !std::isfinite(a))
            bad(std::string(what) + " exponent is not a positive number");
    };
    std::size_t functions = 0;
    for (const Shell& s : w.basis.shells) {
        check_centre(s.centre, "a primitive");
        if (s.l < 0 || s.l > max_power) bad("a primitive beyond h functions");
        if (s.angular >= w.basis.angular.size() || w.basis.angular[s.angular].l != s.l ||
            s.first_function != functions || s.exponents.size() != s.coefficients.size() ||
            s.exponents.empty())
            bad("a shell that is not laid out as the basis says");
        for (double a : s.exponents) check_exponent(a, "a primitive");
        for (double c : s.coefficients)
            if (!std::isfinite(c)) bad("a contraction coefficient is not a finite number");
        for (const auto& f : w.basis.angular_of(s).functions)
            for (const Term& t : f)
                if (t.component < 0 ||
                    static_cast<std::size_t>(t.component) >= cartesian_count(s.l) ||
                    !std::isfinite(t.coefficient))
                    bad("a basis function that is not a polynomial of its shell's degree");
        functions += w.basis.size_of(s);
    }
    if (functions != w.basis.functions) bad("a basis whose functions do not add up");
    for (const Primitive& p : w.edf_primitives) {
        check_centre(p.center, "a primitive");
        check_exponent(p.exponent, "a primitive");
        int l = 0;
        for (int k : p.powers) {
            if (k < 0) bad("a primitive has a negative power");
            l += k;
        }
        if (l > max_power) bad("a primitive beyond h functions");
    }
    if (w.edf_coefficients.size() != w.edf_primitives.size())
        bad("the extra density primitives and their coefficients differ in number");
    for (double c : w.edf_coefficients)
        if (!std::isfinite(c)) bad("an extra density coefficient is not a finite number");
    bool occupied = false;
    for (const Orbital& o : w.orbitals) {
        if (o.coefficients.size() != w.basis.functions)
            bad("an orbital has " + std::to_string(o.coefficients.size()) + " coefficients for " +
                std::to_string(w.basis.functions) + " basis functions");
        // Natural orbitals of a relaxed correlated density may stray just outside 0 to 2.
        if (!(o.occupation >= -0.01 && o.occupation <= 2.01))
            bad("an orbital occupation outside 0 to 2");
        if (o.occupation > 0.0) occupied = true;
        for (double c : o.coefficients)
            if (!std::isfinite(c)) bad("an orbital coefficient is not a finite number");
    }
    if (!occupied)
        bad("no orbital is occupied (every occupation is 0): the file holds no electrons, so "
            "there is no electron density to read");
}

}  // namespace wfn
