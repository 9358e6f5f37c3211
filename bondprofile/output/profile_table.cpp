// profile.csv, streamed line by line through a checked OutFile.
#include "output/profile_table.hpp"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "host/out_file.hpp"
#include "model/data.hpp"
#include "output/free_form.hpp"
#include "platform/platform.hpp"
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
    int undefined = 0;
    float from = 0.0f, to = 0.0f;
    for (int j = 2; j <= d.NPOINT; ++j) {
        const int p = d.ptorder(j);
        char* end = put_free_form(line, d.ptdist(p));
        for (const double value : {d.ptxyz(1, p), d.ptxyz(2, p), d.ptxyz(3, p), d.rho(p), d.lapl(p),
                                   d.eigval(1, p), d.eigval(2, p), d.eigval(3, p)}) {
            *end++ = ',';
            end = put_free_form(end, value);
        }
        *end++ = ',';
        // Where lambda2 >= 0 the density curves up across the path in every direction but one
        // at most: lambda1/lambda2 - 1 is no ellipticity (it runs to -129 along Fe-C of
        // ferrocene), and the field is left empty, as the twist is where it is undefined.
        if (d.eigval(2, p) < 0.0) {
            end = put_free_form(end, d.ellip(p));
        } else {
            if (undefined++ == 0) from = d.ptdist(p);
            to = d.ptdist(p);
        }
        *end++ = ',';
        end = put_free_form(end, d.phi(p));
        *end++ = ',';
        // A twist below 1e-12 degrees is no turn at all, the rounding of an angle between two
        // directions equal to the last bits: 0, not -4.1e-41 or -0.
        if (const double t = twist[static_cast<std::size_t>(p - 1)]; !std::isnan(t))
            end = put_free_form(end, std::abs(t) < smallest_twist ? 0.0 : t);
        file.write_line(std::string_view(line, static_cast<std::size_t>(end - line)));
    }
    file.close();
    if (undefined > 0) {
        char range[2][32];
        *put_free_form(range[0], from) = '\0';
        *put_free_form(range[1], to) = '\0';
        platform::warn(("lambda2 >= 0 at " + std::to_string(undefined) + " of " +
                        std::to_string(d.NPOINT - 1) + " points, between " + range[0] + " and " +
                        range[1] +
                        " Angstrom from the bcp: the ellipticity has no meaning there, and "
                        "profile.csv leaves it empty")
                           .c_str());
    }
}

}  // namespace bondprofile
