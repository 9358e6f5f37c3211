// The six passes of the report reader and GETNAM.
// What the passes deliberately do not do: they assume nothing of the
// report's layout beyond the key phrases and the row columns below, and
// they never stop at the first unreadable line (only fatal counts stop).
#include "input/reader.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/host.hpp"
#include "input/numbers.hpp"
#include "model/data.hpp"
#include "text/report_format.hpp"

namespace bondprofile {

using namespace text;

namespace {

using report_format::angstrom_phrase;
using report_format::block_end_phrase;
using report_format::density_phrase;
using report_format::Field;
using report_format::hessian_phrase;
using report_format::point_phrase;
using report_format::summary_phrase;
using report_format::title_phrase;
using report_format::units_phrase;

constexpr const char* more_than_one_profile =
    "More than one profile in QX_PRO.OUT : cannot process file.";

// Columns are 1-based (report_format.hpp).
const char* column(const Line& line, int first) { return line.data() + (first - 1); }

bool read_reals(const Line& line, const Field* fields, int count, double* out) {
    for (int k = 0; k < count; ++k) {
        const auto value = read_real_field(column(line, fields[k].first), fields[k].width);
        if (!value) return false;
        out[k] = *value;
    }
    return true;
}

// A Hessian row: three reals in columns 19-36, 37-54, 55-72.
bool read_hessian_row(const Line& line, double* row) {
    return read_reals(line, report_format::hessian_row, 3, row);
}

// The density: the first free-form number after the first colon.
bool read_density(std::string_view text, double& rho) {
    const std::size_t colon = text.find(':');
    if (colon != std::string_view::npos) text.remove_prefix(colon + 1);
    return read_free_form(text, &rho, 1);
}

std::string number_text(long long value) { return std::to_string(value); }

// Whether columns 1-6 of the line read as the integer expected: the cheap
// first test of an atom row, made on every line of the counting pass. Same
// rule as an integer field: blanks anywhere, an optional sign, digits.
bool starts_atom_row(std::string_view line, int expected) {
    const std::size_t n = std::min<std::size_t>(line.size(), 6);
    long long value = 0;
    bool negative = false, sign_allowed = true;
    for (std::size_t k = 0; k < n; ++k) {
        const char c = line[k];
        if (c == ' ') continue;
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            sign_allowed = false;
        } else if ((c == '-' || c == '+') && sign_allowed) {
            negative = c == '-';
            sign_allowed = false;
        } else {
            return false;
        }
    }
    return (negative ? -value : value) == expected;
}

}  // namespace

void GETNAM(const Line& title, Name names[2]) {
    names[0] = blank_name();
    names[1] = blank_name();
    const std::string_view text = view(title);
    const std::size_t f = text.find("for");
    const std::size_t h = text.find('-');
    if (f == std::string_view::npos || h == std::string_view::npos) return;

    // 0-based f: the name starts four characters after the 'f' of "for".
    if (f + 4 < text.size()) set_name(names[0], text.substr(f + 4, 10));
    const std::size_t dash = view(names[0]).find('-');
    if (dash != std::string_view::npos)
        for (std::size_t k = dash; k < names[0].size(); ++k) names[0][k] = ' ';

    if (h + 1 < text.size()) set_name(names[1], text.substr(h + 1, 10));
    const std::size_t colon = view(names[1]).find(':');
    if (colon != std::string_view::npos)
        for (std::size_t k = colon; k < names[1].size(); ++k) names[1][k] = ' ';

    fix_name_case(names[0]);
    fix_name_case(names[1]);
}

std::optional<CpRow> read_cp_row(const Line& line) {
    using report_format::cp_number;
    const auto n = read_int_field(column(line, cp_number.first), cp_number.width);
    if (!n) return std::nullopt;
    CpRow row;
    if (!read_reals(line, report_format::cp_xyz, 3, row.xyz)) return std::nullopt;
    row.number = *n;
    return row;
}

std::optional<AtomRow> read_atom_row(const Line& line, int expected) {
    // Columns 18-41: three reals that must be readable but are not used;
    // columns 45-80: the Cartesian coordinates. The number is tested first:
    // most lines of a report fail there, cheaply.
    using report_format::atom_name;
    using report_format::atom_number;
    const auto n = read_int_field(column(line, atom_number.first), atom_number.width);
    if (!n || *n != expected) return std::nullopt;
    double unused[3];
    AtomRow row;
    if (!read_reals(line, report_format::atom_reals, 3, unused) ||
        !read_reals(line, report_format::atom_xyz, 3, row.xyz))
        return std::nullopt;
    set_name(row.name, view(line).substr(atom_name.first - 1, atom_name.width));
    return row;
}

void read_title_pass(LineSource& report, Report& d) {
    static const Phrase title(title_phrase);
    std::string_view line;
    // A line holding a phrase is never blank, so the search alone decides.
    while (report.next_with(title, line)) {
        ++d.NPROF;
        if (d.NPROF == 1) {
            Line title_line;
            pad_line(line, title_line);
            GETNAM(title_line, d.BNAME);
        }
    }
    if (d.NPROF > 1) EXIT(more_than_one_profile);
}

void read_bcp_pass(LineSource& report, Report& d) {
    static const Phrase summary(summary_phrase);
    report.rewind();
    d.NPROF = 0;
    d.BCP[0] = d.BCP[1] = d.BCP[2] = 0.0;
    std::string_view line;
    Line row_line;
    bool more = true;
    while (more && report.next_with(summary, line)) {
        for (int k = 0; k < 3 && more; ++k) more = report.next(line);
        while (more && (more = report.next(line)) && !is_blank(line)) {
            pad_line(line, row_line);
            const std::optional<CpRow> row = read_cp_row(row_line);
            if (!row) continue;
            ++d.NPROF;
            if (row->number == d.NPROF) {
                d.BCP[0] = row->xyz[0];
                d.BCP[1] = row->xyz[1];
                d.BCP[2] = row->xyz[2];
            }
        }
    }
    if (d.NPROF > 1) EXIT(more_than_one_profile);
    if (d.NPROF != 1) EXIT("Cannot find coordinates of bcp in QX_pro.out");
}

void read_counting_pass(LineSource& report, Report& d) {
    report.rewind();
    long long points = 0;
    std::string_view line;
    Line row_line;
    while (report.next(line)) {
        if (is_blank(line)) continue;
        if (contains(line, point_phrase)) ++points;
        if (starts_atom_row(line, d.NATOM + 1)) {
            pad_line(line, row_line);
            if (read_atom_row(row_line, d.NATOM + 1)) ++d.NATOM;
        }
    }
    if (d.NATOM == 0) EXIT("No atoms found");
    QXTEXTIO(" Number of atoms in the model is " + number_text(d.NATOM));
    QXTEXTIO(" Number of given points along bond path is " + number_text(points));
    // More point lines than an int counts cannot be given arrays either.
    if (points > 2147483647LL) EXIT("Cannot allocate memory");
    d.NPOINT = static_cast<int>(points);
    if (d.NPOINT == 0) d.NPOINT = 1;
}

void read_atom_pass(LineSource& report, Report& d) {
    report.rewind();
    const int counted_points = d.NPOINT;
    d.NATOM = 0;
    std::string_view line;
    Line row_line;
    // The counting pass found every atom by the same rule, so the pass is
    // over once the table sized by it is full.
    while (static_cast<std::size_t>(d.NATOM) < d.atom_capacity() && report.next(line)) {
        if (!starts_atom_row(line, d.NATOM + 1)) continue;
        pad_line(line, row_line);
        std::optional<AtomRow> row = read_atom_row(row_line, d.NATOM + 1);
        if (!row) continue;
        ++d.NATOM;
        d.atxyz(1, d.NATOM) = row->xyz[0];
        d.atxyz(2, d.NATOM) = row->xyz[1];
        d.atxyz(3, d.NATOM) = row->xyz[2];
        fix_name_case(row->name);
        d.atname(d.NATOM) = row->name;
    }
    if (counted_points <= 1) EXIT("No profiles found in QX_PRO.OUT- is verbose level > 1 ?");
}

namespace {

// The readings of the slot being filled. A slot read as one point line and one
// Hessian block is all in the arrays and costs nothing here; any other goes to
// Report::readings whole. The arrays hold the slot's first point and Hessian
// until a second reading would overwrite one: they are copied out then (so
// each reading is announced here before the arrays take it).
class SlotReadings {
  public:
    explicit SlotReadings(Report& r) : r_(r) {}

    void point(int slot, const double (&xyz)[3]) {
        if (slot != slot_) {
            close();
            slot_ = slot;
            return;
        }
        copy_out();  // a dropped point gives its slot to this one
        add(Reading::point, xyz);
    }

    void hessian(const double (&upper)[6]) {
        if (copied_) {
            add(Reading::hessian, upper);
        } else if (hessians_ == 0) {
            hessians_ = 1;
        } else {
            copy_out();  // a second Hessian block in one point's block
            add(Reading::hessian, upper);
        }
    }

    // At the next slot and at the end of the pass.
    void close() {
        if (slot_ == 0) return;
        if (!copied_ && !(hessians_ == 1 && slot_ <= r_.NPOINT)) copy_out();
        if (copied_) r_.readings.insert(r_.readings.end(), copies_.begin(), copies_.end());
        copies_.clear();
        copied_ = false;
        slot_ = hessians_ = 0;
    }

  private:
    // The slot's readings so far, from the arrays.
    void copy_out() {
        if (copied_) return;
        copied_ = true;
        const double xyz[3] = {r_.ptxyz(1, slot_), r_.ptxyz(2, slot_), r_.ptxyz(3, slot_)};
        add(Reading::point, xyz);
        if (hessians_ == 1) {
            double upper[6];
            for (int k = 0; k < 6; ++k) upper[k] = r_.pthess(k + 1, slot_);
            add(Reading::hessian, upper);
        }
    }

    template <std::size_t N>
    void add(Reading::Kind kind, const double (&values)[N]) {
        Reading& reading = copies_.emplace_back();
        reading.kind = kind;
        reading.slot = slot_;
        for (std::size_t k = 0; k < N; ++k) reading.values[k] = values[k];
    }

    Report& r_;
    int slot_ = 0;  // 0: none yet
    int hessians_ = 0;
    bool copied_ = false;
    std::vector<Reading> copies_;
};

// The pass proper; returns at the end of the file, wherever it comes.
void read_points(LineSource& report, Report& d, SlotReadings& slot) {
    static const Phrase point(point_phrase);
    auto drop_point = [&d] {
        --d.NPOINT;
        ++d.NERR;
    };

    std::string_view line;
    Line row_line;
    double hess[3][3];                       // HESS: the rows of the Hessian being read
    while (report.next_with(point, line)) {  // scanning for a point line
        constexpr std::size_t first = report_format::point_numbers_column - 1;
        const std::string_view numbers =
            line.size() > first ? line.substr(first) : std::string_view();
        double xyz[3];
        if (!read_free_form(numbers, xyz, 3)) {
            ++d.NERR;
            continue;
        }
        // The counting pass sized the arrays; a report that grew since is cut.
        if (static_cast<std::size_t>(d.NPOINT) >= d.point_capacity()) continue;
        ++d.NPOINT;
        const int n = d.NPOINT;
        slot.point(n, xyz);
        d.ptxyz(1, n) = xyz[0];
        d.ptxyz(2, n) = xyz[1];
        d.ptxyz(3, n) = xyz[2];

        // The block of point n, up to its "decomposition of the Hessian" line.
        for (;;) {
            if (!report.next(line)) return;
            if (contains(line, block_end_phrase)) break;
            if (contains(line, density_phrase)) {
                double rho = 0.0;
                if (!read_density(line, rho)) {
                    drop_point();
                    break;
                }
                d.rho(n) = rho;
            }
            if (contains(line, hessian_phrase)) {
                pad_line(line, row_line);
                bool readable = read_hessian_row(row_line, hess[0]);
                for (int r = 1; r < 3 && readable; ++r) {
                    if (!report.next(row_line)) return;
                    readable = read_hessian_row(row_line, hess[r]);
                }
                if (!readable) {
                    drop_point();
                    break;
                }
                const double upper[6] = {hess[0][0], hess[0][1], hess[0][2],
                                         hess[1][1], hess[1][2], hess[2][2]};
                slot.hessian(upper);
                for (int k = 0; k < 6; ++k) d.pthess(k + 1, n) = upper[k];
            }
        }
    }
}

}  // namespace

void read_point_pass(LineSource& report, Report& d) {
    report.rewind();
    d.NPOINT = 0;
    d.NERR = 0;
    d.readings.clear();
    SlotReadings slot(d);
    read_points(report, d, slot);
    slot.close();
}

void read_units_pass(LineSource& report, Report& d) {
    static const Phrase units(units_phrase);
    report.rewind();
    std::string_view line;
    if (report.next_with(units, line)) {
        d.UNITLN = UNITLN_PRESENT;
        if (contains(line, angstrom_phrase)) d.AUNITS = AUNITS_ANGSTROM;
    }
}

void send_saved_points_message(const Report& d) {
    QXTEXTIO(" Number of saved points along bond path is " + number_text(d.NPOINT) +
             " (read errors = " + number_text(d.NERR) + ")");
}

}  // namespace bondprofile
