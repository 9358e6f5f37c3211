// The report reader: six passes over qx_pro.out, each from its first line,
// each looking for one kind of line (title, critical-point summary, counts,
// atom table, points, units) and ignoring every other line. Lines are found
// by key phrases anywhere in the line; numbers are read from fixed columns
// or in free form. Fatal conditions end the run through EXIT.
#pragma once

#include <optional>

#include "input/line_source.hpp"
#include "text/text.hpp"

namespace bondprofile {

using namespace text;

struct Report;

// Fills names[0] and names[1] from a profile title line.
void GETNAM(const Line& title, Name names[2]);

// The six passes read what the report says into the Report and derive
// nothing: distances, eigen-decompositions and everything after them come
// from the profile step, which takes the Report.
void read_title_pass(LineSource& report, Report& r);     // pass 1: NPROF, BNAME
void read_bcp_pass(LineSource& report, Report& r);       // pass 2: BCP
void read_counting_pass(LineSource& report, Report& r);  // pass 3: NATOM, NPOINT; messages 1, 2
void read_atom_pass(LineSource& report, Report& r);      // pass 4: ATNAME, ATXYZ
// pass 5: NPOINT again, PTXYZ, RHO, PTHESS, NERR and the readings that a
// dropped point or a repeated Hessian block left only there
void read_point_pass(LineSource& report, Report& r);
void read_units_pass(LineSource& report, Report& r);  // pass 6: UNITLN, AUNITS

// Message 3, after the report is closed: the saved points and the point
// pass's read errors.
void send_saved_points_message(const Report& r);

// The row layouts, for the passes and for tests.
struct CpRow {
    int number = 0;
    double xyz[3] = {0, 0, 0};
};
struct AtomRow {
    Name name{};  // columns 8-17, as written
    double xyz[3] = {0, 0, 0};
};
// A critical-point row, when readable.
std::optional<CpRow> read_cp_row(const Line& line);
// An atom row, when readable and numbered expected (the only rows any pass
// takes).
std::optional<AtomRow> read_atom_row(const Line& line, int expected);

}  // namespace bondprofile
