// What a long --all run is doing and how far it has got, for a person at a terminal: one line
// redrawn in place (a carriage return, the text cut to the terminal's width and padded over
// what it replaces), at most ten times a second and once more when a stage is complete: the
// critical-point search with the seeds searched, then the bonds traced k/n with the time
// left. Without a terminal it draws nothing: piped runs and the files stay as they are.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <ostream>
#include <string>

#include "bondpath/topology/progress.hpp"

namespace bondpath {

class TerminalProgress : public Progress {
  public:
    // `terminal`: where to draw, `columns` wide; nullptr or 0 columns: nothing is drawn.
    TerminalProgress(std::ostream* terminal, int columns);
    ~TerminalProgress() override { clear(); }
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    // A stage of `total` steps, named as the line shows it ("critical points", "bonds
    // traced"); with `time_left`, the time the rest will take at the pace so far.
    void begin(const std::string& what, std::size_t total, bool time_left) override;
    // One more step done; from any thread.
    void advance() override;
    // Takes the line off the terminal, before the run's own messages.
    void clear();

  private:
    void draw(std::size_t done, bool force);

    std::ostream* terminal_;
    std::size_t columns_;
    std::mutex mutex_;
    std::string what_;
    std::size_t total_ = 0;
    bool time_left_ = false;
    std::atomic<std::size_t> done_{0};
    std::chrono::steady_clock::time_point started_, drawn_;
    std::size_t shown_ = 0;  // characters on the line now
};

// The time left as the line shows it: "12 s", "3 min".
std::string time_left_text(double seconds);

}  // namespace bondpath
