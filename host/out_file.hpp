// Output files with checked writes. Every write, the flush and the close are
// checked; a failure ends the run through the input/output error report.
// A file still open when a run ends early is closed by the destructor,
// without a check: the run has already failed then.
// Files are opened in binary mode: the line end is the platform's, written
// explicitly, so the bytes are the same on every system that shares one.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace bondprofile {

class OutFile {
  public:
    OutFile() = default;
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;
    ~OutFile();

    // Creates the file or replaces its content. false when it cannot be
    // opened; the caller decides what that means.
    bool open(const char* name);
    // Opens the file or ends the run with the input/output error report.
    void open_or_report(const char* name);

    void write(std::string_view text);
    void write_line(std::string_view text);  // text and the platform line end
    // Checked close; reports failure. A file that is not open has nothing
    // to close.
    void close();

  private:
    [[noreturn]] void fail(const char* action, int error);
    void flush_buffer();

    std::FILE* file_ = nullptr;
    std::string name_;
    int error_ = 0;
    // Lines are gathered here and written in large blocks: one checked
    // fwrite per block instead of one per line.
    std::string buffer_;
};

}  // namespace bondprofile
