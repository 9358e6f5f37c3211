// WRCOORDS and its label rule.
#include "output/coords.hpp"

#include <cstdio>

#include "host/out_file.hpp"

std::string coords_label(const Name& name) {
    Name work = name;
    const std::string_view text = view(work);
    const std::size_t underscore = text.find('_');
    if (underscore != std::string_view::npos)
        for (std::size_t k = 0; k <= underscore; ++k) work[k] = ' ';
    const std::size_t parenthesis = view(work).find('(');
    if (parenthesis != std::string_view::npos)
        for (std::size_t k = parenthesis; k < work.size(); ++k) work[k] = ' ';
    std::string_view adjusted = view(work);
    while (!adjusted.empty() && adjusted.front() == ' ') adjusted.remove_prefix(1);
    std::string label(adjusted.substr(0, 2));
    label.resize(2, ' ');
    for (char& c : label)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return label;
}

std::string coords_field(double value) {
    char field[400];
    const int length = std::snprintf(field, sizeof field, "%15.7f", value);
    if (length < 0 || length > 15) return std::string(15, '*');
    return std::string(field, static_cast<std::size_t>(length));
}

void WRCOORDS() {
    Data& d = DATA;
    OutFile file;
    file.open_or_report("gaussian.coords");
    for (int i = 1; i <= d.NATOM; ++i) {
        std::string line = coords_label(d.atname(i));
        for (int c = 1; c <= 3; ++c) line += coords_field(d.atxyz(c, i));
        file.write_line(line);
    }
    file.close();
}
