// Output files with checked writes. Every write, the flush and the close are
// checked; a failure ends the run through the input/output error report.
// Open files are listed so that the stop routine can close what is still open.
// Files are opened in binary mode: the line end is the platform's, written
// explicitly, so the bytes are the same on every system that shares one.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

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
    void close();                            // checked close; reports failure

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

// The list of open files: any owner of a FILE* (output files, the report)
// registers the address of its member; closing here sets it to null.
void remember_open_file(std::FILE** owner);
void forget_open_file(std::FILE** owner);

// Closes, without checking, every file still open (the stop routine's
// safeguard; nothing is reported there).
void close_all_open_files();
