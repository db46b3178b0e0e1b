#include "tests/cli/run_ostrixctl.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace ostrix::test {

namespace {

// A temporary file, removed when the object goes.
struct TempFile {
  std::string path;
  int fd = -1;
  TempFile() {
    char name[] = "/tmp/ostrixctl-test-XXXXXX";
    fd = mkstemp(name);
    path = name;
  }
  ~TempFile() {
    if (fd >= 0) close(fd);
    unlink(path.c_str());
  }
  std::string Read() const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

}  // namespace

nlohmann::ordered_json Outcome::Json() const {
  return nlohmann::ordered_json::parse(out, nullptr, false);
}

Outcome RunOstrixctl(const std::vector<std::string>& arguments, const std::string& input,
                     int limitSeconds) {
  Outcome outcome;
  TempFile in, out, err;
  if (in.fd < 0 || out.fd < 0 || err.fd < 0) return outcome;
  if (write(in.fd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    return outcome;
  }
  lseek(in.fd, 0, SEEK_SET);

  std::vector<char*> argv;
  std::string program = OSTRIXCTL_PATH;
  argv.push_back(program.data());
  std::vector<std::string> copies = arguments;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) return outcome;
  if (pid == 0) {
    dup2(in.fd, STDIN_FILENO);
    dup2(out.fd, STDOUT_FILENO);
    dup2(err.fd, STDERR_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);  // our own child, by its PID
      waitpid(pid, &status, 0);
      outcome.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  outcome.out = out.Read();
  outcome.err = err.Read();
  if (!outcome.timedOut && WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
  return outcome;
}

std::string Describe(const Outcome& o) {
  return "exit " + std::to_string(o.exitCode) + (o.timedOut ? " (killed: took too long)" : "") +
         "\n--- stdout\n" + o.out + "--- stderr\n" + o.err;
}

}  // namespace ostrix::test
