// Folder listing for the crash watch and the disc picker.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "plat/listing.h"
#include "plat/text.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

// Only regular files whose names end in .txt come back: the folder sub.txt, a.txtx, b.TXT.bak and
// notes are left out, and a name with a space and a non-ASCII letter must survive the round trip
// through UTF-8.
TEST(Listing, FilesEndingInTheSuffixOnly) {
  const TempDir temp;
  const fs::path dir = temp.path;
  fs::create_directories(dir / "sub.txt");
  for (const char* name : {"a.txt", "b.TXT.bak", "a.txtx", "crash report é.txt", "notes"}) {
    FILE* f = plat::openFile(plat::pathToUtf8(dir / plat::pathFromUtf8(name)), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  // 2001-01-01 00:00:00 UTC: 400 years after the Windows epoch, 31 after Unix's.
  const auto when = std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(978307200)));
  fs::last_write_time(dir / "a.txt", when);

  std::vector<plat::FileEntry> entries = plat::listFiles(plat::pathToUtf8(dir), ".txt");
  std::vector<std::string> names;
  for (const plat::FileEntry& e : entries) {
    names.push_back(plat::pathToUtf8(plat::pathFromUtf8(e.path).filename()));
    EXPECT_EQ(plat::pathFromUtf8(e.path).parent_path(), dir) << e.path;
    if (names.back() == "a.txt") {
      // lastWriteTime counts 100-nanosecond ticks since 1601 on every platform: 978307200 s plus
      // the 11644473600 s between the two epochs gives 12622780800 s, times 10^7 ticks is this
      // value.
      EXPECT_EQ(e.lastWriteTime, 126227808000000000ull);
    }
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "crash report é.txt"}));

  // A folder that does not exist yields an empty list rather than a failure.
  EXPECT_TRUE(plat::listFiles(plat::pathToUtf8(dir / "missing"), ".txt").empty());
}

// Folders come first, then files, each group in natural order; a leading dot marks an entry
// hidden, and files carry their size in bytes.
TEST(Listing, FolderWithSizesFoldersFirst) {
  const TempDir temp;
  for (const char* folder : {"b", "Émulation", "A", ".config"}) fs::create_directories(temp.path / plat::pathFromUtf8(folder));
  struct File {
    const char* name;
    size_t size;
  };
  for (const File& f : {File{"z.iso", 3}, File{"Y.bin", 0}, File{"Диск.cue", 5}, File{".hidden.iso", 1}})
    writeFile(temp / f.name, std::string(f.size, 'x'));
#ifndef _WIN32
  // A link to a folder is listed as a folder, while a link pointing nowhere is left out of the
  // listing.
  fs::create_directory_symlink(temp.path / "A", temp.path / "link to A");
  fs::create_symlink(temp.path / "nowhere", temp.path / "dangling.iso");
#endif

  std::vector<plat::FolderEntry> entries;
  std::string error = "untouched";
  ASSERT_TRUE(plat::listFolder(temp.str(), entries, error));
  // Success must leave the error string as it was.
  EXPECT_EQ(error, "untouched");
  std::vector<std::string> got;
  got.reserve(entries.size());
  for (const plat::FolderEntry& e : entries)
    got.push_back(e.name + (e.folder ? "/" : " " + std::to_string(e.size)) + (e.hidden ? " hidden" : ""));
  std::vector<std::string> want = {".config/ hidden", "A/", "b/", "Émulation/"};
#ifndef _WIN32
  want.push_back("link to A/");
#endif
  for (const char* rest : {".hidden.iso 1 hidden", "Y.bin 0", "z.iso 3", "Диск.cue 5"}) want.push_back(rest);
#ifdef _WIN32
  // Windows hides what is marked hidden: a leading dot is an ordinary name
  // there, though Wine marks such names itself. Only the listing is compared.
  for (std::vector<std::string>* list : {&got, &want})
    for (std::string& w : *list)
      if (w.size() > 7 && w.compare(w.size() - 7, 7, " hidden") == 0) w.resize(w.size() - 7);
#endif
  EXPECT_EQ(got, want);

  // A missing path and a path naming a file both fail, empty the list and name the path in the
  // error.
  for (const std::string& unreadable : {temp / "missing", temp / "z.iso"}) {
    error.clear();
    EXPECT_FALSE(plat::listFolder(unreadable, entries, error)) << unreadable;
    EXPECT_TRUE(entries.empty());
    EXPECT_NE(error.find(unreadable), std::string::npos) << error;
  }
}

TEST(Listing, NaturalOrderFoldsCaseAndAccents) {
  // Each list in the order a player expects; every pair in it is checked both ways.
  const std::vector<std::vector<std::string>> orders = {
      {"Disc 1", "Disc 2", "disc 3", "Disc 10", "Disc 1067"},
      {"Edith", "edith", "Édith", "Eduard", "Élodie", "Emberfall"},
      {"a", "Æon", "azur", "b"},                                        // Æ reads as "ae"
      {"Strasse", "Straße", "Strasze"},                                 // ß as "ss", ties by bytes
      {"Track 007.bin", "track 7.bin", "track 8.bin", "track 70.bin"},  // equal numbers: by bytes
      {"v1.2.iso", "v1.10.iso", "v2.iso"},
      {"disc 99999999999999999999", "disc 100000000000000000000"},  // beyond any integer type
      {"еж", "Ёлка", "Жук", "жуки"},
      {"Ωmega", "ωmega2"},
      {"ete", "e\xCC\x81t\xC3\xA9", "\xC3\xA9t\xC3\xA9 2"},  // a decomposed accent folds too
      {"", " lead", "0", "9", "a"},
  };
  // Each pair is compared in both directions, so the order must be strict: naturalLess of an entry
  // with itself is false, and names that fold equal still fall back to their bytes.
  for (const std::vector<std::string>& order : orders)
    for (size_t i = 0; i < order.size(); ++i)
      for (size_t j = 0; j < order.size(); ++j)
        EXPECT_EQ(plat::naturalLess(order[i], order[j]), i < j) << order[i] << " / " << order[j];

  // Entries are given as name, folder, hidden, size; sorting puts the three folders first, Edith
  // before Édith, then the files by their number, 2 before 9 before 10, whatever their case.
  std::vector<plat::FolderEntry> entries = {{"Disc 10.iso", false, false, 1}, {"disc 2.iso", false, false, 1},
                                            {"Zeta", true, false, 0},         {"Édith", true, false, 0},
                                            {"Edith", true, false, 0},        {"Disc 9.iso", false, false, 1}};
  plat::sortFolderEntries(entries);
  std::vector<std::string> names;
  for (const plat::FolderEntry& e : entries) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Edith", "Édith", "Zeta", "disc 2.iso", "Disc 9.iso", "Disc 10.iso"}));
}

TEST(Listing, EveryNameTheSystemGivesOpensAgain) {
  // A name that is no well-formed text: a surrogate without its pair on
  // Windows, a byte that is not UTF-8 elsewhere.
  const TempDir temp;
#ifdef _WIN32
  const fs::path odd = temp.path / std::wstring(L"odd \xD800 name.iso");
#else
  const fs::path odd = temp.path / "odd \xFF name.iso";
#endif
  {
    std::ofstream f(odd, std::ios::binary);
    if (!f) GTEST_SKIP() << "this file system refuses the name";
    f << "disc";
  }
  // The name listFolder hands back, joined to the folder, must open the same file, so the listing
  // may not lose bytes that do not form valid text.
  std::vector<plat::FolderEntry> entries;
  std::string error;
  ASSERT_TRUE(plat::listFolder(temp.str(), entries, error)) << error;
  ASSERT_EQ(entries.size(), 1u);
  std::string content;
  EXPECT_TRUE(plat::readWholeFile(plat::joinPath(temp.str(), entries[0].name), content)) << entries[0].name;
  EXPECT_EQ(content, "disc");
}

// A root has no parent, a trailing separator is ignored, and an empty path or, on POSIX, a bare
// relative name gives an empty parent.
TEST(Listing, ParentAndChildPaths) {
  struct Case {
    const char *folder, *parent;
  };
#ifdef _WIN32
  const Case cases[] = {{"C:\\", ""}, {"C:\\Games", "C:\\"}, {"C:\\Games\\Discs\\", "C:\\Games"}, {"", ""}};
#else
  const Case cases[] = {{"/", ""}, {"/home", "/"}, {"/home/me/Disques é/", "/home/me"}, {"", ""}, {"discs", ""}};
#endif
  for (const Case& c : cases) EXPECT_EQ(plat::parentFolder(c.folder), c.parent) << c.folder;
  // Joining a name to a folder and taking the parent again gives the folder unchanged, and the
  // last component is the name itself.
  const std::string child = plat::joinPath(cases[1].folder, "東京.iso");
  EXPECT_EQ(plat::parentFolder(child), cases[1].folder);
  EXPECT_EQ(plat::pathToUtf8(plat::pathFromUtf8(child).filename()), "東京.iso");
}

}  // namespace
