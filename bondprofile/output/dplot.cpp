// WRDPLOT. Rows are streamed; the limits are gathered while curve 1 is
// written and only the maxima are widened, by the single-precision 1.05.
#include "output/dplot.hpp"

#include <cstdio>
#include <string>

#include "host/host.hpp"
#include "host/out_file.hpp"
#include "model/data.hpp"
#include "output/free_form.hpp"
#include "output/plotter.hpp"

namespace bondprofile {

namespace {

// The ranges start inverted, so the first row compared replaces both ends of each one. The y1 pair
// holds the ellipticity and the y2 pair phi.
struct Limits {
    double xmin = 1.0e10, xmax = -1.0e10;
    double y1min = 1.0e10, y1max = -1.0e10;
    double y2min = 1.0e10, y2max = -1.0e10;
};

// Writes one curve: rows by ascending x, mirrored when REVERSE is on. With
// limits given, they are updated from each row written.
void write_curve(const Data& d, OutFile& file, const double* values, Limits* limits) {
    // With five points, steps 2 to 5 visit j = 2, 3, 4, 5, or 5, 4, 3, 2 when reversed, so
    // position 1 of the order is left out in both directions. Walking backwards while negating the
    // distance keeps x ascending.
    const bool reversed = d.REVERSE == REVERSE_ON;
    for (int step = 2; step <= d.NPOINT; ++step) {
        const int j = reversed ? d.NPOINT + 2 - step : step;
        const int p = d.ptorder(j);
        const float x = reversed ? -d.ptdist(p) : d.ptdist(p);
        // Point numbers in the order array are 1-based while the raw array is 0-based, hence the
        // shift.
        const double value = values[p - 1];
        char line[80];
        char* end = put_free_form(line, x);
        *end++ = ',';
        end = put_free_form(end, value);
        file.write_line(std::string_view(line, static_cast<std::size_t>(end - line)));
        // One pass collects the ranges of both quantities, whichever curve is being written. The x
        // compared is the mirrored one, so distances from -1.5 to 2.0 give limits of -2.0 and 1.5
        // when reversed.
        if (limits != nullptr) {
            const double phi = d.phi(p);
            const double ellip = d.ellip(p);
            if (x < limits->xmin) limits->xmin = x;
            if (x > limits->xmax) limits->xmax = x;
            if (ellip < limits->y1min) limits->y1min = ellip;
            if (ellip > limits->y1max) limits->y1max = ellip;
            if (phi < limits->y2min) limits->y2min = phi;
            if (phi > limits->y2max) limits->y2max = phi;
        }
    }
}

// Each entry becomes one line of the file, and an empty string becomes an empty line that holds
// its place in the layout.
void write_lines(OutFile& file, std::initializer_list<const char*> lines) {
    for (const char* line : lines) file.write_line(line);
}

}  // namespace

std::string scale_line(double x, double y) {
    return fixed_field(x, 12, 2) + "," + fixed_field(y, 12, 2);
}

// The names swap along with the mirrored curve, so the legend still starts with the atom at the
// left end. Trailing blanks of the fixed-width names are cut to keep them tight against the symbol
// between them.
std::string legend_line(const Name& first, const Name& second, Reverse reverse) {
    const Name& a = reverse == REVERSE_ON ? second : first;
    const Name& b = reverse == REVERSE_ON ? first : second;
    std::string line(trim_right(view(a)));
    line += "{\\s";
    // Appended as a single raw byte, not as a multi-byte UTF-8 sequence.
    line += static_cast<char>(0xAE);
    line += "}";
    line += trim_right(view(b));
    return line;
}

void WRDPLOT(const Data& d) {
    // Fetched up front but used only in the last step, when the plotter is started.
    Line command;
    GETDPLOTLOCATIONQ(command, 255);

    OutFile file;
    if (!file.open(GRAPH_FILE_NAME)) EXIT("Cannot open dplot_prof.grf");

    // The count lines equal the rows that follow, never below 0.
    const std::string count = free_form(d.NPOINT > 1 ? d.NPOINT - 1 : 0);
    Limits limits;
    write_lines(file, {"DPLOT v1.6", "data", "2"});
    file.write_line(count);
    // Has to run before the scale lines are written, since it fills the limits they print.
    write_curve(d, file, d.ELLIP.data(), &limits);
    // The single-precision 1.05 widened: 0.5 gives 0.52, not 0.53.
    const double factor = static_cast<double>(1.05f);
    limits.y1max *= factor;
    limits.y2max *= factor;

    write_lines(file, {" 1   0", "", ""});
    file.write_line(count);
    // No limits are passed because the first curve already gathered those of phi, and the maxima
    // are widened by now. The rows use the same steps as curve 1, so the same count line fits.
    write_curve(d, file, d.PHI.data(), nullptr);
    write_lines(file, {" 3   0",
                       "",
                       "",
                       "",
                       "",
                       "Distance from the BCP (Angstroms)",
                       "Bond ellipticity {\\se}",
                       "    1",
                       "0.018,0.035,0",
                       "AxisLineWidth",
                       "19.685",
                       "1000Separators",
                       "0,0,0,0",
                       "MinorGridLines",
                       "0,0",
                       "ColorsEx",
                       "00FF0000,00663399",
                       "GridLineType",
                       "1,1",
                       "GridLinesOnTop",
                       "0",
                       "GridLineWidth",
                       "15.75",
                       "GridLineWidthThin",
                       "7.87",
                       "Grid Type",
                       "02",
                       "LineWidths",
                       "47.2,59,1",
                       "Lname"});
    file.write_line(legend_line(d.BNAME[0], d.BNAME[1], d.REVERSE));
    write_lines(file, {"NoLegendFrame", "Manual Scale"});
    // Two pairs of lines follow, minimum corner before maximum corner: ellipticity first, then
    // phi. Both share one x range, which keeps the two curves aligned.
    file.write_line(scale_line(limits.xmin, limits.y1min));
    file.write_line(scale_line(limits.xmax, limits.y1max));
    file.write_line("Manual Scale");
    file.write_line(scale_line(limits.xmin, limits.y2min));
    file.write_line(scale_line(limits.xmax, limits.y2max));
    write_lines(file, {"wysiwyg", "Margins", "0.3,0.3,0.3,0.3", "Multiple Axes", " 2", " 1 2",
                       "NumberFormats", "0,0"});
    // Each font block: a LOGFONT record, bold Arial; size 24 for font 6.
    for (int k = 1; k <= 8; ++k) {
        file.write_line("Font" + std::to_string(k));
        char size[8];
        std::snprintf(size, sizeof size, "%2d", k == 6 ? 24 : 16);
        std::string record = size;
        record += ",0,0,0,700,0,0,0,0,4,0,2,34,65,114,105,97,108";
        // The five letter codes of the face name plus 27 zeros fill the 32 characters that a
        // LOGFONT reserves for it.
        for (int zero = 0; zero < 27; ++zero) record += ",0";
        file.write_line(record);
    }
    write_lines(file, {"SymbolUnits", "0", "Y2Axis", "Angle {\\sj}{\\dref} (deg)", "Stop"});
    file.close();

    // Started only after the close, so that the plotter finds a complete file.
    start_plotter(command, GRAPH_FILE_NAME);
}

}  // namespace bondprofile
