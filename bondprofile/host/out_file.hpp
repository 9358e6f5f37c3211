// Output files with checked writes, each written whole or not at all
// (files::AtomicFile: NAME.part, renamed over NAME by close). Every write, the
// flush, the close and the rename are checked; a failure ends the run through
// the input/output error report. A file still open when a run ends early is
// given up by the destructor: its .part goes, and a NAME from an earlier run
// stays as it was. Files are written in binary mode: the line end is the
// platform's, written explicitly, so the bytes are the same on every system
// that shares one.
#pragma once

#include <string>
#include <string_view>

#include "files/atomic_file.hpp"

namespace bondprofile {

class OutFile {
  public:
    OutFile() = default;
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;
    ~OutFile();

    // Starts the file (its .part). false when it cannot be created, or when a
    // folder stands in its place (it could never be replaced); the caller
    // decides what that means.
    bool open(const char* name);
    // Opens the file or ends the run with the input/output error report.
    void open_or_report(const char* name);

    void write(std::string_view text);
    void write_line(std::string_view text);  // text and the platform line end
    // Checked close and rename over the name; reports failure. A file that is
    // not open has nothing to close.
    void close();

  private:
    [[noreturn]] void fail(const char* action, const std::error_code& error);
    void flush_buffer();

    files::AtomicFile file_;
    std::string name_;
    std::error_code error_;
    // Lines are gathered here and written in large blocks: one checked
    // fwrite per block instead of one per line.
    std::string buffer_;
};

}  // namespace bondprofile
