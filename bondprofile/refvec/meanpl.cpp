// MEANPL. The dialog is described through the dialog library calls (the
// platform shows it); the names are matched against ATNAME in all ten
// characters; the plane normal is the eigenvector of the smallest eigenvalue
// of the unweighted scatter matrix, as JACOBI orders them. Whether the named
// atoms give a reference is judged before any line is sent, so a person asked
// again sees the host lines of the final answer only.
#include "refvec/meanpl.hpp"

#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "host/host.hpp"
#include "model/data.hpp"
#include "platform/dialog_model.hpp"
#include "platform/platform.hpp"
#include "profile/jacobi.hpp"

namespace bondprofile {

namespace {

constexpr const char* explanation[8] = {
    "A reference vector must be defined to calculate the angle",
    "with the principal axis of ellipticity (eigenvector #2).",
    "If three or more atoms are given, the reference vector is",
    "the normal to that plane (i.e a phi(ref) angle of zero means",
    "that the principal axis of ellipticity is perpendicular",
    "to that plane). If two atoms are given, the interatomic vector",
    "is the reference vector. If no atoms are given, the principal",
    "axis of ellipticity at the bcp is taken as the reference vector.",
};

int text_length(const char* text) { return static_cast<int>(std::string_view(text).size()); }

// An atom's name without its trailing blanks.
std::string atom_name(const Data& d, int a) { return std::string(trim_right(view(d.atname(a)))); }

// The dialog library calls in their fixed order; returns the outcome code. notice: what
// was wrong with the last answer, when the dialog is shown again; accepts: whether typed
// names give a reference, so that a person is not asked the direction after a mistake.
int run_reference_dialog(const Data& d, Line& line, int& reverse, const std::string& notice,
                         const std::function<bool(const std::string&)>& accepts) {
    platform::DialogModel dialog;
    VEKOPENDIALOGBOXW(dialog, "Atoms to define reference vector", 32);
    // Beside the library calls: a dialog that asks a person in words lists the atoms.
    for (int a = 1; a <= d.NATOM; ++a) dialog.atom_names.push_back(atom_name(d, a));
    dialog.notice = notice;
    dialog.accepts = accepts;
    VEKOPENBOXW(dialog, "raised", 6, " ", 1);
    VEKWINDOWPROPERTIESW(dialog, "topmost,no_maxminbox,no_sysmenu", 31);
    VEKTEXTCOLORW(dialog, 0, 0, 255);
    for (int k = 0; k < 8; ++k) {
        VEKWRITESTRINGW(dialog, explanation[k], text_length(explanation[k]), 35, 0);
        if (k < 7) VEKFORMFEEDW(dialog);
    }
    VEKTEXTCOLORDEFAULTW(dialog);
    VEKCLOSEBOXW(dialog);
    VEKFORMFEEDW(dialog);
    VEKWRITESTRINGW(dialog, "Atom names :", 12, 10, 0);
    VEKEDITSTRINGW(dialog, line.data(), static_cast<int>(line.size()), 30);
    VEKFORMFEEDW(dialog);
    VEKNEWLINEW(dialog);
    VEKCHECKBOXW(dialog, "Reverse direction of plot", 25, &reverse);
    int outcome = 0;
    VEKCLOSEDIALOGBOXW(dialog, 1, &outcome, 0);
    return outcome;
}

// The named atoms and what they were found to be.
struct Choice {
    NameList list;
    int atom[20] = {};  // atom number of each entry, 0 when none matches
    int found = 0;
};

// An entry that is all digits: the atom at that position, if there is one.
int atom_at_position(const Data& d, const Name& entry) {
    const std::string_view text = trim_right(view(entry));
    int number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return 0;
        number = number * 10 + (c - '0');  // at most 10 digits: checked against NATOM below
        if (number > d.NATOM) return 0;
    }
    return text.empty() ? 0 : number;
}

// Looks up every entry among ATNAME (the first label that equals it in all ten
// characters) and, with by_position, an entry of digits as the atom's position.
Choice look_up(const Data& d, std::string_view line, bool by_position) {
    Choice choice;
    choice.list = split_names(line);
    for (int i = 0; i < choice.list.count; ++i) {
        for (int a = 1; a <= d.NATOM && choice.atom[i] == 0; ++a)
            if (choice.list.names[i] == d.atname(a)) choice.atom[i] = a;
        if (choice.atom[i] == 0 && by_position)
            choice.atom[i] = atom_at_position(d, choice.list.names[i]);
        if (choice.atom[i] != 0) ++choice.found;
    }
    return choice;
}

// The entries 0..n-1 by the model's names, blank-separated.
std::string named_atoms(const Data& d, const Choice& c) {
    std::string text;
    for (int i = 0; i < c.list.count; ++i) {
        if (i > 0) text += ' ';
        text += atom_name(d, c.atom[i]);
    }
    return text;
}

std::string model_atoms(const Data& d) {
    std::string text;
    for (int a = 1; a <= d.NATOM; ++a) {
        if (a > 1) text += ' ';
        text += atom_name(d, a);
    }
    return text;
}

// Why the named atoms give no reference vector, and which one the run then has.
struct Problem {
    std::string what;  // "no atom named X9 in the model"
    std::string used;  // "the principal axis of ellipticity at the bcp"
    bool unknown = false;
};

const char* const bcp_axis = "the principal axis of ellipticity at the bcp";

// Atoms closer than this (Angstrom, after the unit normalisation) stand at one point.
constexpr double one_point = 1e-4;
// Atoms whose scatter across their best line is below this share of their scatter along
// it (a root-mean-square distance from the line under 1% of their spread) lie on a line.
constexpr double on_a_line = 1e-4;

// Judges the choice; none when it gives a reference vector. with_duplicates: an atom named
// twice is a mistake even where the rest still gives a reference.
std::optional<Problem> find_problem(const Data& d, const Choice& c, bool with_duplicates) {
    const int n = c.list.count;
    if (n == 0) return std::nullopt;
    if (c.found != n) {
        std::string names;
        int unknown = 0;
        bool empty = false;
        for (int i = 0; i < n; ++i) {
            if (c.atom[i] != 0) continue;
            const std::string_view name = trim_right(view(c.list.names[i]));
            if (name.empty()) {
                empty = true;
                continue;
            }
            if (unknown++ > 0) names += ", ";
            names += name;
        }
        std::string what;
        if (unknown > 0)
            what = std::string(unknown > 1 ? "no atoms named " : "no atom named ") + names +
                   " in the model";
        if (empty) what += std::string(what.empty() ? "" : "; ") + "an empty name between commas";
        return Problem{what, bcp_axis, true};
    }
    if (n == 1)
        return Problem{"one atom, " + atom_name(d, c.atom[0]) + ", gives no direction", bcp_axis};
    if (with_duplicates)
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < i; ++k)
                if (c.atom[i] == c.atom[k])
                    return Problem{atom_name(d, c.atom[i]) + " is named twice", ""};
    if (n == 2) {
        double squared = 0.0;
        for (int x = 1; x <= 3; ++x) {
            const double step = d.atxyz(x, c.atom[0]) - d.atxyz(x, c.atom[1]);
            squared += step * step;
        }
        if (squared < one_point * one_point)
            return Problem{named_atoms(d, c) + " lie at one point and give no direction",
                           "none, phi is 0 at every point"};
        return std::nullopt;
    }
    // The plane fit's scatter matrix, as the plane case computes it.
    double centroid[3] = {0, 0, 0};
    for (int k = 0; k < n; ++k)
        for (int x = 1; x <= 3; ++x) centroid[x - 1] += d.atxyz(x, c.atom[k]) / n;
    double scatter[3][3] = {};
    for (int k = 0; k < n; ++k)
        for (int x = 1; x <= 3; ++x)
            for (int y = 1; y <= 3; ++y)
                scatter[x - 1][y - 1] += (d.atxyz(y, c.atom[k]) - centroid[y - 1]) *
                                         (d.atxyz(x, c.atom[k]) - centroid[x - 1]);
    double values[3], vectors[3][3];
    // A fit that does not converge is left to the plane case, which ends the run.
    if (!jacobi_converges(&scatter[0][0], 3, 3, values, &vectors[0][0])) return std::nullopt;
    if (values[2] < one_point * one_point)
        return Problem{named_atoms(d, c) + " lie at one point and define no plane",
                       "an arbitrary direction (the plane fit's first axis)"};
    if (values[1] <= on_a_line * values[2])
        return Problem{named_atoms(d, c) + " lie on one line and define no plane",
                       "a perpendicular of that line, chosen arbitrarily by the plane fit"};
    return std::nullopt;
}

// A person is asked again at most this often; then the answer stands, with a warning.
constexpr int max_asks = 100;

std::string capitalised(std::string text) {
    if (!text.empty()) text[0] = to_upper(text[0]);
    return text;
}

}  // namespace

NameList split_names(std::string_view line) {
    NameList list;
    for (Name& name : list.names) name = blank_name();

    std::size_t i = 0;
    int slot = 0;
    auto skip_blanks = [&] {
        while (i < line.size() && line[i] == ' ') ++i;
    };
    skip_blanks();
    while (i < line.size() && slot < 20) {
        // One entry (possibly empty when a comma stands here), then its separator.
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != ',') ++i;
        set_name(list.names[slot], line.substr(start, i - start));
        ++slot;
        skip_blanks();
        if (i < line.size() && line[i] == ',') {
            ++i;
            skip_blanks();
        }
    }
    for (Name& name : list.names) {
        if (trim_right(view(name)).empty()) continue;
        ++list.count;
        fix_name_case(name);
    }
    return list;
}

void MEANPL(const Data& d, double* refvec, Reverse& reverse,
            const std::optional<platform::ReferenceAnswers>& given) {
    // One weight per atom, all 1.0, for this call only.
    std::unique_ptr<double[]> weights(new (std::nothrow) double[d.NATOM > 0 ? d.NATOM : 1]);
    if (!weights) EXIT("Cannot allocate memory");
    for (int a = 0; a < d.NATOM; ++a) weights[a] = 1.0;

    Line typed;
    Choice choice;
    if (given) {
        set_text(typed, given->atoms);
        reverse = given->reverse ? REVERSE_ON : REVERSE_OFF;
        choice = look_up(d, view(typed), true);
        if (const auto problem = find_problem(d, choice, true)) {
            platform::warn(("--ref " + std::string(trim(view(typed))) + ": " + problem->what +
                            "\nThe atoms of the model: " + model_atoms(d) +
                            "\nRun 'bondprofile --help' for usage.")
                               .c_str());
            throw RunFailed(" Cannot use the reference atoms: " + problem->what, 2);
        }
    } else {
        std::string notice;
        const auto gives_reference = [&d](const std::string& answer) {
            Line names;
            set_text(names, answer);
            return !find_problem(d, look_up(d, view(names), false), false);
        };
        for (int asked = 1;; ++asked) {
            typed.fill(' ');
            int box = REVERSE_OFF;  // the check box fills an int
            const int outcome = run_reference_dialog(d, typed, box, notice, gives_reference);
            reverse = static_cast<Reverse>(box);
            if (outcome == 0 || outcome == 2) EXIT("User halts program");
            choice = look_up(d, view(typed), false);
            const auto problem = find_problem(d, choice, false);
            if (!problem) break;
            if (platform::dialog_asks_a_person() && asked < max_asks) {
                notice = capitalised(problem->what) + ". Name the atoms again.";
                continue;
            }
            std::string warning = "warning: " + problem->what;
            if (problem->unknown) warning += " (its atoms: " + model_atoms(d) + ")";
            platform::warn((warning + "; reference vector: " + problem->used).c_str());
            break;
        }
    }
    const NameList& list = choice.list;
    const int n = list.count;
    const int* atom = choice.atom;
    const int found = choice.found;

    if (n <= 1) {
        QXTEXTIO(" Reference vector is the principal axis of ellipticity at the bcp");
        return;
    }
    if (found != n) return;
    if (n == 2) {
        for (int c = 1; c <= 3; ++c) refvec[c - 1] = d.atxyz(c, atom[0]) - d.atxyz(c, atom[1]);
        QXTEXTIO(" Reference vector is the defined interatomic vector");
        return;
    }

    QXTEXTIO(" Reference vector is the normal to the defined plane");
    QXTEXTIO(" The number of atoms defining this plane is " + std::to_string(n));
    double weight_sum = 0.0;
    double centroid[3] = {0, 0, 0};
    double scatter[3][3] = {};
    for (int k = 0; k < n; ++k) {
        const double w = weights[atom[k] - 1];
        weight_sum += w;
        for (int c = 1; c <= 3; ++c) centroid[c - 1] += w * d.atxyz(c, atom[k]);
    }
    for (double& c : centroid) c /= weight_sum;
    for (int k = 0; k < n; ++k) {
        const double w = weights[atom[k] - 1];
        for (int c = 1; c <= 3; ++c)
            for (int e = 1; e <= 3; ++e)
                scatter[c - 1][e - 1] += (d.atxyz(e, atom[k]) - centroid[e - 1]) *
                                         (d.atxyz(c, atom[k]) - centroid[c - 1]) * w;
    }
    double values[3], vectors[3][3];
    JACOBI(&scatter[0][0], 3, 3, values, &vectors[0][0]);
    for (int c = 0; c < 3; ++c) refvec[c] = vectors[c][0];
}

}  // namespace bondprofile
