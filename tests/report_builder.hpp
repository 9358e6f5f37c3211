// Builds small report texts for tests, each row in the report's columns.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

namespace report {

inline std::string format(const char* fmt, double a, double b, double c) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, fmt, a, b, c);
    return buffer;
}

inline std::string title(const std::string& bond) {
    return " Bond Path Analysis for " + bond + ":\n";
}

// The summary heading, its three header lines and the rows, then a blank line.
inline std::string summary(const std::string& rows) {
    return " Summary of CPs:\n  header 1\n  header 2\n  header 3\n" + rows + "\n";
}

// Critical-point row: I6, columns 7-40 text, three F11.6 in 41-73.
inline std::string cp_row(int number, double x, double y, double z) {
    char head[64];
    std::snprintf(head, sizeof head, "%6d%-34s", number, " (3,-1) bond critical point");
    return head + format("%11.6f%11.6f%11.6f", x, y, z) + "\n";
}

// Atom row: I6, blank, name in 8-17, three F8.4 in 18-41, blanks 42-44,
// three F12.6 in 45-80.
inline std::string atom_row(int number, const std::string& name, double x, double y, double z) {
    char head[64];
    std::snprintf(head, sizeof head, "%6d %-10.10s%8.4f%8.4f%8.4f   ", number, name.c_str(), 6.0,
                  0.0, -0.1);
    return head + format("%12.6f%12.6f%12.6f", x, y, z) + "\n";
}

inline std::string point_line(double x, double y, double z) {
    return "The point is " + format("%.10f %.10f %.10f", x, y, z) + "\n";
}

inline std::string density_line(double rho) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, " Property Rho : %.12E\n", rho);
    return buffer;
}

// Three Hessian rows: label in columns 1-18, three E18.10 in 19-72.
inline std::string hessian(const double h[3][3]) {
    std::string text =
        " Hessian of Rho   " + format("%18.10E%18.10E%18.10E", h[0][0], h[0][1], h[0][2]) + "\n";
    for (int r = 1; r < 3; ++r)
        text += std::string(18, ' ') + format("%18.10E%18.10E%18.10E", h[r][0], h[r][1], h[r][2]) +
                "\n";
    return text;
}

inline std::string block_end() {
    return " Eigenvalue decomposition of the Hessian:\n   -1.0  -0.5  2.0\n";
}

// A whole point block with the given Hessian.
inline std::string point_with(double x, double y, double z, double rho, const double h[3][3]) {
    return point_line(x, y, z) + density_line(rho) + hessian(h) + block_end();
}

// A whole point block with a diagonal Hessian.
inline std::string point(double x, double y, double z, double rho, double h1, double h2,
                         double h3) {
    const double h[3][3] = {{h1, 0, 0}, {0, h2, 0}, {0, 0, h3}};
    return point_line(x, y, z) + " Gradient :  1.0E-03  2.0E-03  0.0\n" + density_line(rho) +
           hessian(h) + block_end();
}

// A bond along z with its bcp at the origin; at each point the principal
// axis of ellipticity turns a little further about z.
inline std::string twisted_report(const std::string& units) {
    std::string text = " Banner\n" + title("C(1)-C(2)") + summary(cp_row(1, 0, 0, 0)) +
                       atom_row(1, "C(1)", 0, 0, -1.25) + atom_row(2, "C(2)", 0, 0, 1.25) +
                       atom_row(3, "H(1)", 0, 1.7, -2.3) + atom_row(4, "H(2)", 0, -1.7, -2.3) +
                       atom_row(5, "H(3)", 0, 1.7, 2.3) + atom_row(6, "H(4)", 0, -1.7, 2.3) + units;
    const double zs[] = {0, -0.1, -0.2, -0.3, 0, 0.1, 0.2, 0.3};
    for (int k = 0; k < 8; ++k) {
        const double t = 0.1 * k;  // rotation of the in-plane axes about z
        const double c = std::cos(t), s = std::sin(t);
        // R diag(-2, -1.5, 4) R^T, R a rotation about z by t.
        const double l1 = -2, l2 = -1.5;
        const double h[3][3] = {{l1 * c * c + l2 * s * s, (l1 - l2) * c * s, 0},
                                {(l1 - l2) * c * s, l1 * s * s + l2 * c * c, 0},
                                {0, 0, 4}};
        text += point_with(0, 0, zs[k], 0.3 - 0.1 * std::fabs(zs[k]), h);
    }
    return text;
}

}  // namespace report
