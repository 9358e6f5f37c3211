// The report text, line by line. Fixed-column lines (atom rows, the critical-point row, the
// Hessian rows) are composed field by field with the widths noted beside them; every other
// line is worded so that it cannot be taken for one of them: no line but an atom row starts
// with a number in columns 1-6, and the key phrases of the report appear only where they
// belong. Text is gathered in a buffer of about a megabyte and handed to the sink in chunks.
#include "bondpath/report/report_writer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

#include "bondpath/report/fixed_format.hpp"
#include "bondpath/topology/path.hpp"
#include "text/report_format.hpp"

namespace bondpath {

namespace {

namespace rf = text::report_format;

// The phrases a reader looks for, with the writer's own words around them.
std::string phrase_line(std::string_view before, std::string_view phrase, std::string_view after) {
    std::string out(before);
    out += phrase;
    out += after;
    return out;
}

struct Units {
    double length;
    double density;
    double gradient;
    double hessian;
    std::string_view length_name;
    std::string_view density_name;
    std::string_view hessian_name;
};

Units units_for(UnitStyle style) {
    if (style == UnitStyle::angstrom)
        return {angstrom_per_bohr,
                1.0 / bohr3_in_angstrom3,
                1.0 / (bohr3_in_angstrom3 * angstrom_per_bohr),
                1.0 / bohr5_in_angstrom5,
                "Angstrom",
                "e/Ang**3",
                "e/Ang**5"};
    return {1.0, 1.0, 1.0, 1.0, "bohr", "e/bohr**3", "e/bohr**5"};
}

// Decimals of the point coordinates: at least 6, and enough that neighbouring points of a
// fine path stay distinct in print.
int coordinate_decimals(double printed_spacing) {
    const int d = static_cast<int>(std::ceil(-std::log10(printed_spacing))) + 4;
    return std::clamp(d, 6, 12);
}

class ReportWriter {
  public:
    ReportWriter(const Molecule& mol, const ReportOptions& options, const ReportText& text,
                 const ReportSink& sink, const ReportPaths& paths,
                 const ReportPointVisitor& each_point)
        : paths_(paths),
          each_point_(each_point),
          mol_(mol),
          options_(options),
          text_(text),
          sink_(sink),
          units_(units_for(options.units)),
          decimals_(coordinate_decimals(options.spacing * units_.length)) {
        buf_.reserve(report_flush_size + 4096);
    }

    ReportSummary write() {
        const Atom& a = mol_.atoms[options_.first_atom];
        const Atom& b = mol_.atoms[options_.second_atom];
        bond_ = a.label + "-" + b.label;
        ReportSummary summary{paths_.bcp, 0, 0};
        bcp_ = &summary.bcp;
        where_ = "the critical point";
        for (int i = 0; i < 3; ++i) {
            static constexpr const char* axis[] = {"x", "y", "z"};
            std::string t;
            fitted(t, bcp_->position[i] * units_.length, rf::cp_xyz[0].width, 6, axis[i]);
            bcp_text_[i] = t.substr(t.find_first_not_of(' '));
        }

        banner();
        job_header();
        atom_table();
        search_log();
        critical_point_summary();
        summary.back_points = profile(false, options_.first_atom);
        summary.forward_points = profile(true, options_.second_atom);
        trailer(summary);
        flush();
        return summary;
    }

  private:
    // The fields whose values come from the density. A value that does not fit its field goes
    // in a form that fits and that the profile reader takes (put_fitted); one that cannot be
    // written at all (not finite, or not even one digit fits) stops the report with the bond,
    // the place and the quantity.
    [[noreturn]] void cannot_write(const char* quantity, const std::exception& e) const {
        throw std::length_error("cannot write the report of " + bond_ + ": " + where_ + ", " +
                                quantity + ": " + e.what());
    }
    void fitted(std::string& out, double value, int width, int decimals, const char* quantity) {
        try {
            put_fitted(out, value, width, decimals);
        } catch (const std::exception& e) {
            cannot_write(quantity, e);
        }
    }
    void fitted(double value, int width, int decimals, const char* quantity) {
        fitted(buf_, value, width, decimals, quantity);
    }
    void sci(double value, int width, int digits, const char* quantity) {
        try {
            put_sci(buf_, value, width, digits);
        } catch (const std::exception& e) {
            cannot_write(quantity, e);
        }
    }

    void end_line() {
        buf_ += options_.crlf ? "\r\n" : "\n";
        if (buf_.size() >= report_flush_size) flush();
    }
    void line(std::string_view text) {
        buf_ += text;
        end_line();
    }
    void flush() {
        if (!buf_.empty()) {
            sink_(buf_);
            buf_.clear();
        }
    }

    void banner() {
        const std::string rule(78, '=');
        line(" " + rule);
        for (const std::string& l : text_.banner) line(neutral_text(l));
        line(" " + rule);
        line("");
    }

    void job_header() {
        for (const std::string& l : text_.header) line(neutral_text(l));
        buf_ += " Atoms      :";
        put_int(buf_, static_cast<long long>(mol_.atoms.size()), 7);
        end_line();
        buf_ += " Path step  :";
        put_fixed(buf_, options_.spacing, 12, 9);
        buf_ += " bohr of arc length (adaptive Runge-Kutta on the unit gradient)";
        end_line();
        switch (options_.units) {
            case UnitStyle::atomic:
                line(phrase_line(" ", rf::units_phrase,
                                 " atomic units (lengths in bohr, density in e/bohr**3)"));
                break;
            case UnitStyle::angstrom:
                line(phrase_line(" ", rf::units_phrase,
                                 phrase_line(" ", rf::angstrom_phrase,
                                             " units (lengths in Angstrom, density in e/Ang**3)")));
                break;
            case UnitStyle::none:
                line(
                    " Lengths in bohr, density in e/bohr**3, derivatives in matching atomic units");
                break;
        }
        line("");
    }

    void atom_table() {
        line(" Nuclear coordinates (" + std::string(units_.length_name) + ")");
        line("   No Label           Z    Mass  Radius                X           Y           Z");
        line(" ---- ---------- ------- ------- ------- ----------- ----------- -----------");
        for (std::size_t i = 0; i < mol_.atoms.size(); ++i) {
            const Atom& atom = mol_.atoms[i];
            where_ = "the atom table, " + atom.label;
            static_assert(rf::atom_name.first == rf::atom_number.width + 2 &&
                          rf::atom_reals[0].first == rf::atom_name.first + rf::atom_name.width &&
                          rf::atom_xyz[0].first == rf::atom_reals[2].first + 8 + 3);
            put_int(buf_, static_cast<long long>(i + 1), rf::atom_number.width);  // columns 1-6
            buf_ += ' ';                                                          // column 7
            put_text(buf_, atom.label, rf::atom_name.width);                      // columns 8-17
            put_fixed(buf_, atom.atomic_number, rf::atom_reals[0].width, 4);      // columns 18-25
            put_fixed(buf_, atom.mass, rf::atom_reals[1].width, 4);               // columns 26-33
            put_fixed(buf_, atom.radius * units_.length, rf::atom_reals[2].width,
                      4);                // columns 34-41
            buf_ += "   ";               // columns 42-44
            for (int c = 0; c < 3; ++c)  // columns 45-56, 57-68, 69-80
                fitted(atom.position[c] * units_.length, rf::atom_xyz[c].width, 6, "a coordinate");
            end_line();
        }
        line("");
    }

    void search_log() {
        const Atom& a = mol_.atoms[options_.first_atom];
        const Atom& b = mol_.atoms[options_.second_atom];
        line(" Critical point search between " + a.label + " and " + b.label +
             ", Newton-Raphson from the midpoint");
        buf_ += "   converged after " + std::to_string(bcp_->iterations) + " steps, |grad rho| =";
        sci(norm(bcp_->property.gradient) * units_.gradient, 12, 3, "the gradient");
        buf_ += ' ';
        end_line();
        buf_ += "   distance to " + a.label + " =";
        fitted(distance(bcp_->position, a.position) * units_.length, 10, 6, "the distance");
        buf_ += ", to " + b.label + " =";
        fitted(distance(bcp_->position, b.position) * units_.length, 10, 6, "the distance");
        end_line();
        line("");
        line(phrase_line(" ", rf::title_phrase, " " + bond_ + ":"));
        line("");
    }

    void critical_point_summary() {
        line(phrase_line(" ", rf::summary_phrase, ""));
        line("   CP  Type          Bond                         X          Y          Z");
        line("       (rank,sign.)");
        line(" ----- ------------- ----------------- ---------- ---------- ----------");
        put_int(buf_, 1, rf::cp_number.width);  // columns 1-6
        // Columns 7-40. The letters in columns 16-18 keep this row from reading as an atom row.
        put_text(buf_, " (3,-1)  bcp  " + bond_, rf::cp_xyz[0].first - 1 - rf::cp_number.width);
        for (const std::string& t : bcp_text_) {  // columns 41-51, 52-62, 63-73
            constexpr std::size_t width = rf::cp_xyz[0].width;
            if (t.size() > width)
                throw std::length_error("critical point coordinate too long: " + t);
            buf_.append(width - t.size(), ' ');
            buf_ += t;
        }
        end_line();
        line("");
        buf_ += "   rho(bcp) =";
        sci(bcp_->property.rho * units_.density, 18, 10, "the density");
        buf_ += ' ';
        buf_ += units_.density_name;
        buf_ += ", ellipticity =";
        fitted(ellipticity(bcp_->eigen.values), 10, 6, "the ellipticity");
        end_line();
        line("");
    }

    void point_line(const Vec3& x, bool at_bcp) {
        const int width = decimals_ + 6;
        buf_ += rf::point_phrase;  // the coordinates are read from column 14 on
        buf_ += ' ';
        static_assert(rf::point_phrase.size() + 2 == rf::point_numbers_column);
        for (int i = 0; i < 3; ++i) {
            if (at_bcp) {
                // The very text of the summary row, so both read back to the same numbers.
                buf_.append(static_cast<std::size_t>(width) - bcp_text_[i].size(), ' ');
                buf_ += bcp_text_[i];
            } else {
                static constexpr const char* axis[] = {"x", "y", "z"};
                fitted(x[i] * units_.length, width, decimals_, axis[i]);
            }
        }
        end_line();
    }

    void point_block(const PathPoint& point) {
        const Vec3& x = point.position;
        const double arc = point.arc;
        const bool at_bcp = arc == 0.0;
        const DensityPoint& p = point.property;
        point_line(x, at_bcp);
        if (!options_.lean) {
            buf_ += " Arc length from bcp :";
            fitted(arc * units_.length, decimals_ + 6, decimals_, "the arc length");
            end_line();
            buf_ += " Gradient of Rho     :";
            for (double g : p.gradient) sci(g * units_.gradient, 18, 10, "the gradient");
            end_line();
        }
        buf_ += phrase_line(" ", rf::density_phrase, " Rho        :");
        sci(p.rho * units_.density, 18, 10, "the density");
        end_line();
        for (int r = 0; r < 3; ++r) {
            put_text(buf_, r == 0 ? phrase_line(" ", rf::hessian_phrase, " of Rho") : "",
                     rf::hessian_row[0].first - 1);  // columns 1-18
            for (int c = 0; c < 3; ++c)              // columns 19-36, 37-54, 55-72
                sci(p.hessian[r][c] * units_.hessian, rf::hessian_row[c].width, 10, "the Hessian");
            end_line();
        }
        line(phrase_line(" Eigenvalue ", rf::block_end_phrase, ":"));
        if (options_.lean) return;
        const SymmetricEigen e = at_bcp ? bcp_->eigen : symmetric_eigen(p.hessian);
        buf_ += "   Eigenvalues       :";
        for (double v : e.values) sci(v * units_.hessian, 18, 10, "the Hessian eigenvalues");
        end_line();
        for (int i = 0; i < 3; ++i) {
            buf_ += "   Eigenvector ";
            buf_ += static_cast<char>('1' + i);
            buf_ += "     :";
            for (double c : e.vectors[i]) fitted(c, 18, 10, "the Hessian eigenvectors");
            end_line();
        }
        buf_ += "   Laplacian         :";
        sci((e.values[0] + e.values[1] + e.values[2]) * units_.hessian, 18, 10, "the Laplacian");
        buf_ += "   Ellipticity :";
        // Where lambda2 comes near zero the ratio runs to thousands (Fe-C of ferrocene at
        // --step 0.02: -103240.72); it is chatter, not read back, but must not stop the report.
        fitted(ellipticity(e.values), 12, 6, "the ellipticity");
        end_line();
        line("");
    }

    std::size_t profile(bool forward, std::size_t target) {
        const Atom& atom = mol_.atoms[target];
        std::string title = forward ? " Forward profile" : " Back profile";
        title += ": from the bcp toward ";
        title += atom.label;
        line(title);
        line("");
        Vec3 last{};
        double last_arc = 0.0;
        std::size_t k = 0;
        const auto visit = [&](const PathPoint& point) {
            where_ = std::string(forward ? "forward" : "back") + " profile, point " +
                     std::to_string(++k) + " (arc length " + fixed_text(point.arc, 6) +
                     " bohr from the bcp)";
            point_block(point);
            if (each_point_) each_point_(*bcp_, point, forward);
            last = point.position;
            last_arc = point.arc;
        };
        const std::size_t n = (forward ? paths_.forward : paths_.back)(visit);
        where_ = std::string("the end of the ") + (forward ? "forward" : "back") + " profile";
        buf_ += forward ? "   end of forward profile:" : "   end of back profile:";
        put_int(buf_, static_cast<long long>(n), 9);
        buf_ += " points, arc length";
        fitted(last_arc * units_.length, 10, 6, "the arc length");
        buf_ += ", last point";
        fitted(distance(last, atom.position) * units_.length, 10, 6, "the distance");
        buf_ += " from " + atom.label;
        end_line();
        line("");
        return n;
    }

    void trailer(const ReportSummary& s) {
        buf_ += " Points written    :";
        put_int(buf_, static_cast<long long>(s.back_points + s.forward_points), 10);
        end_line();
        line(" Normal termination of " + text_.program);
    }

    const ReportPaths& paths_;
    const ReportPointVisitor& each_point_;

    const Molecule& mol_;
    const ReportOptions& options_;
    const ReportText& text_;
    const ReportSink& sink_;
    const Units units_;
    const int decimals_;
    std::string bond_;
    std::string where_;  // the part being written, named when a value cannot be written
    const CriticalPoint* bcp_ = nullptr;
    std::array<std::string, 3> bcp_text_;
    std::string buf_;
};

}  // namespace

std::string neutral_text(std::string_view line) {
    std::string out(line);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    for (std::string_view phrase : rf::key_phrases) {
        // Breaking the phrase after its first character is enough: the reader matches whole
        // phrases, letter for letter.
        for (std::size_t at = out.find(phrase); at != std::string::npos;
             at = out.find(phrase, at + 1))
            out.insert(at + 1, 1, '_');
    }
    return out;
}

ReportSummary write_report(const Molecule& mol, const ReportOptions& options,
                           const ReportText& text, const ReportSink& sink, const ReportPaths& paths,
                           const ReportPointVisitor& each_point) {
    check_bond_request(mol, options.first_atom, options.second_atom, options.spacing);
    return ReportWriter(mol, options, text, sink, paths, each_point).write();
}

ReportSummary write_report(const Molecule& mol, const ReportOptions& options,
                           const ReportText& text, const ReportSink& sink, const TracedPaths& paths,
                           const ReportPointVisitor& each_point) {
    const auto held = [](const std::vector<PathPoint>& points) {
        return [&points](const PathVisitor& visit) {
            for (const PathPoint& point : points) visit(point);
            return points.size();
        };
    };
    return write_report(mol, options, text, sink,
                        ReportPaths{paths.bcp, held(paths.back), held(paths.forward)}, each_point);
}

}  // namespace bondpath
