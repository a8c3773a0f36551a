// Shell services on Windows: the common file dialog, ShellExecuteW, free disk
// space and the module path.
#include <windows.h>
// The rest need windows.h first.
#include <commdlg.h>
#include <objbase.h>
#include <shellapi.h>

#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "plat/shell.h"
#include "plat/text.h"
#include "plat/win32_text.h"

namespace plat {

bool hasFileChooser() { return true; }  // the common dialog is part of the system

namespace {

// The common dialog runs its own message loop until the player answers, so it
// gets a thread of its own and the launcher's window goes on drawing. The
// owner window, on the launcher's thread, is disabled meanwhile as with any
// modal dialog; the dialog uses COM and wants a single-threaded apartment.
void runFileDialog(std::shared_ptr<FileDialogAnswer> answer, HWND owner, std::wstring filter, std::wstring caption) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  std::vector<wchar_t> file(32768, L'\0');
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = DWORD(file.size());
  ofn.lpstrTitle = caption.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
  if (GetOpenFileNameW(&ofn)) {
    answer->path = fromWide(std::wstring_view(file.data(), wcsnlen(file.data(), file.size())));
  } else if (const DWORD code = CommDlgExtendedError()) {
    // Zero is a cancel; anything else is the dialog failing to open.
    answer->error = "the file dialog did not open: error " + std::to_string(code);
  }
  if (SUCCEEDED(com)) CoUninitialize();
  answer->done = true;
}

}  // namespace

std::shared_ptr<FileDialogAnswer> showFileDialog(void* ownerWindow, const std::string& title,
                                                 const std::string& discImagesLabel, const std::string& allFilesLabel) {
  std::wstring filter = toWide(discImagesLabel + " (*.iso, *.bin, *.cue)");
  filter.push_back(L'\0');
  filter += L"*.iso;*.bin;*.cue";
  filter.push_back(L'\0');
  filter += toWide(allFilesLabel + " (*.*)");
  filter.push_back(L'\0');
  filter += L"*.*";
  filter.push_back(L'\0');
  filter.push_back(L'\0');
  auto answer = std::make_shared<FileDialogAnswer>();
  try {
    std::thread(runFileDialog, answer, static_cast<HWND>(ownerWindow), std::move(filter), toWide(title)).detach();
  } catch (const std::system_error& e) {
    answer->error = std::string("the file dialog did not open: ") + e.what();
    answer->done = true;
  }
  return answer;
}

void shellOpen(const std::string& target) {
  const std::wstring w = toWide(target);
  ShellExecuteW(nullptr, L"open", w.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

uint64_t freeDiskBytes(const std::string& folder) {
  ULARGE_INTEGER available{};
  const std::wstring w = toWide(folder);
  if (folder.empty() || !GetDiskFreeSpaceExW(w.c_str(), &available, nullptr, nullptr)) return 0;
  return available.QuadPart;
}

std::string exePath() { return fromWide(moduleFileName()); }

}  // namespace plat
