// Text, environment and clock on POSIX. UTF-8 and UTF-16 are converted by the
// portable codec both systems share.
#include <SDL3/SDL.h>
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

void errorBox(const std::string& caption, const std::string& text) {
  if (!SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), nullptr))
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

}  // namespace plat
