// Orbitals whose printed digits alone move their overlaps by more than 1e-6: helium in an
// even-tempered basis of s and p primitives (exponents 0.05 x 2^k, each exact in eight
// digits), its orbitals made orthonormal one after another (Gram-Schmidt in long double over
// the closed-form overlaps of one centre), all of them occupied as natural orbitals are. The
// basis is near dependent, as diffuse sets make real ones, so the later orbitals have large,
// cancelling coefficients; printed in %16.8E, as Gaussian writes .wfn and .wfx files, their
// overlaps are off by several 1e-6, all of it rounding. Written as .wfn and .wfx text.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace testdata {

struct EvenTempered {
    std::vector<std::array<int, 3>> powers;
    std::vector<double> exponents;
    std::vector<std::vector<double>> orbitals;  // over the primitives, unnormalised
    std::vector<double> occupations;
};

// <x^i y^j z^k exp(-a r^2) | x^l y^m z^n exp(-b r^2)> about one centre, in closed form.
inline long double one_centre_overlap(const std::array<int, 3>& p, double a,
                                      const std::array<int, 3>& q, double b) {
    const long double s = static_cast<long double>(a) + b;
    long double r = std::pow(std::acos(-1.0L) / s, 1.5L);
    for (int k = 0; k < 3; ++k) {
        const int n = p[k] + q[k];
        if (n % 2 != 0) return 0.0L;
        for (int j = n - 1; j > 0; j -= 2) r *= j / (2.0L * s);
    }
    return r;
}

// `s` s primitives and `p` p shells (x, y, z), the exponents from 0.05 doubling.
inline EvenTempered even_tempered_helium(int s, int p, double ratio = 2.0) {
    EvenTempered e;
    for (int k = 0; k < s; ++k) {
        e.powers.push_back({0, 0, 0});
        e.exponents.push_back(0.05 * std::pow(ratio, k));
    }
    for (int k = 0; k < p; ++k)
        for (int axis = 0; axis < 3; ++axis) {
            std::array<int, 3> q{0, 0, 0};
            q[axis] = 1;
            e.powers.push_back(q);
            e.exponents.push_back(0.05 * std::pow(ratio, k));
        }
    const std::size_t n = e.exponents.size();
    std::vector<std::vector<long double>> S(n, std::vector<long double>(n));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            S[i][j] = one_centre_overlap(e.powers[i], e.exponents[i], e.powers[j], e.exponents[j]);
    // From the tightest primitive of each kind to the most diffuse: each orbital is its
    // primitive less its share of the orbitals before, normalised.
    std::vector<std::vector<long double>> c;
    for (std::size_t k = n; k-- > 0;) {
        std::vector<long double> v(n, 0.0L);
        v[k] = 1.0L;
        for (int pass = 0; pass < 2; ++pass)  // twice, so that nothing of the earlier ones stays
            for (const auto& u : c) {
                long double overlap = 0.0L;
                for (std::size_t i = 0; i < n; ++i)
                    for (std::size_t j = 0; j < n; ++j) overlap += u[i] * S[i][j] * v[j];
                for (std::size_t i = 0; i < n; ++i) v[i] -= overlap * u[i];
            }
        long double norm = 0.0L;
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j) norm += v[i] * S[i][j] * v[j];
        for (long double& x : v) x /= std::sqrt(norm);
        c.push_back(v);
    }
    // Occupations falling as natural orbitals' do, two electrons in all.
    double rest = 0.0;
    for (std::size_t k = 1; k < n; ++k) {
        e.occupations.push_back(1e-3 * std::pow(0.7, static_cast<double>(k)));
        rest += e.occupations.back();
    }
    e.occupations.insert(e.occupations.begin(), 2.0 - rest);
    for (const auto& v : c) e.orbitals.emplace_back(v.begin(), v.end());
    return e;
}

inline std::string printed(const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// AIM type numbers of s and p primitives: 1; 2, 3, 4 for x, y, z.
inline int aim_type(const std::array<int, 3>& p) {
    return p[0] == 1 ? 2 : p[1] == 1 ? 3 : p[2] == 1 ? 4 : 1;
}

// As Gaussian writes a .wfn: five coefficients of %16.8E a line.
inline std::string even_tempered_wfn(const EvenTempered& e) {
    const std::size_t n = e.exponents.size();
    std::string t = "helium, even-tempered natural orbitals\n";
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "GAUSSIAN            %3zu MOL ORBITALS    %3zu PRIMITIVES        1 NUCLEI\n",
                  e.orbitals.size(), n);
    t += buf;
    t += "  He    1    (CENTRE  1)   0.00000000  0.00000000  0.00000000  CHARGE =  2.0\n";
    const auto fields = [&](const char* label, bool centres) {
        for (std::size_t i = 0; i < n; ++i) {
            if (i % 20 == 0) {
                std::snprintf(buf, sizeof buf, "%s%-20s", i == 0 ? "" : "\n", label);
                t += buf;
            }
            std::snprintf(buf, sizeof buf, "%3d", centres ? 1 : aim_type(e.powers[i]));
            t += buf;
        }
        t += "\n";
    };
    fields("CENTRE ASSIGNMENTS", true);
    fields("TYPE ASSIGNMENTS", false);
    for (std::size_t i = 0; i < n; ++i) {
        if (i % 5 == 0) t += i == 0 ? "EXPONENTS " : "\nEXPONENTS ";
        t += printed(" %.16E", e.exponents[i]);
    }
    t += "\n";
    for (std::size_t k = 0; k < e.orbitals.size(); ++k) {
        std::snprintf(buf, sizeof buf,
                      "MO%4zu     MO 0.0        OCC NO = %14.8E  ORB. ENERGY =    0.00000000\n",
                      k + 1, e.occupations[k]);
        t += buf;
        for (std::size_t i = 0; i < n; ++i) {
            t += printed("%16.8E", e.orbitals[k][i]);
            if (i % 5 == 4 || i + 1 == n) t += "\n";
        }
    }
    return t + "END DATA\n";
}

// The same orbitals as a .wfx, the coefficients in %16.8E.
inline std::string even_tempered_wfx(const EvenTempered& e) {
    const std::size_t n = e.exponents.size();
    std::string t;
    const auto section = [&](const std::string& tag, const std::string& body) {
        t += "<" + tag + ">\n" + body + "</" + tag + ">\n";
    };
    const auto list = [&](std::size_t count, const auto& item) {
        std::string s;
        for (std::size_t i = 0; i < count; ++i)
            s += item(i) + ((i % 5 == 4 || i + 1 == count) ? "\n" : " ");
        return s;
    };
    section("Title", "helium, even-tempered natural orbitals\n");
    section("Keywords", "GTO\n");
    section("Number of Nuclei", "1\n");
    section("Number of Occupied Molecular Orbitals", std::to_string(e.orbitals.size()) + "\n");
    section("Number of Perturbations", "0\n");
    section("Nuclear Names", "He1\n");
    section("Atomic Numbers", "2\n");
    section("Nuclear Charges", "2.0\n");
    section("Nuclear Cartesian Coordinates", "0.0 0.0 0.0\n");
    section("Net Charge", "0.0\n");
    section("Number of Primitives", std::to_string(n) + "\n");
    section("Primitive Centers", list(n, [](std::size_t) { return std::string("1"); }));
    section("Primitive Types",
            list(n, [&](std::size_t i) { return std::to_string(aim_type(e.powers[i])); }));
    section("Primitive Exponents",
            list(n, [&](std::size_t i) { return printed("%.16E", e.exponents[i]); }));
    section("Molecular Orbital Occupation Numbers", list(e.orbitals.size(), [&](std::size_t k) {
                return printed("%.8E", e.occupations[k]);
            }));
    std::string mo;
    for (std::size_t k = 0; k < e.orbitals.size(); ++k) {
        mo += "<MO Number>\n" + std::to_string(k + 1) + "\n</MO Number>\n";
        mo += list(n, [&](std::size_t i) { return printed("%16.8E", e.orbitals[k][i]); });
    }
    section("Molecular Orbital Primitive Coefficients", mo);
    return t;
}

}  // namespace testdata
