// A main for a fuzz target outside libFuzzer: it feeds every file named on the command line, and
// every file of every directory named there, to the target once, in name order, so that the test
// trees run each seed corpus as a test with any compiler.
//
// The inputs run in one child process, which notes in memory shared with the parent which input
// it is at before it starts each one. However the child ends before it has finished the last
// input (a failed check's abort, another signal, a sanitizer's report, exit() or _exit() with any
// status), the parent names that input and the run fails; a child that finishes every input but
// then ends with a status other than 0 (a leak report at exit) fails the run too. One child for
// all inputs keeps the run as fast as a plain loop.
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// Optional in a target, as under libFuzzer; the sanitizer hook exists only in a sanitized build,
// so both are weak and null where nothing defines them.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
// NOLINTNEXTLINE(bugprone-reserved-identifier): the sanitizer runtime's own name for it.
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)());

namespace {

std::string program = "fuzz target";

// Where the child is, as the parent reads it once the child has ended.
enum class Stage : std::uint32_t { Starting, Initializing, Running, Finished };

struct Progress {
  std::atomic<Stage> stage;
  std::atomic<std::uint32_t> input;  // the input being run, while Running
  std::atomic<bool> sanitizer_report;
};

static_assert(std::atomic<Stage>::is_always_lock_free &&
                  std::atomic<std::uint32_t>::is_always_lock_free &&
                  std::atomic<bool>::is_always_lock_free,
              "the progress must be readable across processes");

Progress* progress = nullptr;

void on_sanitizer_death() {
  progress->sanitizer_report.store(true);
}

// The inputs named by one argument: the file itself, or a directory's regular files by name.
bool add_inputs(const std::string& arg, std::vector<std::string>& inputs) {
  std::error_code ec;
  if (!std::filesystem::is_directory(arg, ec)) {
    if (!std::filesystem::is_regular_file(arg, ec)) {
      std::fprintf(stderr, "%s: %s is neither a file nor a directory\n", program.c_str(),
                   arg.c_str());
      return false;
    }
    inputs.push_back(arg);
    return true;
  }
  std::vector<std::string> found;
  for (std::filesystem::directory_iterator it(arg, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec)) {
      found.push_back(it->path().string());
    }
  }
  if (ec) {
    std::fprintf(stderr, "%s: cannot list %s: %s\n", program.c_str(), arg.c_str(),
                 ec.message().c_str());
    return false;
  }
  // An empty corpus would pass without having checked anything.
  if (found.empty()) {
    std::fprintf(stderr, "%s: %s holds no input\n", program.c_str(), arg.c_str());
    return false;
  }
  std::sort(found.begin(), found.end());
  inputs.insert(inputs.end(), found.begin(), found.end());
  return true;
}

bool read_inputs(const std::vector<std::string>& names, std::vector<std::string>& contents) {
  for (const std::string& name : names) {
    std::ifstream in(name, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.good() && !in.eof()) {
      std::fprintf(stderr, "%s: cannot read %s\n", program.c_str(), name.c_str());
      return false;
    }
    contents.push_back(std::move(bytes));
  }
  return true;
}

// The child's whole life: it returns only by finishing every input.
void run_inputs(int argc, char** argv, const std::vector<std::string>& contents) {
  if (__sanitizer_set_death_callback != nullptr) {
    __sanitizer_set_death_callback(on_sanitizer_death);
  }
  if (LLVMFuzzerInitialize != nullptr) {
    progress->stage.store(Stage::Initializing);
    LLVMFuzzerInitialize(&argc, &argv);
  }
  for (std::size_t i = 0; i < contents.size(); ++i) {
    // A buffer of exactly the input's size, as libFuzzer hands over, so that a sanitizer catches a
    // read past its end.
    const std::string& bytes = contents[i];
    const auto data = std::make_unique<std::uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), data.get());
    progress->input.store(static_cast<std::uint32_t>(i));
    progress->stage.store(Stage::Running);
    LLVMFuzzerTestOneInput(data.get(), bytes.size());
  }
  progress->stage.store(Stage::Finished);
}

// "was killed by signal 6 (Aborted)" or "ended with status 1".
std::string ending(int status) {
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    const char* name = strsignal(sig);
    return "was killed by signal " + std::to_string(sig) + " (" + (name ? name : "?") + ")";
  }
  return "ended with status " + std::to_string(WEXITSTATUS(status));
}

// Says what the child's end means; true when it finished every input and ended with status 0.
bool judge(int status, const std::vector<std::string>& names) {
  const Stage stage = progress->stage.load();
  const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (stage == Stage::Finished) {
    if (!clean) {
      std::fprintf(stderr,
                   "%s: every input ran, but the process that ran them then %s (%s above says "
                   "how)\n",
                   program.c_str(), ending(status).c_str(),
                   progress->sanitizer_report.load() ? "the sanitizer report" : "the report");
    }
    return clean;
  }
  std::string step;
  switch (stage) {
    case Stage::Starting:
      step = "the start of the run";
      break;
    case Stage::Initializing:
      step = "LLVMFuzzerInitialize";
      break;
    case Stage::Running:
      step = "input " + names.at(progress->input.load());
      break;
    case Stage::Finished:
      break;
  }
  if (progress->sanitizer_report.load()) {
    std::fprintf(stderr, "%s: %s failed (the sanitizer report above says how)\n", program.c_str(),
                 step.c_str());
  } else if (WIFSIGNALED(status)) {
    std::fprintf(stderr, "%s: %s failed: the process %s (the report above says how)\n",
                 program.c_str(), step.c_str(), ending(status).c_str());
  } else {
    std::fprintf(stderr, "%s: %s ended the process (it %s) before its checks were done\n",
                 program.c_str(), step.c_str(), ending(status).c_str());
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  program = std::filesystem::path(argv[0]).filename().string();
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE_OR_DIRECTORY...\n", program.c_str());
    return 2;
  }
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    if (!add_inputs(argv[i], names)) {
      return 1;
    }
  }
  std::vector<std::string> contents;
  if (!read_inputs(names, contents)) {
    return 1;
  }

  void* shared =
      mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) {
    std::fprintf(stderr, "%s: cannot map memory to share: %s\n", program.c_str(),
                 std::strerror(errno));
    return 1;
  }
  progress = new (shared) Progress{};
  progress->stage.store(Stage::Starting);

  // Whatever is buffered now would otherwise be written twice, once by each process.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    std::fprintf(stderr, "%s: cannot start the child that runs the inputs: %s\n", program.c_str(),
                 std::strerror(errno));
    return 1;
  }
  if (child == 0) {
    run_inputs(argc, argv, contents);
    return 0;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      std::fprintf(stderr, "%s: cannot wait for the child that runs the inputs: %s\n",
                   program.c_str(), std::strerror(errno));
      return 1;
    }
  }
  if (!judge(status, names)) {
    return 1;
  }
  std::printf("%s: %zu input%s, no failure\n", program.c_str(), names.size(),
              names.size() == 1 ? "" : "s");
  return 0;
}
