// Line input for the report: a file or a text in memory, read line by line
// into a 255-character line (shorter lines blank-padded, longer ones cut and
// their rest skipped, never taken as the next line). A CR before the LF is
// part of the line end; NUL and other control bytes are ordinary characters.
// End of input and read errors both end a pass; rewind starts it again.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "driver/data.hpp"

class LineSource {
public:
    // Reads the file; the source owns and closes it.
    explicit LineSource(std::FILE* file);
    // Reads the given text.
    explicit LineSource(std::string text);
    LineSource(const LineSource&) = delete;
    LineSource& operator=(const LineSource&) = delete;
    ~LineSource();

    // Next line into line; false at the end of the input or on a read error.
    bool next(Line& line);
    void rewind();
    void close();

private:
    bool refill();

    std::FILE* file_ = nullptr;
    std::string memory_;
    std::vector<char> buffer_;
    const char* data_ = nullptr;  // current chunk
    std::size_t pos_ = 0, end_ = 0;
    bool exhausted_ = false;
};

// True when all 255 characters are blanks (a tab is not a blank).
bool is_blank(const Line& line);
// True when phrase stands anywhere in the line, letter case included.
bool contains(const Line& line, std::string_view phrase);
