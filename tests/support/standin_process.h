/*
 * The constructor starts node with pipes as its standard input and output and blocks until a full
 * line has arrived and parsed, so a constructed object has its ready data. The destructor signals
 * the end through the input pipe, and kills the child if it does not leave in time. The object
 * owns the child and both pipe ends, hence no copies.
 */
#pragma once
// Runs a loopback stand-in (a Node.js script under tests/standins/) as a child
// process: waits for the one JSON line it prints when ready, and ends it by closing
// its standard input.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"

extern char** environ;

namespace plumquill::testing {

class StandInProcess {
 public:
  // `script` is relative to tests/standins/.
  StandInProcess(const std::string& script, const std::vector<std::string>& args) {
    std::vector<std::string> argv_text = {"node", std::string(PQ_SOURCE_DIR) + "/tests/standins/" + script};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers reach into argv_text, which must not change until the spawn is done.
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // A child that kept the write end of its own input pipe would never see end of input.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const int spawned = posix_spawnp(&pid_, "node", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    // With the parent's copy of the write end open, a child that died early would not show as end
    // of file, and the loop below would wait out its deadline.
    close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    if (spawned != 0) throw std::runtime_error("could not start node");

    std::string line;
    // One deadline covers the whole line: if a first piece arrives after 45 s, the next poll waits
    // at most 15 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (line.find('\n') == std::string::npos) {
      pollfd fd{stdout_, POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0)
        throw std::runtime_error("stand-in " + script + " did not report ready");
      char buffer[4096];
      const ssize_t got = read(stdout_, buffer, sizeof buffer);
      if (got <= 0) throw std::runtime_error("stand-in " + script + " exited before it was ready");
      line.append(buffer, static_cast<std::size_t>(got));
    }
    auto ready = parse_json(line.substr(0, line.find('\n')));
    if (!ready) throw std::runtime_error("stand-in " + script + " printed no JSON line: " + line);
    ready_ = std::move(*ready);
  }

  ~StandInProcess() {
    close(stdin_);
    int status = 0;
    // 100 tries of 50 ms give the child about 5 s to exit by itself. Its output pipe stays open
    // meanwhile, so late writes do not hit a closed pipe.
    for (int i = 0; i < 100; ++i) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        close(stdout_);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    close(stdout_);
  }

  StandInProcess(const StandInProcess&) = delete;
  StandInProcess& operator=(const StandInProcess&) = delete;

  // The JSON line the stand-in printed when it was ready, e.g. {"web":41234,...}.
  const Json& ready() const { return ready_; }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  Json ready_;
};

}  // namespace plumquill::testing
