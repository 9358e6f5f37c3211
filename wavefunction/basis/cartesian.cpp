// Component orders and normalisation factors of Cartesian Gaussians.
#include "wavefunction/basis/cartesian.hpp"

#include <cmath>
#include <numbers>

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

// The product of two consecutive integers is even, so the integer division is exact: 5 * 6 / 2 =
// 15 for g.
std::size_t cartesian_count(int l) { return static_cast<std::size_t>((l + 1) * (l + 2) / 2); }

double double_factorial(int n) {
    double r = 1.0;
    // The loop body never runs for n of 1 or below, which yields the 1 that a zero power needs in
    // the norms below; n = 5 gives 5 * 3 = 15.
    for (int k = n; k > 1; k -= 2) r *= k;
    return r;
}

// A component's position in this list is the index that the overlap code reads terms by, so
// reordering a block changes the meaning of every stored index. The table is built once and the
// reference stays valid; l must lie in 0..max_power, as it indexes the array unchecked.
const std::vector<Powers>& cartesian_order(int l) {
    static const std::vector<Powers> order[max_power + 1] = {
        {{0, 0, 0}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}},
        {{3, 0, 0},
         {0, 3, 0},
         {0, 0, 3},
         {1, 2, 0},
         {2, 1, 0},
         {2, 0, 1},
         {1, 0, 2},
         {0, 1, 2},
         {0, 2, 1},
         {1, 1, 1}},
        {{4, 0, 0},
         {0, 4, 0},
         {0, 0, 4},
         {3, 1, 0},
         {3, 0, 1},
         {1, 3, 0},
         {0, 3, 1},
         {1, 0, 3},
         {0, 1, 3},
         {2, 2, 0},
         {2, 0, 2},
         {0, 2, 2},
         {2, 1, 1},
         {1, 2, 1},
         {1, 1, 2}},
        {{5, 0, 0}, {0, 5, 0}, {0, 0, 5}, {4, 1, 0}, {4, 0, 1}, {1, 4, 0}, {0, 4, 1},
         {1, 0, 4}, {0, 1, 4}, {3, 2, 0}, {3, 0, 2}, {2, 3, 0}, {0, 3, 2}, {2, 0, 3},
         {0, 2, 3}, {3, 1, 1}, {1, 3, 1}, {1, 1, 3}, {2, 2, 1}, {2, 1, 2}, {1, 2, 2}},
    };
    return order[l];
}

std::size_t component_index(const Powers& p) {
    const int l = p[0] + p[1] + p[2];
    // The result 0 is also the index of x^l, so it does not by itself tell a caller that the
    // degree was out of range.
    if (l < 0 || l > max_power) return 0;
    const auto& order = cartesian_order(l);
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i] == p) return i;
    return 0;  // not reached: the order lists every power set of degree l
}

std::vector<Powers> gaussian_order(int l) {
    if (l <= 3) return cartesian_order(l);
    std::vector<Powers> order;
    // Types count from 1, and s, p, d and f take 1 + 3 + 6 + 10 = 20 of them, so g starts at 21
    // and h at 21 + 15 = 36. Any l above 4 lands on the h block, hence l may not exceed 5.
    const int first = l == 4 ? 21 : 36;
    for (int type = first; type < first + static_cast<int>(cartesian_count(l)); ++type) {
        Powers p{};
        aim_type_powers(type, p);
        order.push_back(p);
    }
    return order;
}

bool aim_type_powers(int type, Powers& powers) {
    // The check comes before the table is read, and on failure powers keeps what it held. Type 21
    // reads row 20, which is zzzz.
    if (type < 1 || type > 56) return false;
    for (int k = 0; k < 3; ++k) powers[static_cast<std::size_t>(k)] = aim_powers[type - 1][k];
    return true;
}

// For xxyy this is sqrt(7!! / (3!! 3!! (-1)!!)) = sqrt(105 / 9), about 3.42.
double cartesian_component_norm(const Powers& p) {
    const int l = p[0] + p[1] + p[2];
    return std::sqrt(double_factorial(2 * l - 1) /
                     (double_factorial(2 * p[0] - 1) * double_factorial(2 * p[1] - 1) *
                      double_factorial(2 * p[2] - 1)));
}

// The exponent must be positive. For l = 0 the last two factors are 1 and the s norm (2a/pi)^(3/4)
// remains.
double axial_norm(double a, int l) {
    return std::pow(2.0 * a / std::numbers::pi, 0.75) * std::pow(4.0 * a, 0.5 * l) /
           std::sqrt(double_factorial(2 * l - 1));
}

double contraction_self_overlap(const double* c, const double* a, std::size_t m, int l) {
    double self = 0.0;
    for (std::size_t i = 0; i < m; ++i)
        for (std::size_t j = 0; j < m; ++j)
            self += c[i] * c[j] * std::pow(2.0 * std::sqrt(a[i] * a[j]) / (a[i] + a[j]), l + 1.5);
    return self;
}

}  // namespace wfn
