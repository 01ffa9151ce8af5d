// Whole runs of a program for the benchmarks: wall time and peak memory of a child process.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_scene.h"

extern char** environ;

namespace talvo_bench {

struct Measure {
  double seconds = 0.0;
  double peakMegabytes = 0.0;
  int exitCode = -1;
};

// Runs a program with its output thrown away; wall time and the child's peak resident size.
inline Measure runProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Measure m;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) return m;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.peakMegabytes = double(usage.ru_maxrss) / 1024.0;
  m.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  posix_spawn_file_actions_destroy(&actions);
  return m;
}

// The fastest of `runs` runs; a failed run ends the benchmark.
inline Measure bestOf(int runs, const std::vector<std::string>& args) {
  Measure best;
  for (int i = 0; i < runs; ++i) {
    const Measure m = runProgram(args);
    if (m.exitCode != 0) fail(("a benchmark run failed: " + args[0] + " ... " + args.back()).c_str());
    if (i == 0 || m.seconds < best.seconds) best = m;
  }
  return best;
}

// talvo importing a scene into a new document, with preferences and documents folders in
// `folder`, and further arguments.
inline std::vector<std::string> importArgs(const std::string& folder, const std::string& scene,
                                           const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args = {TALVO_BINARY_DIR "/talvo", "--prefs", folder + "/prefs", "--documents",
                                   folder + "/documents", "import", scene, "--mode", "new"};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// The options of the whole-run benchmarks: --polygons N (2,000,000) and --runs R (3).
struct RunOptions {
  int64_t polygons = 2000000;
  int runs = 3;
};
inline RunOptions parseRunOptions(int argc, char** argv) {
  RunOptions o;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--polygons") == 0) o.polygons = std::atoll(argv[i + 1]);
    if (std::strcmp(argv[i], "--runs") == 0) o.runs = std::max(1, std::atoi(argv[i + 1]));
  }
  return o;
}

}  // namespace talvo_bench
