// profile.csv, streamed line by line through a checked OutFile.
#include "output/profile_table.hpp"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "host/out_file.hpp"
#include "model/data.hpp"
#include "output/free_form.hpp"
#include "profile/twist.hpp"

namespace bondprofile {

namespace {

constexpr double smallest_twist = 1e-12;  // degrees

}  // namespace

void withdraw_profile_table() {
    std::remove(PROFILE_TABLE_FILE_NAME);
    for (const char* picture : PROFILE_PICTURE_FILE_NAMES) std::remove(picture);
}

void write_profile_table(const Data& d) {
    const std::vector<double> twist = twist_profile(d);
    OutFile file;
    file.open_or_report(PROFILE_TABLE_FILE_NAME);
    file.write_line(PROFILE_TABLE_HEADER);
    // One row: twelve numbers of at most 32 characters and their commas.
    char line[12 * 33];
    for (int j = 2; j <= d.NPOINT; ++j) {
        const int p = d.ptorder(j);
        char* end = put_free_form(line, d.ptdist(p));
        for (const double value :
             {d.ptxyz(1, p), d.ptxyz(2, p), d.ptxyz(3, p), d.rho(p), d.lapl(p), d.eigval(1, p),
              d.eigval(2, p), d.eigval(3, p), d.ellip(p), d.phi(p)}) {
            *end++ = ',';
            end = put_free_form(end, value);
        }
        *end++ = ',';
        // A twist below 1e-12 degrees is no turn at all, the rounding of an angle between two
        // directions equal to the last bits: 0, not -4.1e-41 or -0.
        if (const double t = twist[static_cast<std::size_t>(p - 1)]; !std::isnan(t))
            end = put_free_form(end, std::abs(t) < smallest_twist ? 0.0 : t);
        file.write_line(std::string_view(line, static_cast<std::size_t>(end - line)));
    }
    file.close();
}

}  // namespace bondprofile
