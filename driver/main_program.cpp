// MAIN. The report is read six times from its first line and never held in
// memory; the arrays are created once, between the counting and atom passes.
#include "driver/main_program.hpp"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "driver/data.hpp"
#include "host/host.hpp"
#include "input/line_source.hpp"
#include "input/reader.hpp"
#include "output/coords.hpp"
#include "output/data_files.hpp"
#include "output/dplot.hpp"
#include "profile/angles.hpp"
#include "profile/assembly.hpp"
#include "refvec/meanpl.hpp"

void reset_run() {
    DATA.reset();
    reset_host();
}

void MAIN() {
    Data& d = DATA;
    d.NPOINT = 0;
    d.NATOM = 0;
    d.NPROF = 0;
    d.UNITLN = 0;
    d.AUNITS = 1;

    // A folder of that name opens on some systems but can never be read.
    std::error_code ignored;
    std::FILE* file = std::filesystem::is_directory("qx_pro.out", ignored)
                          ? nullptr
                          : std::fopen("qx_pro.out", "rb");
    if (file == nullptr) EXIT("Cannot open QX_PRO.OUT");
    {
        LineSource report(file);
        read_title_pass(report);
        read_bcp_pass(report);
        read_counting_pass(report);
        if (!d.allocate(static_cast<std::size_t>(d.NPOINT), static_cast<std::size_t>(d.NATOM)))
            EXIT("Cannot allocate memory");
        read_atom_pass(report);
        read_point_pass(report);
        read_units_pass(report);
        report.close();
    }
    send_saved_points_message();

    normalise_units();
    if (d.UNITLN == 1) WRCOORDS();
    preset_reference_vector();
    send_profile_summary();

    MEANPL(d.REFVEC, d.REVERSE);
    compute_angle_profile();
    order_points();

    write_data_files();
    WRDPLOT();
    STOP_();
}
