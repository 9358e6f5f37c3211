// WRCOORDS and its label rule.
#include "output/coords.hpp"

#include "host/out_file.hpp"
#include "model/data.hpp"

namespace bondprofile {

// For example, "M1_C12(A)" loses "M1_" and then "(A)", leaving "C12", which gives "c1"; a lone "H"
// is padded to "h ", so the coordinates start in column 3 on each row.
std::string coords_label(const Name& name) {
    Name work = name;
    const std::size_t underscore = view(work).find('_');
    if (underscore != std::string_view::npos)
        for (std::size_t k = 0; k <= underscore; ++k) work[k] = ' ';
    // Searched after the first cut, so a parenthesis ahead of the underscore is already blank and
    // cannot erase the rest.
    const std::size_t parenthesis = view(work).find('(');
    if (parenthesis != std::string_view::npos)
        for (std::size_t k = parenthesis; k < work.size(); ++k) work[k] = ' ';
    std::string label(trim_left(view(work)).substr(0, 2));
    label.resize(2, ' ');
    make_lower(label);
    return label;
}

void WRCOORDS(const Data& d) {
    OutFile file;
    file.open_or_report(COORDS_FILE_NAME);
    for (int i = 1; i <= d.NATOM; ++i) {
        std::string line = coords_label(d.atname(i));
        for (int c = 1; c <= 3; ++c) line += fixed_field(d.atxyz(c, i), 15, 7);
        file.write_line(line);
    }
    file.close();
}

}  // namespace bondprofile
