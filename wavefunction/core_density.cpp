// Core shells by Slater's rules (J. C. Slater, Phys. Rev. 36 (1930) 57), each expanded as an
// STO-6G 1s function (Hehre, Stewart, Pople, J. Chem. Phys. 51 (1969) 2657) whose mean
// radius 3/(2 zeta') equals the Slater orbital's (2n* + 1)/(2 zeta).
#include "core_density.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "basis.hpp"

namespace wfn {

namespace {

constexpr double pi = 3.14159265358979323846;

// STO-6G expansion of a 1s Slater function of exponent 1.
constexpr double sto6g_alpha[6] = {23.10303149,  4.235915534,  1.185056519,
                                   0.4070988982, 0.1580884151, 0.06510953954};
constexpr double sto6g_d[6] = {0.009163596281, 0.04936149294, 0.1685383049,
                               0.3705627997,   0.4164915298,  0.1303340841};

// Slater's groups in the order they fill: principal quantum number, whether it is an s,p
// group (else d or f), and how many electrons it holds.
struct Group {
    int n;
    bool sp;
    int capacity;
};
constexpr Group groups[] = {{1, true, 2},   {2, true, 8},   {3, true, 8},   {3, false, 10},
                            {4, true, 8},   {4, false, 10}, {4, false, 14}, {5, true, 8},
                            {5, false, 10}, {6, true, 8},   {5, false, 14}, {6, false, 10}};
constexpr int group_count = static_cast<int>(sizeof groups / sizeof groups[0]);

double effective_n(int n) {
    constexpr double table[] = {1.0, 2.0, 3.0, 3.7, 4.0, 4.2};
    return table[std::clamp(n, 1, 6) - 1];
}

// Adds `electrons` in a 1s-like density of exponent `zeta` about nucleus `centre`, as a shell
// of its own.
void add_shell(Wavefunction& w, int centre, double electrons, double zeta) {
    static const double norm = contraction_self_overlap(sto6g_d, sto6g_alpha, 6, 0);
    const int shell = w.edf_shells.empty() ? 0 : w.edf_shells.back() + 1;
    for (int i = 0; i < 6; ++i)
        for (int j = i; j < 6; ++j) {
            const double a = sto6g_alpha[i] * zeta * zeta, b = sto6g_alpha[j] * zeta * zeta;
            const double c = sto6g_d[i] * sto6g_d[j] * std::pow(2.0 * a / pi, 0.75) *
                             std::pow(2.0 * b / pi, 0.75) * (i == j ? 1.0 : 2.0);
            w.edf_primitives.push_back(Primitive{centre, {0, 0, 0}, a + b});
            w.edf_coefficients.push_back(electrons * c / norm);
            w.edf_shells.push_back(shell);
        }
}

}  // namespace

void add_core_densities(Wavefunction& w) {
    if (!w.edf_primitives.empty()) {
        // The file's own extra density carries the cores: its atoms are whole.
        for (Nucleus& nucleus : w.nuclei)
            if (nucleus.charge > 0.0 && nucleus.charge < nucleus.atomic_number)
                nucleus.charge = nucleus.atomic_number;
        return;
    }
    std::string added;
    for (std::size_t k = 0; k < w.nuclei.size(); ++k) {
        Nucleus& nucleus = w.nuclei[k];
        const int z = nucleus.atomic_number;
        const int core = static_cast<int>(std::lround(z - nucleus.charge));
        if (z <= 0 || nucleus.charge <= 0.0 || core <= 0) continue;
        // Fill the groups; an electron is screened by 0.35 for each other one in its group
        // (0.30 in 1s), and below it by 0.85 per electron of the shell under an s,p group and
        // 1.00 for everything deeper (1.00 for everything below a d or f group).
        int left = core;
        for (int g = 0; g < group_count && left > 0; ++g) {
            const int count = std::min(left, groups[g].capacity);
            double screening = (count - 1) * (groups[g].n == 1 ? 0.30 : 0.35);
            for (int h = 0; h < g; ++h) {
                const int below = groups[h].capacity;
                const bool next_shell_down = groups[g].sp && groups[h].n == groups[g].n - 1;
                screening += below * (next_shell_down ? 0.85 : 1.00);
            }
            const double n_star = effective_n(groups[g].n);
            const double zeta = (z - screening) / n_star;
            if (zeta > 0.0)
                add_shell(w, static_cast<int>(k), count, 3.0 * zeta / (2.0 * n_star + 1.0));
            left -= count;
        }
        nucleus.charge = z;
        added += (added.empty() ? "" : ", ") + nucleus.symbol + std::to_string(k + 1) + " (" +
                 std::to_string(core) + " electrons)";
    }
    w.cores_added = added;
}

}  // namespace wfn
