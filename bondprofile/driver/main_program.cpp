// MAIN. The report is read six times from its first line and never held in
// memory; the arrays are created once, between the counting and atom passes.
#include "driver/main_program.hpp"

#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

#include "host/host.hpp"
#include "input/line_source.hpp"
#include "input/reader.hpp"
#include "model/data.hpp"
#include "output/coords.hpp"
#include "output/data_files.hpp"
#include "output/dplot.hpp"
#include "output/profile_table.hpp"
#include "profile/angles.hpp"
#include "profile/assembly.hpp"
#include "refvec/meanpl.hpp"

namespace bondprofile {

namespace {

// The exit status of a usage error, as the command line's own.
constexpr int usage_error_status = 2;

// The six passes over the report, then what the points give: nothing is written.
void read_and_derive(std::FILE* file, Data& d) {
    {
        LineSource report(file);
        read_title_pass(report, d);
        read_bcp_pass(report, d);
        read_counting_pass(report, d);
        if (!d.allocate(static_cast<std::size_t>(d.NPOINT), static_cast<std::size_t>(d.NATOM)))
            EXIT("Cannot allocate memory");
        read_atom_pass(report, d);
        read_point_pass(report, d);
        read_units_pass(report, d);
    }
    derive_point_profile(d, d);
    send_saved_points_message(d);
    normalise_units(d);
}

}  // namespace

void MAIN(Data& d, const std::optional<platform::ReferenceAnswers>& given) {
    d.NPOINT = 0;
    d.NATOM = 0;
    d.NPROF = 0;
    d.UNITLN = UNITLN_ABSENT;
    d.AUNITS = AUNITS_ATOMIC;

    // A folder of that name opens on some systems but can never be read.
    std::error_code ignored;
    std::FILE* file = std::filesystem::is_directory("qx_pro.out", ignored)
                          ? nullptr
                          : std::fopen("qx_pro.out", "rb");
    if (file == nullptr) EXIT("Cannot open QX_PRO.OUT");
    // The table is written last: a folder without one holds no complete run. Reference atoms
    // from the command line that give no reference are a usage error, which touches no file:
    // they are checked against the report's atoms before the table goes and before the first
    // file is written. A run that stops for any other reason leaves no table, as a run that
    // asks for them does.
    if (!given) {
        withdraw_profile_table();
        read_and_derive(file, d);
        if (d.UNITLN == UNITLN_PRESENT) WRCOORDS(d);
        preset_reference_vector(d);
        send_profile_summary(d);
        MEANPL(d, d.REFVEC, d.REVERSE);
    } else {
        try {
            read_and_derive(file, d);
            preset_reference_vector(d);
            send_profile_summary(d);
            MEANPL(d, d.REFVEC, d.REVERSE, given);
        } catch (const RunFailed& failure) {
            if (failure.status() != usage_error_status) withdraw_profile_table();
            throw;
        } catch (...) {
            withdraw_profile_table();
            throw;
        }
        withdraw_profile_table();
        if (d.UNITLN == UNITLN_PRESENT) WRCOORDS(d);
    }
    compute_angle_profile(d);
    order_points(d);

    write_data_files(d);
    WRDPLOT(d);
    write_profile_table(d);
}

int run_to_end(Data& d, const std::optional<platform::ReferenceAnswers>& given) {
    int status = 0;
    try {
        try {
            MAIN(d, given);
        } catch (const std::bad_alloc&) {
            // Memory that a step could not have: a fatal condition like the others.
            EXIT("Cannot allocate memory");
        }
    } catch (const RunFailed& failure) {
        // Every file of the run is closed by now: their owners are gone.
        QXTEXTIO(failure.line());
        status = failure.status();
    }
    STOP_();
    return status;
}

}  // namespace bondprofile
