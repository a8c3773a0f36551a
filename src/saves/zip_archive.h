// Zip files held whole in memory: the save backups are small (memory cards
// and a settings file), and reading a backup completely before anything is
// changed is what lets a damaged one be refused with nothing touched.
#pragma once
#include <string>
#include <vector>

struct ZipEntry {
  std::string name;  // relative, "/" between folders
  std::string bytes;
};

// Writes `entries` as a new zip at `path` (UTF-8): built in memory, then
// written beside it and moved into place, so a failure leaves no half file.
bool writeZip(const std::string& path, const std::vector<ZipEntry>& entries, std::string& error);

// Reads every file entry of the zip at `path`, each checked against its CRC.
// False with `error` saying what is wrong (not a zip, cut short, a bad CRC)
// when any entry cannot be read whole; `entries` is then left empty.
bool readZip(const std::string& path, std::vector<ZipEntry>& entries, std::string& error);
