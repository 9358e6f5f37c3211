// The report reader: six passes over qx_pro.out, each from its first line,
// each looking for one kind of line (title, critical-point summary, counts,
// atom table, points, units) and ignoring every other line. Lines are found
// by key phrases anywhere in the line; numbers are read from fixed columns
// or in free form. Fatal conditions end the run through EXIT.
#pragma once

#include <optional>

#include "input/line_source.hpp"
#include "text/text.hpp"

struct Data;

// Fills names[0] and names[1] from a profile title line.
void GETNAM(const Line& title, Name names[2]);

// What the point pass keeps while it reads: its read errors and the Hessian
// rows of the point being read. Its result goes on to the saved-points
// message.
struct PointPass {
    int NERR = 0;
    double HESS[3][3] = {};  // HESS[r-1][c-1]: row r of the report's Hessian block
};

// Where the point pass hands each point on as it reads it: the coordinates
// PTXYZ(n) once read, and each Hessian block of point n once all three rows
// read. The reader derives nothing; the caller (the driver) gives the steps
// that do. They run during the pass, not after it, because a point dropped
// later in its block has already counted as a starting point and left its
// decomposition in the slot that the next point reuses.
struct PointSteps {
    virtual void point_read(Data& d, int n) = 0;
    virtual void hessian_read(Data& d, const double (&HESS)[3][3], int n) = 0;

  protected:
    ~PointSteps() = default;
};

void read_title_pass(LineSource& report, Data& d);     // pass 1: NPROF, BNAME
void read_bcp_pass(LineSource& report, Data& d);       // pass 2: BCP
void read_counting_pass(LineSource& report, Data& d);  // pass 3: NATOM, NPOINT; messages 1, 2
void read_atom_pass(LineSource& report, Data& d);      // pass 4: ATNAME, ATXYZ
// pass 5: PTXYZ and RHO, each point handed on to steps
PointPass read_point_pass(LineSource& report, Data& d, PointSteps& steps);
void read_units_pass(LineSource& report, Data& d);  // pass 6: UNITLN, AUNITS

// Message 3, after the report is closed: the saved points and the point
// pass's read errors.
void send_saved_points_message(const Data& d, const PointPass& points);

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
