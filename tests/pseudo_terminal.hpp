// A program on a pseudo-terminal 32 columns wide, for the end-to-end tests: what a person
// sees and types. Header-only, like the scratch folder.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

class Terminal {
  public:
    // Starts program in folder with the given arguments.
    Terminal(const char* program, const std::filesystem::path& folder,
             std::vector<std::string> args = {}) {
        winsize size{};
        size.ws_col = 32;
        size.ws_row = 40;
        pid_ = forkpty(&fd_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            if (chdir(folder.c_str()) != 0) _exit(127);
            std::vector<char*> argv{const_cast<char*>("bondprofile")};
            for (std::string& arg : args) argv.push_back(arg.data());
            argv.push_back(nullptr);
            execv(program, argv.data());
            _exit(127);
        }
    }
    ~Terminal() {
        if (fd_ >= 0) close(fd_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    // Reads until the screen holds `text` (true) or 20 s pass or the program ends (false).
    bool read_until(const std::string& text) {
        for (int waited = 0; screen_.find(text) == std::string::npos; ++waited) {
            if (waited > 200) return false;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[4096];
            const ssize_t got = read(fd_, buf, sizeof buf);
            if (got <= 0) return false;
            screen_.append(buf, static_cast<std::size_t>(got));
        }
        return true;
    }
    void type(const std::string& keys) {
        ASSERT_EQ(write(fd_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    int status() {
        read_until("\x01never");  // drain to the end
        int raw = 0;
        waitpid(pid_, &raw, 0);
        pid_ = -1;
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    const std::string& screen() const { return screen_; }

  private:
    int fd_ = -1;
    pid_t pid_ = -1;
    std::string screen_;
};
