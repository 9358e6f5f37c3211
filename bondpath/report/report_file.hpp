// A report written so that it is either complete or untouched, through the one atomic file
// writer of both programs (files::AtomicFile: NAME.part, renamed over NAME once complete).
// Any failure removes the .part file and throws std::runtime_error ("cannot create
// NAME.part", "cannot write NAME" or "cannot replace NAME: why").
#pragma once

#include <filesystem>
#include <functional>

#include "bondpath/report/report_writer.hpp"

namespace bondpath {

// Writes `path` through `fill`, which hands its text to the sink it is given.
void write_atomically(const std::filesystem::path& path,
                      const std::function<void(const ReportSink&)>& fill);

}  // namespace bondpath
