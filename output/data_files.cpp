// The data files, streamed line by line through a checked OutFile; nothing
// of a file is held in memory beyond one line.
#include "output/data_files.hpp"

#include <cstring>

#include "driver/data.hpp"
#include "host/out_file.hpp"
#include "output/free_form.hpp"
#include "platform/platform.hpp"

const char* const DATA_FILE_NAMES[7] = {"dplot_el.dat",  "dplot_rho.dat", "dplot_lap.dat",
                                        "dplot_phi.dat", "dplot_l1.dat",  "dplot_l2.dat",
                                        "dplot_l3.dat"};

namespace {
double quantity_value(int quantity, int p) {
    Data& d = DATA;
    switch (quantity) {
        case 0:
            return d.ellip(p);
        case 1:
            return d.rho(p);
        case 2:
            return d.lapl(p);
        case 3:
            return d.phi(p);
        case 4:
            return d.eigval(1, p);
        case 5:
            return d.eigval(2, p);
        default:
            return d.eigval(3, p);
    }
}

void write_data_file(int quantity) {
    Data& d = DATA;
    const char* line_end = platform::line_end();
    const std::size_t line_end_length = std::strlen(line_end);
    OutFile file;
    file.open_or_report(DATA_FILE_NAMES[quantity]);
    // The count equals the number of point lines that follow, never below 0.
    file.write_line(free_form(d.NPOINT > 1 ? d.NPOINT - 1 : 0));
    char line[80];
    for (int j = 2; j <= d.NPOINT; ++j) {
        const int p = d.ptorder(j);
        char* end = put_free_form(line, d.ptdist(p));
        *end++ = ' ';
        end = put_free_form(end, quantity_value(quantity, p));
        std::memcpy(end, line_end, line_end_length);
        file.write(std::string_view(line, static_cast<std::size_t>(end - line) + line_end_length));
    }
    file.close();
}
}  // namespace

void write_data_files() {
    for (int quantity = 0; quantity < 7; ++quantity) write_data_file(quantity);
}
