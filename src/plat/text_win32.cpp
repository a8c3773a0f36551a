// Text and environment on Windows, through the system's UTF-16 calls.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>

#include "plat/text.h"
#include "plat/win32_text.h"

namespace plat {

// Names the system hands back may hold a surrogate without its pair: the
// shared codec keeps it (as its three-byte form) so the name opens again.
std::wstring toWide(std::string_view s) {
  // Each UTF-16 unit is copied into a wchar_t, which holds UTF-16 on Windows, so a lone surrogate
  // kept as three bytes comes back as the same unit.
  const WideString w = utf16FromWtf8(s);
  return std::wstring(w.begin(), w.end());
}

std::string fromWide(std::wstring_view w) {
  // Reads the wchar_t data as char16_t; both are 16-bit units on Windows.
  return wtf8FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(w.data()), w.size()));
}

std::filesystem::path pathFromUtf8(std::string_view utf8) { return std::filesystem::path(toWide(utf8)); }

std::string pathToUtf8(const std::filesystem::path& path) { return fromWide(path.native()); }

FILE* openFile(const std::string& utf8Path, const char* mode) {
  // The mode is widened too, because _wfopen takes both arguments as wide strings.
  return _wfopen(toWide(utf8Path).c_str(), toWide(mode).c_str());
}

std::string formatMessageText(HMODULE module, DWORD code) {
  wchar_t* buf = nullptr;
  const DWORD source = module ? FORMAT_MESSAGE_FROM_HMODULE : FORMAT_MESSAGE_FROM_SYSTEM;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
  // through the cast pointer, so it must be freed with LocalFree. A null module reads the system's
  // messages, otherwise that module's message table.
  DWORD n = FormatMessageW(source | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, module, code, 0,
                           reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::string text;
  if (buf && n > 0) text = fromWide(std::wstring_view(buf, n));
  if (buf) LocalFree(buf);
  return trimSystemMessage(text);
}

std::string errorTextFor(unsigned long code) {
  std::string text = formatMessageText(nullptr, DWORD(code));
  return text.empty() ? "error " + std::to_string(unsigned(code)) : text;
}

std::string lastErrorText() {
  DWORD code = GetLastError();  // first, before anything can overwrite it
  return errorTextFor(code);
}

std::wstring moduleFileName() {
  std::wstring buf(260, L'\0');
  for (;;) {
    // A result equal to the buffer size means the name was cut off, so the buffer doubles (260,
    // 520, 1040, ...) until the name fits with room left.
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), DWORD(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) {
      buf.resize(n);
      return buf;
    }
    buf.resize(buf.size() * 2);
  }
}

std::string exeDir() {
  std::wstring name = moduleFileName();
  if (name.empty()) return ".";
  return pathToUtf8(std::filesystem::path(name).parent_path());
}

void saveCommandLine(int, char**) {}

std::vector<std::string> commandLineArgs() {
  std::vector<std::string> out;
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) return out;
  // Starting at 1 drops the program name.
  for (int i = 1; i < argc; i++) out.push_back(fromWide(argv[i]));
  LocalFree(argv);
  return out;
}

std::string getEnv(const char* name) {
  const std::wstring wname = toWide(name);
  // The first call returns the size including the terminating null; the second returns the length
  // without it. n >= size therefore means the variable grew between the calls, and it is treated
  // as unset.
  DWORD size = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
  if (size == 0) return {};
  std::wstring buf(size, L'\0');
  DWORD n = GetEnvironmentVariableW(wname.c_str(), buf.data(), size);
  if (n == 0 || n >= size) return {};
  buf.resize(n);
  return fromWide(buf);
}

void setEnv(const char* name, const std::string& value) {
  const std::wstring wname = toWide(name);
  SetEnvironmentVariableW(wname.c_str(), value.empty() ? nullptr : toWide(value).c_str());
}

std::string systemLanguage() {
  LANGID id = GetUserDefaultUILanguage();
  // The low ten bits are the primary language, so every French region answers "fr".
  return (id & 0x3FF) == LANG_FRENCH ? "fr" : "en";
}

void errorBox(const std::string& caption, const std::string& text) {
  // Seen when the launcher is started from a console or with its output redirected.
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
  // MessageBoxW blocks this thread until the box is closed.
  MessageBoxW(nullptr, toWide(text).c_str(), toWide(caption).c_str(), MB_ICONERROR);
}

}  // namespace plat
