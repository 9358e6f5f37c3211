// The report reader: six passes over qx_pro.out, each from its first line,
// each looking for one kind of line (title, critical-point summary, counts,
// atom table, points, units) and ignoring every other line. Lines are found
// by key phrases anywhere in the line; numbers are read from fixed columns
// or in free form. Fatal conditions end the run through EXIT.
#pragma once

#include "driver/data.hpp"
#include "input/line_source.hpp"

// The name case rule: upper case, then the second character lower case.
void fix_name_case(Name& name);

// Fills names[0] and names[1] from a profile title line.
void GETNAM(const Line& title, Name names[2]);

void read_title_pass(LineSource& report);     // pass 1
void read_bcp_pass(LineSource& report);       // pass 2
void read_counting_pass(LineSource& report);  // pass 3, messages 1 and 2
void read_atom_pass(LineSource& report);      // pass 4
void read_point_pass(LineSource& report);     // pass 5
void read_units_pass(LineSource& report);     // pass 6 (the caller closes and sends message 3)

// Message 3, after the report is closed.
void send_saved_points_message();

// The row layouts, for the passes and for tests; the values go to DATA.VALS
// (and the atom name to DATA.ANAME). A critical-point row: true when
// readable, with its number. An atom row: true when readable and numbered
// expected (the only rows any pass takes).
bool read_cp_row(const Line& line, int& number);
bool read_atom_row(const Line& line, int expected);
