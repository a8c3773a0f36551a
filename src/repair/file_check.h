// The launcher's own files against the list its release carries: what an
// antivirus program took away or a half-finished copy left different.
//
// The release packer writes source/files.sha256 into every archive: one
// "<64 lowercase hex digits>  <path>" line per file an update puts in place,
// paths from the release folder's top with "/" between folders, the list
// itself left out. The archive's signature covers the list when it is
// installed; the check then compares the folder with it. The kit's
// interpreter and links are not listed: only a first install brings them.
#pragma once
#include <atomic>
#include <string>
#include <vector>

struct ListedFile {
  std::string path;    // as listed: relative, "/" between folders
  std::string sha256;  // lowercase hex
};

struct FileCheck {
  std::vector<std::string> missing, changed;  // listed paths; an unreadable file counts as changed
  size_t listed = 0;                          // how many files the list names
};

// The list's place in a release folder.
std::string fileListPath(const std::string& releaseDir);
// Reads a list's text strictly: a line that is no digest and safe relative
// path refuses the whole list. False with the line's number and what is wrong.
bool parseFileList(const std::string& text, std::vector<ListedFile>& files, std::string& error);
// Hashes every listed file under `releaseDir`. False when the list cannot be
// read or parsed (`error` says which), or when `stop` was set; `filesDone`
// counts the files looked at, for a progress line.
bool checkReleaseFiles(const std::string& releaseDir, FileCheck& result, std::string& error,
                       const std::atomic<bool>* stop = nullptr, std::atomic<size_t>* filesDone = nullptr);
