// AIM primitive types and the model's consistency check (the element table: elements.cpp).
#include <cmath>
#include <cstddef>

#include "read.hpp"
#include "text_cursor.hpp"

namespace wfn {

namespace {

// Powers of the 56 AIM types. The g and h blocks follow the order that .wfx files define and
// current programs write in .wfn files: zzzz first, xxxx last.
constexpr int aim_powers[56][3] = {
    {0, 0, 0},                                                         // s
    {1, 0, 0}, {0, 1, 0}, {0, 0, 1},                                   // p
    {2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1},  // d
    {3, 0, 0}, {0, 3, 0}, {0, 0, 3}, {2, 1, 0}, {2, 0, 1},             // f
    {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {0, 1, 2}, {1, 1, 1},             //
    {0, 0, 4}, {0, 1, 3}, {0, 2, 2}, {0, 3, 1}, {0, 4, 0},             // g
    {1, 0, 3}, {1, 1, 2}, {1, 2, 1}, {1, 3, 0}, {2, 0, 2},             //
    {2, 1, 1}, {2, 2, 0}, {3, 0, 1}, {3, 1, 0}, {4, 0, 0},             //
    {0, 0, 5}, {0, 1, 4}, {0, 2, 3}, {0, 3, 2}, {0, 4, 1}, {0, 5, 0},  // h
    {1, 0, 4}, {1, 1, 3}, {1, 2, 2}, {1, 3, 1}, {1, 4, 0},             //
    {2, 0, 3}, {2, 1, 2}, {2, 2, 1}, {2, 3, 0},                        //
    {3, 0, 2}, {3, 1, 1}, {3, 2, 0}, {4, 0, 1}, {4, 1, 0}, {5, 0, 0},  //
};

}  // namespace

bool aim_type_powers(int type, std::array<int, 3>& powers) {
    if (type < 1 || type > 56) return false;
    for (int k = 0; k < 3; ++k) powers[static_cast<std::size_t>(k)] = aim_powers[type - 1][k];
    return true;
}

void check_model(const Wavefunction& w, const std::string& name) {
    const auto bad = [&](const std::string& what) { throw FormatError(name + ": " + what); };
    if (w.nuclei.empty()) bad("no nuclei");
    if (w.primitives.empty()) bad("no primitives");
    for (const Nucleus& n : w.nuclei)
        for (double c : n.position)
            if (!std::isfinite(c)) bad("a nuclear coordinate is not a finite number");
    const auto check_primitive = [&](const Primitive& p) {
        if (p.center < 0 || p.center >= static_cast<int>(w.nuclei.size()))
            bad("a primitive is centred on nucleus " + std::to_string(p.center + 1) + " of " +
                std::to_string(w.nuclei.size()));
        if (!(p.exponent > 0.0) || !std::isfinite(p.exponent))
            bad("a primitive exponent is not a positive number");
        int l = 0;
        for (int k : p.powers) {
            if (k < 0) bad("a primitive has a negative power");
            l += k;
        }
        if (l > max_power) bad("a primitive beyond h functions");
    };
    for (const Primitive& p : w.primitives) check_primitive(p);
    for (const Primitive& p : w.edf_primitives) check_primitive(p);
    if (w.edf_coefficients.size() != w.edf_primitives.size())
        bad("the extra density primitives and their coefficients differ in number");
    for (double c : w.edf_coefficients)
        if (!std::isfinite(c)) bad("an extra density coefficient is not a finite number");
    bool occupied = false;
    for (const Orbital& o : w.orbitals) {
        if (o.coefficients.size() != w.primitives.size())
            bad("an orbital has " + std::to_string(o.coefficients.size()) + " coefficients for " +
                std::to_string(w.primitives.size()) + " primitives");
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
