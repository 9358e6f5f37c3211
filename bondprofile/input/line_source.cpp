// LineSource: a buffer of whole lines refilled from the file; memchr finds
// the line ends and a Boyer-Moore-Horspool search finds rare phrases across
// many lines at once. The report is never held in memory, only one buffer.
#include "input/line_source.hpp"

#include <algorithm>
#include <cstring>

namespace bondprofile {

namespace {
constexpr std::size_t buffer_size = 1 << 20;
constexpr std::size_t line_limit = 255;
}  // namespace

Phrase::Phrase(std::string_view text) : text_(text), searcher_(text_.begin(), text_.end()) {}

const char* Phrase::find(const char* first, const char* last) const {
    const std::string_view hay(first, static_cast<std::size_t>(last - first));
    const auto found = searcher_(hay.begin(), hay.end()).first;
    return first + (found - hay.begin());
}

LineSource::LineSource(std::FILE* file) : file_(file), buffer_(buffer_size) {
    data_ = buffer_.data();
}

LineSource::LineSource(std::string text) : buffer_(text.begin(), text.end()) {
    data_ = buffer_.data();
    end_ = buffer_.size();
    exhausted_ = true;
}

LineSource::~LineSource() { close(); }

void LineSource::close() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
        pos_ = end_ = 0;
    }
    exhausted_ = true;
}

void LineSource::rewind() {
    if (file_ != nullptr) {
        std::clearerr(file_);
        exhausted_ = std::fseek(file_, 0, SEEK_SET) != 0;
        pos_ = end_ = 0;
    } else {
        pos_ = 0;  // text in memory: the whole text is the buffer
    }
}

bool LineSource::refill() {
    if (exhausted_ || file_ == nullptr) return false;
    if (pos_ > 0) {
        std::memmove(data_, data_ + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    if (end_ == buffer_.size()) return false;  // one line fills the buffer
    const std::size_t got = std::fread(data_ + end_, 1, buffer_.size() - end_, file_);
    if (got == 0) {
        exhausted_ = true;  // end of file or a read error: both end the pass
        return false;
    }
    end_ += got;
    return true;
}

std::string_view LineSource::finish_line(const char* start, std::size_t length) {
    if (length > 0 && length <= line_limit + 1 && start[length - 1] == '\r') --length;
    return std::string_view(start, std::min(length, line_limit));
}

// A line longer than the whole buffer: keep its first characters, drop the
// rest up to its end.
bool LineSource::skip_long_line(std::string_view& line) {
    std::memcpy(scratch_, data_ + pos_, sizeof scratch_);
    pos_ = end_;
    for (;;) {
        if (!refill()) break;
        const char* nl = static_cast<const char*>(std::memchr(data_, '\n', end_));
        if (nl != nullptr) {
            pos_ = static_cast<std::size_t>(nl - data_) + 1;
            break;
        }
        pos_ = end_;
    }
    line = std::string_view(scratch_, line_limit);
    return true;
}

bool LineSource::next(std::string_view& line) {
    for (;;) {
        const char* start = data_ + pos_;
        // An empty text has no buffer at all: memchr must not see its null pointer.
        const char* nl =
            pos_ < end_ ? static_cast<const char*>(std::memchr(start, '\n', end_ - pos_)) : nullptr;
        if (nl != nullptr) {
            pos_ = static_cast<std::size_t>(nl - data_) + 1;
            line = finish_line(start, static_cast<std::size_t>(nl - start));
            return true;
        }
        if (!refill()) {
            if (pos_ == 0 && end_ == buffer_.size() && !exhausted_) return skip_long_line(line);
            if (pos_ >= end_) return false;
            // A last line without its line end still counts.
            start = data_ + pos_;
            const std::size_t length = end_ - pos_;
            pos_ = end_;
            line = finish_line(start, length);
            return true;
        }
    }
}

bool LineSource::next(Line& line) {
    std::string_view text;
    if (!next(text)) return false;
    pad_line(text, line);
    return true;
}

bool LineSource::next_with(const Phrase& phrase, std::string_view& line) {
    const std::size_t n = phrase.text().size();
    for (;;) {
        const char* first = data_ + pos_;
        const char* last = data_ + end_;
        const char* match = phrase.find(first, last);
        if (match == last) {
            // No match among the buffered bytes: keep only the unfinished
            // last line, whose beginning may start a match, and read on.
            const char* tail = first;
            for (const char* p = last; p > first; --p) {
                if (p[-1] == '\n') {
                    tail = p;
                    break;
                }
            }
            pos_ = static_cast<std::size_t>(tail - data_);
            if (!refill()) {
                if (pos_ == 0 && end_ == buffer_.size() && !exhausted_) {
                    // A line longer than the buffer, with no match in it.
                    std::string_view skipped;
                    skip_long_line(skipped);
                    continue;
                }
                pos_ = end_;
                return false;
            }
            continue;
        }
        // The line that holds the match.
        const char* line_start = match;
        while (line_start > first && line_start[-1] != '\n') --line_start;
        const char* nl = static_cast<const char*>(
            std::memchr(match + n, '\n', static_cast<std::size_t>(last - (match + n))));
        if (nl == nullptr && !exhausted_) {
            // The line goes on past the buffer: read on from its start.
            pos_ = static_cast<std::size_t>(line_start - data_);
            if (refill()) continue;
            if (pos_ == 0 && end_ == buffer_.size() && !exhausted_) {
                std::string_view cut;
                skip_long_line(cut);
                if (cut.find(phrase.text()) != std::string_view::npos) {
                    line = cut;
                    return true;
                }
            }
            continue;  // searched again; at the end of input the line ends there
        }
        const char* line_end = nl != nullptr ? nl : last;
        pos_ = static_cast<std::size_t>(line_end - data_) + (nl != nullptr ? 1 : 0);
        if (static_cast<std::size_t>(match + n - line_start) <= line_limit) {
            line = finish_line(line_start, static_cast<std::size_t>(line_end - line_start));
            return true;
        }
        // The phrase stands beyond the 255th character: that line is cut
        // before it. Search on from the next line.
    }
}

bool contains(std::string_view line, std::string_view phrase) {
    return line.find(phrase) != std::string_view::npos;
}

void pad_line(std::string_view text, Line& line) {
    std::memcpy(line.data(), text.data(), text.size());
    std::memset(line.data() + text.size(), ' ', line.size() - text.size());
}

}  // namespace bondprofile
