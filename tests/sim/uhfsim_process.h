// SPDX-License-Identifier: Apache-2.0
#pragma once
// The uhfsim program run as a child process, as an operator would start it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace simtest {

class UhfsimProcess {
 public:
  struct Setup {
    std::vector<std::string> args;
    // The environment is exactly this (plus nothing inherited).
    std::vector<std::string> env;
    // Descriptors among 0, 1 and 2 to leave closed in the program.
    std::vector<int> closed;
  };

  // Starts the program; its stdin is /dev/null, its stdout and stderr a pipe
  // the test reads (unless closed).
  explicit UhfsimProcess(const Setup& setup) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    std::vector<std::string> argStore = {UHFSIM_PATH};
    argStore.insert(argStore.end(), setup.args.begin(), setup.args.end());
    std::vector<char*> argv, envp;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore = setup.env;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);

    pid_ = ::fork();
    if (pid_ == 0) {
      // Only async-signal-safe calls from here to exec.
      ::dup2(null, 0);
      ::dup2(out[1], 1);
      ::dup2(out[1], 2);
      for (int fd : setup.closed) ::close(fd);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(null);
    ::close(out[1]);
    out_ = out[0];
  }

  ~UhfsimProcess() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    CloseOutput();
  }

  pid_t pid() const { return pid_; }

  void Signal(int signal) const { ::kill(pid_, signal); }

  // The exit status once the program ended, waiting up to timeout.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!status_) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
      } else if (std::chrono::steady_clock::now() > end) {
        break;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    return status_;
  }

  // Everything printed so far (stdout and stderr), reading through the end
  // of the line holding `until`, or until the output ends or timeout passes.
  std::string ReadOutput(const std::string& until = {},
                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    const auto lineRead = [&] {
      const auto at = output_.find(until);
      return !until.empty() && at != std::string::npos &&
             output_.find('\n', at) != std::string::npos;
    };
    while (out_ >= 0 && !lineRead()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            end - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) break;
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
      char buffer[512];
      const ssize_t n = ::read(out_, buffer, sizeof buffer);
      if (n <= 0) break;
      output_.append(buffer, static_cast<std::size_t>(n));
    }
    return output_;
  }

  // Closes the test's end of the output pipe: the program's next write
  // meets a broken pipe.
  void CloseOutput() {
    if (out_ >= 0) ::close(out_);
    out_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string output_;
  std::optional<int> status_;
};

// Waits until path exists (as a link or file), up to timeout.
inline bool WaitForPath(const std::string& path,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  struct stat st {};
  while (::lstat(path.c_str(), &st) != 0) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace simtest
