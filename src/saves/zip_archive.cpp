// Zip files through libzip, with the file itself read and written by the
// launcher's own durable file functions (UTF-8 paths on every system).
#include "saves/zip_archive.h"

#include <zip.h>

#include <filesystem>
#include <memory>
#include <system_error>

#include "plat/files.h"
#include "plat/text.h"

namespace {

std::string zipErrorText(zip_error_t* error) {
  std::string text = zip_error_strerror(error);
  zip_error_fini(error);
  return text;
}

void removeQuietly(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(plat::pathFromUtf8(path), ec);
}

std::string archiveErrorText(zip_t* archive) { return zip_error_strerror(zip_get_error(archive)); }

struct SourceFree {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceFree>;

// The bytes a closed archive left in its memory source.
bool sourceBytes(zip_source_t* source, std::string& bytes, std::string& error) {
  zip_stat_t stat;
  if (zip_source_open(source) < 0) {
    error = zip_error_strerror(zip_source_error(source));
    return false;
  }
  zip_stat_init(&stat);
  bool ok = zip_source_stat(source, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE);
  if (ok) {
    bytes.resize(stat.size);
    ok = zip_source_read(source, bytes.data(), stat.size) == zip_int64_t(stat.size);
  }
  if (!ok) error = zip_error_strerror(zip_source_error(source));
  zip_source_close(source);
  return ok;
}

}  // namespace

// Builds the whole archive in a memory source, copies its bytes out, then writes them to `path`
// through a temporary file. Any failure returns false with `error` set, and no partial file is
// left at `path`.
bool writeZip(const std::string& path, const std::vector<ZipEntry>& entries, std::string& error) {
  zip_error_t zerror;
  zip_error_init(&zerror);
  // An empty, growable memory buffer with no starting data; the archive is written into it when it
  // closes.
  SourcePtr memory(zip_source_buffer_create(nullptr, 0, 0, &zerror));
  if (!memory) {
    error = "cannot make a zip in memory: " + zipErrorText(&zerror);
    return false;
  }
  // ZIP_TRUNCATE makes the archive start empty whatever the source holds.
  zip_t* archive = zip_open_from_source(memory.get(), ZIP_TRUNCATE, &zerror);
  if (!archive) {
    error = "cannot make a zip in memory: " + zipErrorText(&zerror);
    return false;
  }
  zip_source_keep(memory.get());  // the archive's close would free it otherwise
  for (const ZipEntry& e : entries) {
    // With freep 0 the source borrows `e.bytes` without owning them. libzip reads added data only
    // when the archive closes, so `entries` must stay unchanged until zip_close returns.
    zip_source_t* data = zip_source_buffer(archive, e.bytes.data(), e.bytes.size(), 0);
    // ZIP_FL_OVERWRITE lets a repeated name replace the earlier entry rather than fail, so of two
    // entries named alike the later one is kept.
    if (!data || zip_file_add(archive, e.name.c_str(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
      error = "cannot add " + e.name + " to the zip: " + archiveErrorText(archive);
      // zip_file_add did not take the source, so it is still ours to free.
      if (data) zip_source_free(data);
      zip_discard(archive);
      return false;
    }
  }
  // Compressing and writing happen here. After a failed close the archive is still open, hence the
  // zip_discard.
  if (zip_close(archive) < 0) {
    error = "cannot finish the zip: " + archiveErrorText(archive);
    zip_discard(archive);
    return false;
  }
  std::string bytes;
  // Until now the zip exists only in memory; `memory` is freed by SourcePtr on every return from
  // here.
  if (!sourceBytes(memory.get(), bytes, error)) {
    error = "cannot finish the zip: " + error;
    return false;
  }
  // Written beside the target and then moved over it, so a backup already at `path` is replaced
  // only by a complete file.
  const std::string tmp = path + ".tmp";
  if (!plat::writeFileFlushed(tmp, bytes, error)) {
    removeQuietly(tmp);
    return false;
  }
  std::string warning;
  // The replace reports its trouble in `warning`, which becomes the error; the temporary file is
  // removed either way.
  if (!plat::replaceFileDurably(tmp, path, warning)) {
    error = warning;
    removeQuietly(tmp);
    return false;
  }
  return true;
}

bool readZip(const std::string& path, std::vector<ZipEntry>& entries, std::string& error) {
  // Cleared first, and filled only at the very end, so every failing path leaves the caller with
  // no entries.
  entries.clear();
  std::string bytes;
  if (!plat::readWholeFile(path, bytes)) {
    error = "cannot read " + path;
    return false;
  }
  zip_error_t zerror;
  zip_error_init(&zerror);
  // The source borrows `bytes` rather than copying them; `bytes` lives until the function returns,
  // which is after zip_discard.
  zip_source_t* memory = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &zerror);
  if (!memory) {
    error = zipErrorText(&zerror);
    return false;
  }
  // CHECKCONS compares each local header with the central directory, so a
  // file cut or patched anywhere is caught, not only at its end.
  zip_t* archive = zip_open_from_source(memory, ZIP_RDONLY | ZIP_CHECKCONS, &zerror);
  if (!archive) {
    // The open failed, so the archive never took the source and it must be freed here.
    zip_source_free(memory);
    error = zipErrorText(&zerror);
    return false;
  }
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  // Entries are gathered apart and moved out only when every one was read, which keeps `entries`
  // empty on failure.
  std::vector<ZipEntry> read;
  bool ok = true;
  for (zip_int64_t i = 0; ok && i < count; ++i) {
    zip_stat_t stat;
    if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) < 0 || !(stat.valid & ZIP_STAT_NAME) ||
        !(stat.valid & ZIP_STAT_SIZE)) {
      error = archiveErrorText(archive);
      ok = false;
      break;
    }
    const std::string name = stat.name;
    // Folder entries carry no data and are left out of the result.
    if (!name.empty() && name.back() == '/') continue;  // a folder
    zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
    if (!file) {
      error = name + ": " + archiveErrorText(archive);
      ok = false;
      break;
    }
    ZipEntry entry{name, std::string(stat.size, '\0')};
    // Reading on to the end is what makes libzip compare the CRC.
    zip_int64_t got = stat.size ? zip_fread(file, entry.bytes.data(), stat.size) : 0;
    char extra = 0;
    // Once the full size is read, a one-byte read must return 0 (the end). Data or an error there
    // sets `got` to -1, so the entry counts as damaged. For example, with a 10-byte entry, 10
    // bytes come back, then 0; if the CRC is wrong, the second read fails instead.
    if (got == zip_int64_t(stat.size)) got = zip_fread(file, &extra, 1) == 0 ? got : -1;
    if (got != zip_int64_t(stat.size)) {
      // The text comes from the open file's own error record, which holds the CRC or read failure.
      error = name + ": " + zip_error_strerror(zip_file_get_error(file));
      ok = false;
    }
    zip_fclose(file);
    if (ok) read.push_back(std::move(entry));
  }
  zip_discard(archive);  // frees the memory source too
  // Only a fully successful read replaces the caller's entries.
  if (ok) entries = std::move(read);
  return ok;
}
