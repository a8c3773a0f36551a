// Text, environment and clock on POSIX. UTF-8 and UTF-16 are converted by the
// portable codec both systems share.
#include <SDL3/SDL.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "plat/text.h"

namespace plat {

namespace {
std::mutex argsLock;
std::vector<std::string> savedArgs;

}  // namespace

// POSIX paths are bytes; UTF-8 passes through unchanged.
std::filesystem::path pathFromUtf8(std::string_view utf8) { return std::filesystem::path(std::string(utf8)); }
std::string pathToUtf8(const std::filesystem::path& path) { return path.native(); }

FILE* openFile(const std::string& utf8Path, const char* mode) { return std::fopen(utf8Path.c_str(), mode); }

std::string errorTextFor(unsigned long code) {
  char buf[256];
  const char* msg = nullptr;
#if (_POSIX_C_SOURCE >= 200112L) && !_GNU_SOURCE
  if (strerror_r(int(code), buf, sizeof buf) == 0) msg = buf;
#else
  msg = strerror_r(int(code), buf, sizeof buf);
#endif
  if (!msg || !*msg) return "error " + std::to_string(code);
  return trimSystemMessage(msg);
}

std::string lastErrorText() { return errorTextFor((unsigned long)errno); }

std::string exeDir() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || p.empty()) return ".";
  return p.parent_path().native();
}

void saveCommandLine(int argc, char** argv) {
  std::lock_guard lock(argsLock);
  savedArgs.clear();
  for (int i = 1; i < argc; i++) savedArgs.emplace_back(argv[i]);
}

std::vector<std::string> commandLineArgs() {
  std::lock_guard lock(argsLock);
  return savedArgs;
}

std::string getEnv(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

void setEnv(const char* name, const std::string& value) {
  if (value.empty()) unsetenv(name);
  else setenv(name, value.c_str(), 1);
}

std::string systemLanguage() {
  // The first of these that is set decides, as gettext does.
  for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::string v = getEnv(var);
    if (v.empty()) continue;
    std::string primary = v.substr(0, v.find_first_of("_.@:-"));
    return primary == "fr" ? "fr" : "en";
  }
  return "en";
}

namespace {

// Runs a dialog tool found on PATH and waits for it; true when it showed the
// message (exit code 0). A tool that is missing or cannot reach a display fails.
bool runDialogTool(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

void errorBox(const std::string& caption, const std::string& text) {
  // Standard error first: it is the one place that works without a display.
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), nullptr)) return;
  // Without SDL's box (no display it can use, or no video device at all), a
  // player who started the launcher from a menu would otherwise see nothing.
  const std::vector<std::vector<std::string>> tools = {
      {"zenity", "--error", "--no-markup", "--title=" + caption, "--text=" + text},
      {"kdialog", "--title", caption, "--error", text},
      {"notify-send", "--urgency=critical", "--app-name=" + caption, caption, text},
      {"xmessage", "-center", "-title", caption, "-buttons", "OK", caption + ": " + text},
  };
  for (const auto& tool : tools)
    if (runDialogTool(tool)) return;
}

}  // namespace plat
