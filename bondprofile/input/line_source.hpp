// Line input for the report: a file or a text in memory, read line by line.
// A line is its first 255 characters (the rest of a longer line is skipped,
// never taken as the next line); a CR before the LF is part of the line end;
// NUL and other control bytes are ordinary characters. End of input and read
// errors both end a pass; rewind starts the next pass from the first line.
// Lines are handed out as views into the read buffer, copied only when a
// line crosses a chunk boundary, and a pass that looks for one rare phrase
// can search whole chunks instead of line by line.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.hpp"

namespace bondprofile {

using namespace text;

// A key phrase with its search table, made once.
class Phrase {
  public:
    explicit Phrase(std::string_view text);
    std::string_view text() const { return text_; }
    // Position of the first occurrence in [first, last), or last.
    const char* find(const char* first, const char* last) const;

  private:
    std::string_view text_;
    std::boyer_moore_horspool_searcher<std::string_view::const_iterator> searcher_;
};

class LineSource {
  public:
    // Reads the file; the source owns and closes it.
    explicit LineSource(std::FILE* file);
    // Reads the given text.
    explicit LineSource(std::string text);
    LineSource(const LineSource&) = delete;
    LineSource& operator=(const LineSource&) = delete;
    ~LineSource();

    // The next line, at most 255 characters, without its line end; valid
    // until the next call. false at the end of the input or on a read error.
    bool next(std::string_view& line);
    // The same, blank-padded into a fixed line.
    bool next(Line& line);
    // Skips to the next line whose first 255 characters contain phrase and
    // returns it as next() would; false when no further line does.
    bool next_with(const Phrase& phrase, std::string_view& line);

    void rewind();
    void close();

  private:
    bool refill();  // moves the unread rest to the front and reads more
    std::string_view finish_line(const char* start, std::size_t length);
    bool skip_long_line(std::string_view& line);

    std::FILE* file_ = nullptr;
    std::vector<char> buffer_;
    char* data_ = nullptr;
    std::size_t pos_ = 0, end_ = 0;
    bool exhausted_ = false;
    char scratch_[256];
};

// True when phrase stands anywhere in the line, letter case included.
bool contains(std::string_view line, std::string_view phrase);
// Copies a line into a fixed line, blank-padded.
void pad_line(std::string_view text, Line& line);

}  // namespace bondprofile
