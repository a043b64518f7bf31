// Running the built shapecalc as a script would, from a driver built for
// this machine.
//
// The program run is SHAPECALC_EXE, or the path in the environment variable
// SHAPECALC_TEST_PROGRAM; SHAPECALC_TEST_LAUNCHER, when set, is a command
// (words split at blanks) that runs it, such as an emulator. So one driver
// built for this machine tests a program built for another.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "files.h"

namespace support {

// The program under test and the words that start it.
inline std::string program() {
  const char* p = std::getenv("SHAPECALC_TEST_PROGRAM");
  return p != nullptr && *p != '\0' ? p : SHAPECALC_EXE;
}

inline std::vector<std::string> launcher() {
  std::vector<std::string> words;
  if (const char* l = std::getenv("SHAPECALC_TEST_LAUNCHER")) {
    std::istringstream in(l);
    for (std::string w; in >> w;) words.push_back(w);
  }
  return words;
}

// True when the program is a Windows one (run under Wine): it has no
// signals, and its error texts are Windows' own.
inline bool runs_windows_program() { return program().ends_with(".exe"); }

// True when the program is WebAssembly run by Node: the module itself, or
// the script that an npm install puts on the PATH (a link to the package's
// .mjs). Node ignores SIGPIPE, its error texts are its own, and before any
// script runs it replaces a closed standard descriptor with /dev/null.
inline bool runs_node_program() {
  char* real = realpath(program().c_str(), nullptr);
  const std::string path = real != nullptr ? real : program();
  std::free(real);
  return path.ends_with(".wasm") || path.ends_with(".mjs");
}

// True when the program runs natively, so that what is measured of the
// process (its memory) is the program's own.
inline bool runs_natively() {
  return launcher().empty() && !runs_node_program();
}

// True when the program can be given a terminal: no launcher stands
// between (Node, run as the program itself, passes its terminal on).
inline bool has_terminal() { return launcher().empty(); }

struct result {
  std::string out, err;
  int status = -1;
  long peak_rss_kib = -1;  // with options::measure only
};

struct options {  // every field has a default
  std::vector<std::string> args = {};
  int out_fd = -1;  // < 0: an anonymous file, read back into `out`
  bool close_in = false, close_out = false;
  // Start it through the measuring launcher, for its true peak memory.
  bool measure = false;
  // Start it with SIGPIPE ignored, as some shells and services do.
  bool ignore_sigpipe = false;
};

// Starts the program with the descriptors that `actions` arranges, and
// SIGPIPE at its default action, or ignored. Returns the child, or -1.
inline pid_t spawn(const posix_spawn_file_actions_t& actions,
                   const std::vector<std::string>& args = {},
                   const std::vector<std::string>& before = {},
                   bool ignore_sigpipe = false) {
  std::vector<std::string> words = before;
  const std::vector<std::string> l = launcher();
  words.insert(words.end(), l.begin(), l.end());
  words.push_back(program());
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // An ignored signal stays ignored across exec; one at its default is
  // set so explicitly, whatever the test runner was given.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  void (*before_spawn)(int) = SIG_DFL;
  if (ignore_sigpipe) {
    before_spawn = signal(SIGPIPE, SIG_IGN);
  } else {
    posix_spawnattr_setsigdefault(&attr, &pipe_signal);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  }
  pid_t pid;
  const int failed =
      posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
  if (ignore_sigpipe) signal(SIGPIPE, before_spawn);
  posix_spawnattr_destroy(&attr);
  return failed == 0 ? pid : -1;
}

// The exit status of a child, or 128 + the signal that ended it.
inline int wait_status(pid_t pid) {
  int status;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Starts the program reading `in` and writing `out`; its standard error is
// the test's. Descriptors the test opened close-on-exec stay out of it.
inline pid_t start(int in, int out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  const pid_t pid = spawn(actions);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Reads `fd` until `size` bytes have come, the end, or 20 s of silence (a
// limit that turns a hang into a failure instead of a stuck test).
inline std::string read_up_to(int fd, std::size_t size) {
  std::string seen;
  while (seen.size() < size) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20'000) <= 0) break;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    seen.append(buf, static_cast<std::size_t>(n));
  }
  return seen;
}

// Runs the program with `in_fd` as standard input.
inline result run_with(int in_fd, const options& o = {}) {
  const int out = o.out_fd >= 0 ? o.out_fd : file_with("");
  const int err = file_with("");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_fd, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_adddup2(&actions, err, 2);
  if (o.close_in) posix_spawn_file_actions_addclose(&actions, 0);
  if (o.close_out) posix_spawn_file_actions_addclose(&actions, 1);

  const std::string report = "/tmp/shapecalc-rss-" + std::to_string(getpid());
  std::vector<std::string> before;
  if (o.measure) before = {SHAPECALC_MEASURE_RUN, report};
  result r;
  r.status = wait_status(spawn(actions, o.args, before, o.ignore_sigpipe));
  posix_spawn_file_actions_destroy(&actions);
  if (o.out_fd < 0) {
    r.out = contents(out);
    close(out);
  }
  r.err = contents(err);
  close(err);
  if (o.measure) {
    if (std::FILE* f = std::fopen(report.c_str(), "r")) {
      double seconds;
      int status;
      if (std::fscanf(f, "%lf %ld %d", &seconds, &r.peak_rss_kib, &status) !=
          3) {
        r.peak_rss_kib = -1;
      }
      std::fclose(f);
    }
    std::remove(report.c_str());
  }
  return r;
}

inline result run(const std::string& input,
                  const std::vector<std::string>& args = {}) {
  const int in = file_with(input);
  result r = run_with(in, {.args = args});
  close(in);
  return r;
}

}  // namespace support
