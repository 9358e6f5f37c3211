// Formatted checkpoint reader (.fchk, .fch) as Gaussian 03 to 16, Q-Chem and Psi4 write it:
// atoms with their nuclear charges (ECP cores and ghost atoms), contracted shells s to h,
// Cartesian or pure, the alpha and beta orbitals, and the density matrices "Total NAME
// Density", of which a correlated one is turned into natural orbitals. Not read: point
// charges, the ECP parameters themselves (the density of an ECP atom is valence-only).
//
// Conventions (Gaussian's, which the other writers follow):
//  - a field line is a 40-character label, the type letter I, R, C or L in column 44, then
//    a value or "N=" and a count; an array's values follow in free blank-separated form (I:
//    6 a line, R: 5, C: 5 words of 12 characters, L: 72 letters).
//  - shell types: 0 s, 1 p, -1 sp (s then x y z, the p part's coefficients in "P(S=P)
//    Contraction coefficients"), 2 to 5 Cartesian d to h, -2 to -5 pure d to h.
//  - Cartesian order: d xx yy zz xy xz yz; f xxx yyy zzz xyy xxy xxz xzz yzz yyz xyz; g and h
//    with the power of x rising slowest and z first (zzzz yzzz yyzz ... xxxy xxxx), as in
//    Gaussian's AIM files. Pure order m = 0, +1, -1, +2, -2, ... (real solid harmonics).
//  - contraction coefficients multiply normalised primitives; each contracted function is
//    normalised. Cartesian d to h components: Gaussian normalises each on its own (xy as well
//    as xx), and Psi4 1.3's writer rescales its own functions (all with the norm of x^l) to
//    that; the norm of x^l for all components is the other candidate. Psi4 1.3 writes
//    Cartesian g in Molden's order (xxxx yyyy zzzz xxxy ...). The orbitals decide: of these
//    few candidates, the first under which the occupied orbital that leans most on the
//    components in question comes out normalised is taken; the self-check of every orbital
//    follows in read_wavefunction.
//  - densities: by default the most correlated one: CC, then CI, MP3, MP2, SCF (the SCF one
//    from the orbitals where the file has them). Other "Total NAME Density" fields (CI
//    Rho(1), ...) only when asked for by name.
//  - coordinates in bohr; MO arrays hold "Number of independent functions" orbitals of
//    "Number of basis functions" coefficients each; density matrices are the lower triangle,
//    row by row.
#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <Eigen/Eigenvalues>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "basis.hpp"
#include "read.hpp"
#include "self_check.hpp"
#include "text_cursor.hpp"

namespace wfn {

namespace {

constexpr double pi = 3.14159265358979323846;

// Natural orbitals with an occupation at or below this hold nothing a density shows.
constexpr double smallest_occupation = 1e-10;
// Overlap eigenvalues below this fraction of the largest are the linear dependences that a
// writer's "Number of independent functions" removed.
constexpr double dependence_threshold = 1e-10;

// --- the fields of the file ---

struct Field {
    char type = 'I';         // I, R, C or L
    std::size_t line = 0;    // of the field line
    bool array = false;      // "N= count" and values on the lines below
    std::string_view value;  // of a scalar
    std::size_t count = 0;   // of an array
    std::size_t data = 0;    // offset of the array's first line in the text
};

bool number_start(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.'; }

class FchkFile {
  public:
    FchkFile(std::string_view text, const std::string& name) : text_(text), name_(name) {
        TextCursor in(text, name);
        title_ = std::string(trim(in.need("a title line")));
        in.need("a job line 'type method basis'");  // required, but nothing in it is used
        while (const auto line = in.next()) {
            if (trim(*line).empty()) continue;
            if (!fchk_field_line(*line))
                in.fail("a field line 'label  I|R|C|L  value' or 'label  I|R|C|L  N= count'");
            Field f;
            f.type = (*line)[43];
            f.line = in.line_number();
            const std::string label(trim(line->substr(0, 40)));
            const auto tokens = split_tokens(line->substr(44));
            if (tokens.size() == 2 && tokens[0] == "N=") {
                const auto n = parse_int(tokens[1]);
                if (!n || *n < 0) in.fail("'N=' and a count of values");
                f.array = true;
                f.count = static_cast<std::size_t>(*n);
                f.data = in.offset();
                skip_values(in, f, label);
            } else if (tokens.size() == 1) {
                f.value = tokens[0];
            } else {
                in.fail("one value, or 'N=' and a count, after the type letter of '" + label + "'");
            }
            if (!fields_.emplace(label, f).second && read_by_us(label))
                in.fail("one field '" + label + "' only");
        }
    }

    const std::string& title() const { return title_; }
    const std::string& name() const { return name_; }

    const Field* find(const std::string& label) const {
        const auto it = fields_.find(label);
        return it == fields_.end() ? nullptr : &it->second;
    }

    // Labels of the fields that match "Total NAME Density", with NAME.
    std::vector<std::pair<std::string, std::string>> densities() const {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& [label, f] : fields_)
            if (f.array && f.type == 'R' && label.size() > 14 && label.rfind("Total ", 0) == 0 &&
                label.substr(label.size() - 8) == " Density")
                out.emplace_back(label, label.substr(6, label.size() - 14));
        return out;
    }

    std::optional<long long> integer(const std::string& label) const {
        const Field* f = find(label);
        if (f == nullptr) return std::nullopt;
        if (f->array || f->type != 'I') fail_at(name_, f->line, "'" + label + "' as one integer");
        const auto v = parse_int(f->value);
        if (!v) fail_at(name_, f->line, "'" + label + "' as one integer");
        return *v;
    }

    long long need_integer(const std::string& label) const {
        const auto v = integer(label);
        if (!v) missing(label);
        return *v;
    }

    // The values of an array field, checked for their number (`want`, when given) and type.
    std::vector<double> reals(const std::string& label,
                              std::optional<std::size_t> want = std::nullopt) const {
        return values(label, 'R', want);
    }
    std::vector<long long> integers(const std::string& label,
                                    std::optional<std::size_t> want = std::nullopt) const {
        std::vector<long long> out;
        for (double v : values(label, 'I', want)) out.push_back(static_cast<long long>(v));
        return out;
    }

    [[noreturn]] void missing(const std::string& label) const {
        throw FormatError(name_ + ": expected the field '" + label + "'");
    }

  private:
    static bool read_by_us(const std::string& label) {
        return label.rfind("Total ", 0) == 0 ||
               label.find("MO coefficients") != std::string::npos ||
               label.rfind("Number of ", 0) == 0 || label == "Charge" ||
               label == "Atomic numbers" || label == "Nuclear charges" ||
               label == "Current cartesian coordinates" || label == "Shell types" ||
               label == "Shell to atom map" || label == "Primitive exponents" ||
               label.find("Contraction coefficients") != std::string::npos;
    }

    // Steps over an array's lines: numbers are counted (and only checked to start like
    // numbers) here, and read when a field is used; words and letters go by line count.
    void skip_values(TextCursor& in, const Field& f, const std::string& label) const {
        const std::string what = "the " + std::to_string(f.count) + " values of '" + label +
                                 "' (line " + std::to_string(f.line) + ")";
        if (f.type == 'C' || f.type == 'L') {
            const std::size_t per_line = f.type == 'C' ? 5 : 72;
            for (std::size_t k = 0; k < (f.count + per_line - 1) / per_line; ++k) in.need(what);
            return;
        }
        std::size_t seen = 0;
        while (seen < f.count) {
            const auto tokens = split_tokens(in.need(what));
            if (tokens.empty() || tokens.size() > f.count - seen) in.fail(what);
            for (std::string_view t : tokens)
                if (!number_start(t[0]))
                    in.fail(what + ", found '" + std::string(t.substr(0, 24)) + "'");
            seen += tokens.size();
        }
    }

    std::vector<double> values(const std::string& label, char type,
                               std::optional<std::size_t> want) const {
        const Field* f = find(label);
        if (f == nullptr) missing(label);
        const std::string kind = type == 'I' ? "integers" : "real numbers";
        if (!f->array || f->type != type)
            fail_at(name_, f->line, "'" + label + "' as an array of " + kind);
        if (want && f->count != *want)
            fail_at(name_, f->line,
                    "'" + label + "' with N= " + std::to_string(*want) +
                        ", found N= " + std::to_string(f->count));
        // The count was backed by the text when the file was scanned.
        std::vector<double> out;
        out.reserve(f->count);
        TextCursor in(text_.substr(f->data), name_);
        const std::size_t first_line = f->line + 1;
        while (out.size() < f->count) {
            const std::string_view line = in.need("values");
            for (std::string_view t : split_tokens(line)) {
                std::optional<double> v;
                if (type == 'I') {
                    if (const auto i = parse_int(t)) v = *i;
                } else {
                    v = parse_real(t);
                }
                if (!v)
                    fail_at(name_, first_line + in.line_number() - 1,
                            "value " + std::to_string(out.size() + 1) + " of '" + label + "' as " +
                                (type == 'I' ? "an integer" : "a finite real number") +
                                ", found '" + std::string(t.substr(0, 24)) + "'");
                out.push_back(*v);
            }
        }
        return out;
    }

    std::string_view text_;
    std::string name_;
    std::string title_;
    std::map<std::string, Field> fields_;
};

// --- shells ---

// Cartesian components of a shell in Gaussian's order.
std::vector<Powers> gaussian_order(int l) {
    if (l <= 3) return molden_cartesian_order(l);  // s to f: the same as Molden's
    // g and h: the order of the AIM types 21-35 and 36-56
    std::vector<Powers> order;
    const int first = l == 4 ? 21 : 36;
    for (int type = first; type < first + static_cast<int>(cartesian_count(l)); ++type) {
        Powers p{};
        aim_type_powers(type, p);
        order.push_back(p);
    }
    return order;
}

struct Shell {
    int atom = 0;  // 0-based
    int l = 0;
    bool pure = false;
    std::size_t first_function = 0;
    std::vector<double> exponents{};
    std::vector<double> radial{};  // contraction * N(a, l), times the contraction's own norm

    std::size_t function_count() const {
        return pure ? static_cast<std::size_t>(2 * l + 1) : cartesian_count(l);
    }
};

// What writers disagree on: how Cartesian d to h components are normalised (each on its own,
// or all with the norm of x^l) and the order of Cartesian g components (Gaussian's, or the
// Molden order xxxx yyyy zzzz xxxy ... that Psi4 writes).
struct Convention {
    bool each_component = true;
    bool molden_g_order = false;
};

struct Basis {
    std::vector<Shell> shells;
    std::vector<std::vector<Powers>> orders;  // Gaussian's, per l
    std::size_t functions = 0;
    std::size_t primitives = 0;        // Cartesian primitives of the model
    std::size_t primitive_shells = 0;  // exponents over all shells
    bool cartesian_beyond_p = false;
    bool cartesian_g = false;

    // The Cartesian components of a shell, in the order its functions refer to them.
    const std::vector<Powers>& components(const Shell& s, Convention c) const {
        if (!s.pure && s.l == 4 && c.molden_g_order) return molden_cartesian_order(4);
        return orders[static_cast<std::size_t>(s.l)];
    }

    // Rows: the shell's functions; columns: its components().
    Transform transform(const Shell& s, Convention c) const {
        const auto& order = components(s, c);
        if (s.pure) return spherical_transform(s.l, order);
        return cartesian_transform(order, c.each_component);
    }
};

Basis read_basis(const FchkFile& f, std::size_t atoms) {
    const std::string& name = f.name();
    const Field* types_field = f.find("Shell types");
    if (types_field == nullptr) f.missing("Shell types");
    const std::vector<long long> types = f.integers("Shell types");
    const std::size_t n = types.size();
    if (n == 0) fail_at(name, types_field->line, "at least one shell");
    const std::vector<long long> counts = f.integers("Number of primitives per shell", n);
    const std::vector<long long> map = f.integers("Shell to atom map", n);
    std::size_t total = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (types[k] < -5 || types[k] > 5)
            fail_at(name, types_field->line,
                    "shell types from -5 (pure h) to 5 (Cartesian h), found " +
                        std::to_string(types[k]) + " for shell " + std::to_string(k + 1));
        // A count beyond the exponents the file holds is caught below, before any use.
        if (counts[k] < 1 || counts[k] > 1'000'000)
            fail_at(name, f.find("Number of primitives per shell")->line,
                    "a positive number of primitives for shell " + std::to_string(k + 1));
        if (map[k] < 1 || map[k] > static_cast<long long>(atoms))
            fail_at(name, f.find("Shell to atom map")->line,
                    "atom numbers from 1 to " + std::to_string(atoms) + " for shell " +
                        std::to_string(k + 1) + ", found " + std::to_string(map[k]));
        total += static_cast<std::size_t>(counts[k]);
    }
    const std::vector<double> exponents = f.reals("Primitive exponents", total);
    const std::vector<double> coefficients = f.reals("Contraction coefficients", total);
    const bool any_sp = std::find(types.begin(), types.end(), -1) != types.end();
    const std::vector<double> p_coefficients =
        any_sp ? f.reals("P(S=P) Contraction coefficients", total) : std::vector<double>{};

    Basis b;
    for (int l = 0; l <= max_power; ++l) b.orders.push_back(gaussian_order(l));
    std::size_t at = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const auto m = static_cast<std::size_t>(counts[k]);
        const auto make = [&](int l, bool pure, const std::vector<double>& contraction) {
            Shell s;
            s.atom = static_cast<int>(map[k] - 1);
            s.l = l;
            s.pure = pure;
            s.first_function = b.functions;
            s.exponents.assign(exponents.begin() + static_cast<std::ptrdiff_t>(at),
                               exponents.begin() + static_cast<std::ptrdiff_t>(at + m));
            for (std::size_t i = 0; i < m; ++i)
                if (!(s.exponents[i] > 0.0))
                    fail_at(name, f.find("Primitive exponents")->line,
                            "positive exponents, found " + std::to_string(s.exponents[i]) +
                                " in shell " + std::to_string(k + 1));
            const double self =
                contraction_self_overlap(&contraction[at], s.exponents.data(), m, l);
            if (!(self > 0.0) || !std::isfinite(self))
                fail_at(name, f.find("Contraction coefficients")->line,
                        "contraction coefficients that can be normalised (shell " +
                            std::to_string(k + 1) + ")");
            for (std::size_t i = 0; i < m; ++i)
                s.radial.push_back(contraction[at + i] * axial_norm(s.exponents[i], l) /
                                   std::sqrt(self));
            b.functions += s.function_count();
            b.primitives += m * cartesian_count(l);
            b.primitive_shells += m;
            if (!pure && l >= 2) b.cartesian_beyond_p = true;
            if (!pure && l == 4) b.cartesian_g = true;
            b.shells.push_back(std::move(s));
        };
        if (types[k] == -1) {
            make(0, false, coefficients);
            make(1, false, p_coefficients);
        } else {
            make(static_cast<int>(std::abs(types[k])), types[k] < -1, coefficients);
        }
        at += m;
    }
    return b;
}

// --- orbitals over basis functions into the model ---

// Coefficients over the model's primitives of an orbital given over basis functions.
std::vector<double> expand(const Basis& b, const std::vector<Transform>& transforms,
                           const double* c) {
    std::vector<double> out;
    out.reserve(b.primitives);
    std::vector<double> amp;
    for (std::size_t k = 0; k < b.shells.size(); ++k) {
        const Shell& s = b.shells[k];
        shell_amplitudes(transforms[k], c + s.first_function, amp);
        for (double r : s.radial)
            for (double a : amp) out.push_back(r * a);
    }
    return out;
}

struct OrbitalSet {
    std::vector<double> coefficients;  // orbital-major, `functions` each
    std::vector<double> occupations;
    std::vector<Spin> spins;
};

void fill_model(Wavefunction& w, const Basis& b, const OrbitalSet& set, Convention norm) {
    std::vector<Transform> transforms;
    for (const Shell& s : b.shells) transforms.push_back(b.transform(s, norm));
    w.primitives.clear();
    for (const Shell& s : b.shells)
        for (double a : s.exponents)
            for (const Powers& p : b.components(s, norm))
                w.primitives.push_back(Primitive{s.atom, p, a});
    w.orbitals.clear();
    for (std::size_t i = 0; i < set.occupations.size(); ++i)
        w.orbitals.push_back(Orbital{set.occupations[i],
                                     expand(b, transforms, &set.coefficients[i * b.functions]),
                                     set.spins[i]});
}

// --- natural orbitals of a density matrix ---

// Pairs of primitive shells the overlap matrix may take: some 10^8, a second's work. Real
// bases have a few thousand primitive shells; a file with more is refused rather than read for
// minutes.
constexpr std::size_t max_primitive_shells = 14'000;

// Overlap matrix of the basis functions, from the same 1D recurrence as the self-check.
Eigen::MatrixXd basis_overlap(const Basis& b, const std::vector<Nucleus>& nuclei, Convention norm) {
    Eigen::MatrixXd S = Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(b.functions),
                                              static_cast<Eigen::Index>(b.functions));
    std::vector<Transform> transforms;
    for (const Shell& s : b.shells) transforms.push_back(b.transform(s, norm));
    double s1[3][max_power + 1][max_power + 1];
    for (std::size_t i = 0; i < b.shells.size(); ++i)
        for (std::size_t j = 0; j <= i; ++j) {
            const Shell& sa = b.shells[i];
            const Shell& sb = b.shells[j];
            const Vec3& A = nuclei[static_cast<std::size_t>(sa.atom)].position;
            const Vec3& B = nuclei[static_cast<std::size_t>(sb.atom)].position;
            const auto& ca = b.components(sa, norm);
            const auto& cb = b.components(sb, norm);
            Eigen::MatrixXd cart = Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(ca.size()),
                                                         static_cast<Eigen::Index>(cb.size()));
            const double r2 = dot(A - B, A - B);
            for (std::size_t ka = 0; ka < sa.exponents.size(); ++ka)
                for (std::size_t kb = 0; kb < sb.exponents.size(); ++kb) {
                    const double a = sa.exponents[ka], c = sb.exponents[kb], p = a + c;
                    if (a * c / p * r2 > 40.0) continue;
                    const double pre = std::exp(-a * c / p * r2) * std::pow(pi / p, 1.5) *
                                       sa.radial[ka] * sb.radial[kb];
                    for (std::size_t d = 0; d < 3; ++d) {
                        const double P = (a * A[d] + c * B[d]) / p;
                        overlap_1d(P - A[d], P - B[d], p, s1[d], sa.l, sb.l);
                    }
                    for (std::size_t x = 0; x < ca.size(); ++x)
                        for (std::size_t y = 0; y < cb.size(); ++y)
                            cart(static_cast<Eigen::Index>(x), static_cast<Eigen::Index>(y)) +=
                                pre * s1[0][ca[x][0]][cb[y][0]] * s1[1][ca[x][1]][cb[y][1]] *
                                s1[2][ca[x][2]][cb[y][2]];
                }
            const Transform& ta = transforms[i];
            const Transform& tb = transforms[j];
            for (std::size_t fa = 0; fa < ta.size(); ++fa)
                for (std::size_t fb = 0; fb < tb.size(); ++fb) {
                    double v = 0.0;
                    for (std::size_t x = 0; x < ca.size(); ++x) {
                        if (ta[fa][x] == 0.0) continue;
                        for (std::size_t y = 0; y < cb.size(); ++y)
                            v += ta[fa][x] * tb[fb][y] *
                                 cart(static_cast<Eigen::Index>(x), static_cast<Eigen::Index>(y));
                    }
                    const auto r = static_cast<Eigen::Index>(sa.first_function + fa);
                    const auto q = static_cast<Eigen::Index>(sb.first_function + fb);
                    S(r, q) = S(q, r) = v;
                }
        }
    return S;
}

// Natural orbitals of the density matrix P (basis functions, lower triangle row by row): the
// solutions of P S c = n c, orthonormal under S, with occupations that add up to tr(PS). With
// S = L L^T (Cholesky) they are L^-T v for the eigenvectors v of L^T P L; where the basis is
// near linearly dependent, the eigenvectors of S^1/2 P S^1/2 taken back by S^-1/2 over the
// independent part of S instead.
OrbitalSet natural_orbitals(const std::vector<double>& triangle, const Eigen::MatrixXd& S) {
    const Eigen::Index n = S.rows();
    Eigen::MatrixXd P(n, n);
    std::size_t k = 0;
    for (Eigen::Index i = 0; i < n; ++i)
        for (Eigen::Index j = 0; j <= i; ++j) P(i, j) = P(j, i) = triangle[k++];
    Eigen::VectorXd values;
    Eigen::MatrixXd C;
    const Eigen::LLT<Eigen::MatrixXd> cholesky(S);
    const double largest = n > 0 ? S.diagonal().maxCoeff() : 0.0;
    const auto& L = cholesky.matrixL();
    if (cholesky.info() == Eigen::Success &&
        Eigen::MatrixXd(L).diagonal().cwiseAbs2().minCoeff() > 1e-6 * largest) {
        const Eigen::MatrixXd lower = L;
        const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> density(lower.transpose() * P * lower);
        values = density.eigenvalues();
        C = lower.transpose().triangularView<Eigen::Upper>().solve(density.eigenvectors());
    } else {
        const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> overlap(S);
        const Eigen::VectorXd& s = overlap.eigenvalues();
        Eigen::VectorXd root(n), inverse_root(n);
        for (Eigen::Index i = 0; i < n; ++i) {
            const bool kept = s(i) > dependence_threshold * s(n - 1);
            root(i) = kept ? std::sqrt(s(i)) : 0.0;
            inverse_root(i) = kept ? 1.0 / std::sqrt(s(i)) : 0.0;
        }
        const Eigen::MatrixXd& U = overlap.eigenvectors();
        const Eigen::MatrixXd half = U * root.asDiagonal() * U.transpose();
        const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> density(half * P * half);
        values = density.eigenvalues();
        C = U * inverse_root.asDiagonal() * U.transpose() * density.eigenvectors();
    }
    OrbitalSet out;
    for (Eigen::Index i = n - 1; i >= 0; --i) {  // eigenvalues ascend: largest first
        const double occupation = values(i);
        if (!(std::abs(occupation) > smallest_occupation)) continue;
        out.occupations.push_back(occupation);
        out.spins.push_back(Spin::both);
        for (Eigen::Index r = 0; r < n; ++r) out.coefficients.push_back(C(r, i));
    }
    return out;
}

// --- densities to choose from ---

// The default order: the most correlated density the file holds.
int correlation_rank(const std::string& kind) {
    const std::string k = lower(kind);
    if (k == "cc") return 5;
    if (k == "ci") return 4;
    if (k == "mp3") return 3;
    if (k == "mp2") return 2;
    if (k == "scf") return 1;
    return 0;  // others (CI Rho(1), ...) only when asked for by name
}

std::string join(const std::vector<std::string>& items, const std::string& sep) {
    std::string out;
    for (const std::string& s : items) out += (out.empty() ? "" : sep) + s;
    return out;
}

std::string atom_label(const Nucleus& n, std::size_t i) {
    return (n.symbol.empty() ? std::string("X") : n.symbol) + std::to_string(i + 1);
}

}  // namespace

bool fchk_field_line(std::string_view line) {
    if (line.size() < 44 || line.substr(40, 3) != "   ") return false;
    if (line.size() > 44 && line[44] != ' ') return false;
    const char first = line[0];
    if (!((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z'))) return false;
    return line[43] == 'I' || line[43] == 'R' || line[43] == 'C' || line[43] == 'L';
}

Wavefunction read_fchk(std::string_view text, const std::string& name, const ReadOptions& options) {
    const FchkFile f(text, name);
    Wavefunction w;
    w.title = f.title();
    std::vector<std::string> notes;
    notes.push_back(f.title() == "Generated by Psi4"      ? "formatted checkpoint written by Psi4"
                    : f.find("Pure Switching") != nullptr ? "formatted checkpoint written by Q-Chem"
                                                          : "formatted checkpoint");

    // Atoms.
    const std::vector<long long> z = f.integers("Atomic numbers");
    const std::size_t atoms = z.size();
    if (atoms == 0) fail_at(name, f.find("Atomic numbers")->line, "at least one atom");
    if (const auto stated = f.integer("Number of atoms");
        stated && *stated != static_cast<long long>(atoms))
        fail_at(name, f.find("Number of atoms")->line,
                "as many atoms as 'Atomic numbers' lists (" + std::to_string(atoms) + ")");
    const std::vector<double> xyz = f.reals("Current cartesian coordinates", 3 * atoms);
    std::vector<double> charges(z.begin(), z.end());
    if (f.find("Nuclear charges") != nullptr) charges = f.reals("Nuclear charges", atoms);
    std::vector<std::string> ecp, ghosts;
    for (std::size_t i = 0; i < atoms; ++i) {
        if (z[i] < 0 || z[i] > 118)
            fail_at(name, f.find("Atomic numbers")->line,
                    "atomic numbers from 0 to 118, found " + std::to_string(z[i]));
        if (!(charges[i] >= 0.0 && charges[i] <= static_cast<double>(z[i])))
            fail_at(
                name, f.find("Nuclear charges")->line,
                "nuclear charges from 0 to the atomic number (atom " + std::to_string(i + 1) + ")");
        Nucleus n;
        n.symbol = element_symbol(static_cast<int>(z[i]));
        n.charge = charges[i];
        // A ghost atom (basis functions but no nucleus) keeps its place, so that atoms are
        // numbered as in the file, with no charge and no atomic number.
        n.atomic_number = charges[i] == 0.0 ? 0 : static_cast<int>(z[i]);
        n.position = {xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]};
        if (charges[i] == 0.0)
            ghosts.push_back(atom_label(n, i));
        else if (charges[i] < static_cast<double>(z[i]))
            ecp.push_back(atom_label(n, i));
        w.nuclei.push_back(std::move(n));
    }
    if (!ecp.empty())
        notes.push_back("ECP on " + join(ecp, " ") + ": the density there is valence-only");
    if (!ghosts.empty()) notes.push_back("ghost atoms (no nucleus): " + join(ghosts, " "));

    // Basis.
    const Basis b = read_basis(f, atoms);
    const long long nbasis = f.need_integer("Number of basis functions");
    if (nbasis != static_cast<long long>(b.functions))
        fail_at(name, f.find("Number of basis functions")->line,
                "as many basis functions as the shells hold (" + std::to_string(b.functions) +
                    "), found " + std::to_string(nbasis));
    const std::string independent_label = f.find("Number of independent functions") != nullptr
                                              ? "Number of independent functions"
                                              : "Number of independant functions";  // G03
    const long long nindep = f.integer(independent_label).value_or(nbasis);
    if (nindep < 1 || nindep > nbasis)
        fail_at(name, f.find(independent_label)->line,
                "from 1 to " + std::to_string(nbasis) + " independent functions");
    const auto functions = static_cast<std::size_t>(nbasis);
    const auto orbitals = static_cast<std::size_t>(nindep);

    // Electrons.
    const long long alpha = f.need_integer("Number of alpha electrons");
    const long long beta = f.need_integer("Number of beta electrons");
    if (alpha < 0 || beta < 0 || alpha + beta == 0 || alpha > nindep || beta > nindep)
        fail_at(name, f.find("Number of alpha electrons")->line,
                "from 0 to " + std::to_string(nindep) +
                    " alpha and beta electrons each, and at least one electron");
    if (const auto total = f.integer("Number of electrons"); total && *total != alpha + beta)
        fail_at(
            name, f.find("Number of electrons")->line,
            "as many electrons as alpha and beta together (" + std::to_string(alpha + beta) + ")");
    if (const auto charge = f.integer("Charge")) w.net_charge = static_cast<double>(*charge);
    // Dense storage allowed for the orbitals of the model, per byte of text: a file of real
    // calculation spends some sixteen bytes on each coefficient and density element it
    // holds; a bound for hostile ones whose shells expand into many primitives.
    const std::size_t budget = 16 * text.size() + (std::size_t{1} << 20);

    // The density: SCF orbitals, or natural orbitals of a density matrix.
    std::vector<std::string> held;
    const bool have_mos = f.find("Alpha MO coefficients") != nullptr;
    if (have_mos) held.push_back("scf");
    std::string chosen_label, chosen_kind;
    int best = 0;
    for (const auto& [label, kind] : f.densities()) {
        if (lower(kind) != "scf" || !have_mos) held.push_back(lower(kind));
        const std::string wanted = lower(trim(options.density));
        if (wanted.empty() ? correlation_rank(kind) > best : lower(kind) == wanted) {
            best = correlation_rank(kind);
            chosen_label = label;
            chosen_kind = kind;
        }
    }
    const std::string wanted = lower(trim(options.density));
    const bool use_mos =
        have_mos && (wanted.empty() ? best <= correlation_rank("scf") : wanted == "scf");
    if (!use_mos && chosen_label.empty()) {
        if (held.empty())
            throw FormatError(name +
                              ": expected 'Alpha MO coefficients' or a 'Total ... Density' field");
        throw FormatError(name + ": holds no " + options.density + " density; it holds " +
                          join(held, ", "));
    }

    OrbitalSet set;
    std::vector<std::size_t> occupied_alpha, occupied_beta;
    if (have_mos) {
        // The SCF orbitals: used for the density, or only to tell the conventions apart.
        const bool unrestricted = f.find("Beta MO coefficients") != nullptr;
        if (!unrestricted && alpha < beta)
            fail_at(name, f.find("Number of beta electrons")->line,
                    "no more beta than alpha electrons in a restricted file");
        const std::size_t occupied =
            static_cast<std::size_t>(alpha) + (unrestricted ? static_cast<std::size_t>(beta) : 0);
        if (occupied > budget / std::max<std::size_t>(b.primitives, 1))
            throw FormatError(name + ": expected orbitals that fit the file (" +
                              std::to_string(occupied) + " occupied orbitals of " +
                              std::to_string(b.primitives) + " primitives)");
        const auto take = [&](const std::string& label, long long count, double occupation,
                              Spin spin) {
            const std::vector<double> c = f.reals(label, orbitals * functions);
            for (long long i = 0; i < count; ++i) {
                const auto at = static_cast<std::size_t>(i) * functions;
                set.coefficients.insert(set.coefficients.end(),
                                        c.begin() + static_cast<std::ptrdiff_t>(at),
                                        c.begin() + static_cast<std::ptrdiff_t>(at + functions));
                // Restricted open shell: the first beta orbitals doubly occupied.
                set.occupations.push_back(spin == Spin::both && i >= beta ? 1.0 : occupation);
                set.spins.push_back(spin);
            }
        };
        if (unrestricted) {
            take("Alpha MO coefficients", alpha, 1.0, Spin::alpha);
            take("Beta MO coefficients", beta, 1.0, Spin::beta);
            notes.push_back("unrestricted");
        } else {
            take("Alpha MO coefficients", alpha, 2.0, Spin::both);
            notes.push_back(alpha == beta ? "restricted" : "restricted open shell");
        }
    }

    // The Cartesian convention, told by the SCF orbitals where there are any.
    // Candidates in the order of likelihood; the Cartesian g order is tried only where there
    // are Cartesian g shells.
    const bool psi4 = f.title() == "Generated by Psi4";
    std::vector<Convention> candidates;
    for (bool each : {true, false})
        for (bool molden : {psi4, !psi4})
            if (b.cartesian_g || molden == false) candidates.push_back(Convention{each, molden});
    Convention norm = candidates.front();
    // The chosen density matrix, read once when first needed, and the overlap matrix under
    // `norm` when the trials below have built it.
    std::vector<double> density;
    bool density_read = false;
    const auto density_matrix = [&]() -> const std::vector<double>& {
        if (!density_read) density = f.reals(chosen_label, functions * (functions + 1) / 2);
        density_read = true;
        return density;
    };
    std::optional<Eigen::MatrixXd> overlap_of_norm;
    if (b.cartesian_beyond_p) {
        // The norm of one orbital tells the candidates apart: the occupied orbital that leans
        // most on the components where they differ (xy, xxy, ..., and every g component when
        // the g order is in question). Without such an orbital the choice changes nothing.
        OrbitalSet telling;
        double most = 0.0;
        for (std::size_t i = 0; i < set.occupations.size(); ++i) {
            double weight = 0.0;
            for (const Shell& s : b.shells) {
                if (s.pure || s.l < 2) continue;
                const auto& order = b.components(s, Convention{});
                for (std::size_t k = 0; k < order.size(); ++k)
                    if (std::max({order[k][0], order[k][1], order[k][2]}) < s.l || s.l == 4) {
                        const double c = set.coefficients[i * functions + s.first_function + k];
                        weight += c * c;
                    }
            }
            if (weight > most) {
                most = weight;
                telling.coefficients.assign(
                    set.coefficients.begin() + static_cast<std::ptrdiff_t>(i * functions),
                    set.coefficients.begin() + static_cast<std::ptrdiff_t>((i + 1) * functions));
                telling.occupations = {1.0};
                telling.spins = {Spin::both};
            }
        }
        // No occupied orbital leans on them (all of them s and p, say): the first candidate
        // stands, and no trial measures an empty set of orbitals.
        if (have_mos && telling.occupations.empty()) candidates.clear();
        double best_error = HUGE_VAL;
        for (const Convention& c : candidates) {
            double error = 0.0;
            Eigen::MatrixXd S;
            if (have_mos) {
                fill_model(w, b, telling, c);
                error = measure_orbitals(w).orthonormality_error;
            } else if (b.primitive_shells <= max_primitive_shells) {  // electrons: tr(PS)
                const std::vector<double>& p = density_matrix();
                S = basis_overlap(b, w.nuclei, c);
                double electrons = 0.0;
                std::size_t k = 0;
                for (std::size_t i = 0; i < functions; ++i)
                    for (std::size_t j = 0; j <= i; ++j, ++k)
                        electrons += (i == j ? 1.0 : 2.0) * p[k] *
                                     S(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j));
                error = std::abs(electrons - static_cast<double>(alpha + beta));
            }
            if (error < best_error) {
                best_error = error;
                norm = c;
                if (S.size() > 0) overlap_of_norm = std::move(S);
            }
            if (error <= orthonormality_tolerance) break;
        }
        notes.push_back(norm.each_component ? "Cartesian d-h components each normalised"
                                            : "Cartesian d-h components with the norm of x^l");
        if (b.cartesian_g)
            notes.push_back(norm.molden_g_order ? "Cartesian g in Molden's order"
                                                : "Cartesian g in Gaussian's order");
    }

    if (use_mos) {
        w.density_kind = "SCF";
    } else {
        const std::vector<double>& p = density_matrix();
        if (b.primitive_shells > max_primitive_shells)
            throw FormatError(name + ": expected at most " + std::to_string(max_primitive_shells) +
                              " primitive shells for the natural orbitals of a density matrix, "
                              "found " +
                              std::to_string(b.primitive_shells));
        if (!overlap_of_norm) overlap_of_norm = basis_overlap(b, w.nuclei, norm);
        set = natural_orbitals(p, *overlap_of_norm);
        if (set.occupations.size() > budget / std::max<std::size_t>(b.primitives, 1))
            throw FormatError(name + ": expected a density matrix that fits the file");
        w.density_kind = chosen_kind;
        notes.push_back("natural orbitals of the " + chosen_kind + " density");
    }
    fill_model(w, b, set, norm);
    w.conventions = join(notes, "; ");
    check_model(w, name);
    return w;
}

}  // namespace wfn
