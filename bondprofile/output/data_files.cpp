// The data files, streamed line by line through a checked OutFile; nothing
// of a file is held in memory beyond one line.
#include "output/data_files.hpp"

#include <cstring>

#include "host/out_file.hpp"
#include "output/free_form.hpp"
#include "platform/platform.hpp"

namespace bondprofile {

namespace {
void write_data_file(const Data& d, const DataFile& quantity) {
    const char* line_end = platform::line_end();
    const std::size_t line_end_length = std::strlen(line_end);
    OutFile file;
    file.open_or_report(quantity.name);
    // The count equals the number of point lines that follow, never below 0.
    file.write_line(free_form(d.NPOINT > 1 ? d.NPOINT - 1 : 0));
    char line[80];
    for (int j = 2; j <= d.NPOINT; ++j) {
        const int p = d.ptorder(j);
        char* end = put_free_form(line, d.ptdist(p));
        *end++ = ' ';
        end = put_free_form(end, quantity.value(d, p));
        std::memcpy(end, line_end, line_end_length);
        file.write(std::string_view(line, static_cast<std::size_t>(end - line) + line_end_length));
    }
    file.close();
}
}  // namespace

void write_data_files(const Data& d) {
    for (const DataFile& file : DATA_FILES) write_data_file(d, file);
}

}  // namespace bondprofile
