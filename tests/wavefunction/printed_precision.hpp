// A model written out as Gaussian writes the natural orbitals of a .wfn (five coefficients of
// %16.8E a line, exponents in %14.7E, coordinates in F12.8) and as a .wfx with the same
// digits: every basis function as the Cartesian primitives it is made of (primitive_sums.hpp),
// s to d. For the tests of the bound that the printed digits allow.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "primitive_sums.hpp"

namespace testdata {

// The format must take exactly one double. Output is cut at 63 characters, far more than the
// widths used here need.
inline std::string printed(const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// AIM type numbers of s, p and d primitives: 1; 2-4 x y z; 5-10 xx yy zz xy xz yz.
inline int aim_type(const std::array<int, 3>& p) {
    // The position gives the type number, so the order must stay: powers {1, 1, 0} stand at index
    // 7 and come out as type 8.
    static const std::array<int, 3> types[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                               {2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {1, 1, 0},
                                               {1, 0, 1}, {0, 1, 1}};
    for (int k = 0; k < 10; ++k)
        if (types[k] == p) return k + 1;
    // An f or higher primitive marks the running test as failed but does not stop it: the writer
    // goes on with type 0 in the text.
    ADD_FAILURE() << "no s, p or d type for powers " << p[0] << p[1] << p[2];
    return 0;
}

inline std::string gaussian_wfn_text(const wfn::Wavefunction& w) {
    const Expansion e = expand(w);
    const std::size_t n = e.primitives.size();
    std::string t = w.title + "\n";
    // Shared by the lines below, each appended to t before the next overwrites it. The title goes
    // straight into t, so its length is not bound by this size.
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "GAUSSIAN            %3zu MOL ORBITALS    %3zu PRIMITIVES      %3zu NUCLEI\n",
                  w.orbitals.size(), n, w.nuclei.size());
    t += buf;
    for (std::size_t i = 0; i < w.nuclei.size(); ++i) {
        const wfn::Nucleus& a = w.nuclei[i];
        // The coordinate fields have no separator: -10.5 prints as -10.50000000 and fills all 12
        // characters, so neighbours can touch. At -100 the field grows to 13 and shifts the rest
        // of the line.
        std::snprintf(
            buf, sizeof buf, "  %-2s%4zu    (CENTRE%3zu) %12.8f%12.8f%12.8f  CHARGE = %4.1f\n",
            a.symbol.c_str(), i + 1, i + 1, a.position[0], a.position[1], a.position[2], a.charge);
        t += buf;
    }
    // Twenty values a line, the label repeated on each. The newline comes before every line but
    // the first, and the last is closed after the loop: 45 primitives give lines of 20, 20 and 5.
    const auto fields = [&](const char* label, const auto& value) {
        for (std::size_t i = 0; i < n; ++i) {
            if (i % 20 == 0) {
                std::snprintf(buf, sizeof buf, "%s%-20s", i == 0 ? "" : "\n", label);
                t += buf;
            }
            std::snprintf(buf, sizeof buf, "%3d", value(e.primitives[i]));
            t += buf;
        }
        t += "\n";
    };
    // Centres count from 0 in the model, being indices into its nuclei, and from 1 in the file.
    fields("CENTRE ASSIGNMENTS", [](const wfn::Primitive& p) { return p.center + 1; });
    fields("TYPE ASSIGNMENTS", [](const wfn::Primitive& p) { return aim_type(p.powers); });
    for (std::size_t i = 0; i < n; ++i) {
        if (i % 5 == 0) t += i == 0 ? "EXPONENTS " : "\nEXPONENTS ";
        // Eight significant digits survive: 1234.56789 becomes 1.2345679E+03.
        t += printed("%14.7E", e.primitives[i].exponent);
    }
    t += "\n";
    // Orbitals of zero occupation are written too, so the blocks match the count in the header
    // line.
    for (std::size_t k = 0; k < w.orbitals.size(); ++k) {
        std::snprintf(buf, sizeof buf,
                      "MO%4zu     MO 0.0        OCC NO = %14.8f  ORB. ENERGY =    0.00000000\n",
                      k + 1, w.orbitals[k].occupation);
        t += buf;
        for (std::size_t i = 0; i < n; ++i) {
            t += printed("%16.8E", e.orbitals[k][i]);
            // One newline after each fifth value and after the last; with 10 primitives the last
            // is also a fifth and still gets just one.
            if (i % 5 == 4 || i + 1 == n) t += "\n";
        }
    }
    return t + "END DATA\n";
}

// Exponents and coefficients are rounded as in the .wfn text, but coordinates and charges keep 13
// significant digits and occupations 11.
inline std::string gaussian_wfx_text(const wfn::Wavefunction& w) {
    const Expansion e = expand(w);
    const std::size_t n = e.primitives.size(), nuclei = w.nuclei.size();
    std::string t;
    // The closing tag follows the body directly, so the body must end in its own newline. Sections
    // land in the order of the calls.
    const auto section = [&](const std::string& tag, const std::string& body) {
        t += "<" + tag + ">\n" + body + "</" + tag + ">\n";
    };
    const auto list = [&](std::size_t count, const auto& item) {
        std::string s;
        for (std::size_t i = 0; i < count; ++i)
            s += item(i) + ((i % 5 == 4 || i + 1 == count) ? "\n" : " ");
        return s;
    };
    // The net charge comes from the nuclei's charge field, not their atomic numbers: charges
    // summing to 10 with occupations summing to 9 give 1.0000.
    double electrons = 0.0, charge = 0.0;
    for (const wfn::Orbital& o : w.orbitals) electrons += o.occupation;
    for (const wfn::Nucleus& a : w.nuclei) charge += a.charge;
    section("Title", w.title + "\n");
    section("Keywords", "GTO\n");
    section("Number of Nuclei", std::to_string(nuclei) + "\n");
    section("Number of Occupied Molecular Orbitals", std::to_string(w.orbitals.size()) + "\n");
    section("Number of Perturbations", "0\n");
    // The running number keeps names distinct among atoms of one element.
    section("Nuclear Names", list(nuclei, [&](std::size_t i) {
                return w.nuclei[i].symbol + std::to_string(i + 1);
            }));
    section("Atomic Numbers",
            list(nuclei, [&](std::size_t i) { return std::to_string(w.nuclei[i].atomic_number); }));
    section("Nuclear Charges",
            list(nuclei, [&](std::size_t i) { return printed("%.12E", w.nuclei[i].charge); }));
    // Runs over all coordinates as one list: item 7 is y of the third nucleus (7 / 3 = 2, 7 % 3 =
    // 1). Lines of five do not follow the atoms.
    section("Nuclear Cartesian Coordinates", list(3 * nuclei, [&](std::size_t i) {
                return printed("%.12E", w.nuclei[i / 3].position[i % 3]);
            }));
    section("Net Charge", printed("%.4f", charge - electrons) + "\n");
    section("Number of Primitives", std::to_string(n) + "\n");
    section("Primitive Centers",
            list(n, [&](std::size_t i) { return std::to_string(e.primitives[i].center + 1); }));
    section("Primitive Types", list(n, [&](std::size_t i) {
                return std::to_string(aim_type(e.primitives[i].powers));
            }));
    section("Primitive Exponents",
            list(n, [&](std::size_t i) { return printed("%.7E", e.primitives[i].exponent); }));
    section("Molecular Orbital Occupation Numbers", list(w.orbitals.size(), [&](std::size_t k) {
                return printed("%.10E", w.orbitals[k].occupation);
            }));
    // Collected first, because section() takes a finished body; the MO Number tags are nested
    // inside it.
    std::string mo;
    for (std::size_t k = 0; k < w.orbitals.size(); ++k) {
        mo += "<MO Number>\n" + std::to_string(k + 1) + "\n</MO Number>\n";
        mo += list(n, [&](std::size_t i) { return printed("%16.8E", e.orbitals[k][i]); });
    }
    section("Molecular Orbital Primitive Coefficients", mo);
    return t;
}

}  // namespace testdata
