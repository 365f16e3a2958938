// SPDX-License-Identifier: MIT

#include "run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "temp_dir.h"

namespace {

// The cross-compiling emulator, or empty for a native build.
constexpr const char* kEmulator = VORNIX_EMULATOR;

}  // namespace

RunResult run_vornix_binary(const std::filesystem::path& dir,
                            const std::vector<std::string>& args,
                            RunOptions options) {
  // Output goes to files beside the run, not pipes, so that a child that
  // writes a lot cannot block on a full pipe.
  TempDir capture;
  std::string out_path = capture / "stdout";
  std::string err_path = capture / "stderr";

  std::vector<char*> argv;
  // A cross-built program runs under the emulator, given it as its first
  // argument.
  std::string emulator = kEmulator;
  std::string program = VORNIX_BINARY;
  if (!emulator.empty()) argv.push_back(emulator.data());
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int in = open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        dup2(in, 0) < 0 || chdir(dir.c_str()) != 0)
      _exit(127);
    if (options.file_size_limit > 0) {
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit;
      limit.rlim_cur = limit.rlim_max =
          static_cast<rlim_t>(options.file_size_limit);
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }

  RunResult result;
  int wait_status = 0;
  struct rusage usage = {};
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::seconds(options.timeout_seconds);
  while (pid > 0) {
    pid_t ended = wait4(pid, &wait_status, WNOHANG, &usage);
    if (ended == pid) {
      if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
      result.peak_rss_kib = usage.ru_maxrss;
      break;
    }
    if (ended < 0) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      wait4(pid, &wait_status, 0, &usage);
      result.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  return result;
}
