// The seven profile data files, each the signed distance and one quantity
// per line, points by ascending distance, the first point of the order left
// out, a count line first. The plot direction does not touch them.
#pragma once

// Writes the seven files in their fixed order.
void write_data_files();

extern const char* const DATA_FILE_NAMES[7];
