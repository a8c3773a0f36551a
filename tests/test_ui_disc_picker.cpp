// The launcher's own disc picker on a real folder: what it lists and in which
// order, how keyboard, mouse and Escape drive it, finding a row in a long
// list, what an unreadable or stuck folder shows, places that come and go,
// and that it fits a small window at a large scale.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "plat/text.h"
#include "test_files.h"
#include "test_support.h"
#include "ui/disc_picker.h"
#include "ui/ui.h"
#include "ui/views.h"
#include "ui_harness.h"

namespace fs = std::filesystem;

namespace {

// Names in several scripts, a file that is no disc image and a hidden one.
const char* const kFolders[] = {"Jeux", "Документы"};
const char* const kImages[] = {"Emberfall (USA).iso", "Ελληνικά.BIN", "東京.cue"};
const char* const kOthers[] = {"readme.txt", ".hidden.iso"};

struct PickerFixture : testing::Test {
  TempDir temp;
  std::string root = temp / "discs";
  UiHarness ui{1.0f, ImVec2(1120, 700)};
  App app;
  WidgetTrace trace;

  PickerFixture() {
    for (const char* f : kFolders) fs::create_directories(plat::pathFromUtf8(plat::joinPath(root, f)));
    for (const char* f : kImages) writeFile(plat::joinPath(root, f), std::string(2048, 'x'));
    for (const char* f : kOthers) writeFile(plat::joinPath(root, f), "x");
    writeFile(plat::joinPath(plat::joinPath(root, "Jeux"), "Emberfall (USA).iso"), "x");
    app.stage = NoDisc;
    // A check that starts shows which image it was handed.
    app.pythonExe = standinPath("veyra_child");
    app.lastInputGamepad = true;
    // The machine's own drives are no part of these tests, and a fresh Wine
    // prefix has been seen to take minutes to name one.
    app.discPicker.sources.places = [home = temp.str()] {
      return std::vector<plat::Place>{{plat::PlaceKind::Home, home, ""}};
    };
    ImGui::GetIO().UserData = &trace;
  }
  ~PickerFixture() override {
    ImGui::GetIO().UserData = nullptr;
    // A read still on its thread would outlive the folder it reads, and under
    // Wine a drive enumeration can take seconds.
    EXPECT_TRUE(discPickerWaitForReads(30));
  }
  void frame() {
    trace.entries.clear();
    refreshDiskFacts(app);
    ui.frame([&] { drawUi(app); });
  }
  // Frames until the folder asked for has been read (the reading runs on a thread).
  void settle() {
    for (int i = 0; i < 500 && app.discPicker.reading; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      frame();
    }
    frame();
    frame();
  }
  void type(const char* text) {
    ImGui::GetIO().AddInputCharactersUTF8(text);
    frame();
    frame();  // a row found far down is scrolled to on the next frame
  }
  void press(ImGuiKey k) {
    ui.press(k, [&] { frame(); });
  }
  void openIn(const std::string& lastDisc) {
    app.settings.disc = lastDisc;
    // A key pressed since counts as keyboard input, and with a keyboard a
    // system that has a file dialog would open it instead.
    app.lastInputGamepad = true;
    app.chooseDiscImage();
    ASSERT_TRUE(app.discPicker.open);
    settle();
  }
  // The listed rows as drawn, top to bottom: not the places beside them nor the buttons below.
  static ImRect listRect() {
    for (ImGuiWindow* w : GImGui->Windows)
      if (std::string(w->Name).find("##entries") != std::string::npos) return w->Rect();
    return {};
  }
  static bool listed(const WidgetTrace::Entry& e) {
    return e.clickable && listRect().Contains(ImRect(e.min, e.max).GetCenter());
  }
  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    for (const auto& e : trace.entries)
      if (listed(e)) out.push_back(e.text);
    return out;
  }
  const WidgetTrace::Entry* row(const std::string& text) const {
    for (const auto& e : trace.entries)
      if (listed(e) && e.text == text) return &e;
    return nullptr;
  }
  void clickRow(const std::string& text, int clicks) {
    const WidgetTrace::Entry* r = row(text);
    ASSERT_NE(r, nullptr) << text;
    // A click soon after another at the same place would count as its third.
    for (int i = 0; i < 30; ++i) frame();
    r = row(text);
    ui.mouseAt(ImVec2((r->min.x + r->max.x) / 2, (r->min.y + r->max.y) / 2));
    frame();
    for (int i = 0; i < clicks; ++i) {
      ui.mouseButton(true);
      frame();
      ui.mouseButton(false);
      frame();
    }
  }
  bool focusedRow(const std::string& text) const {
    const WidgetTrace::Entry* r = row(text);
    return r && GImGui->NavId == r->id;
  }
};

}  // namespace

TEST_F(PickerFixture, KeyboardGoesUpAndChoosesAnImage) {
  openIn(plat::joinPath(plat::joinPath(root, "Jeux"), "gone.iso"));
  EXPECT_EQ(app.discPicker.folder, plat::joinPath(root, "Jeux"));
  EXPECT_TRUE(traceShows(trace, "Select your disc image"));
  EXPECT_TRUE(focusedRow("Emberfall (USA).iso"));

  press(ImGuiKey_Backspace);
  settle();
  EXPECT_EQ(app.discPicker.folder, root);
  EXPECT_EQ(rows(), (std::vector<std::string>{"Parent folder", "Jeux", "Документы", "Emberfall (USA).iso",
                                              "Ελληνικά.BIN", "東京.cue"}));
  EXPECT_TRUE(traceShows(trace, "2.0 KB"));
  EXPECT_TRUE(focusedRow("Jeux")) << "the folder we came from";

  press(ImGuiKey_DownArrow);
  press(ImGuiKey_DownArrow);
  EXPECT_TRUE(focusedRow("Emberfall (USA).iso"));
  press(ImGuiKey_Enter);
  frame();
  EXPECT_FALSE(app.discPicker.open);
  EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopup));
  EXPECT_EQ(app.discCheckImage, plat::joinPath(root, "Emberfall (USA).iso"));
}

// The gamepad's B backs out as Backspace does: up a folder, with the focus on
// the folder it came from, and out of the picker at the top of the drive.
TEST_F(PickerFixture, GamepadBGoesUpAndOutAtTheTop) {
  ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_HasGamepad;  // as the SDL back end reports an open gamepad
  for (ImGuiKey back : {ImGuiKey_GamepadFaceRight, ImGuiKey_Backspace}) {
    SCOPED_TRACE(back == ImGuiKey_Backspace ? "Backspace" : "B");
    openIn(plat::joinPath(plat::joinPath(root, "Jeux"), "gone.iso"));
    press(back);
    settle();
    EXPECT_TRUE(app.discPicker.open);
    EXPECT_EQ(app.discPicker.folder, root);
    EXPECT_TRUE(focusedRow("Jeux")) << "the folder we came from";
    for (int i = 0; i < 64 && app.discPicker.open; ++i) {
      press(back);
      settle();
    }
    EXPECT_FALSE(app.discPicker.open);
    EXPECT_TRUE(plat::parentFolder(app.discPicker.folder).empty()) << app.discPicker.folder;
    frame();
    EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopup));
  }
}

TEST_F(PickerFixture, MouseSelectsOnClickAndOpensOnDoubleClick) {
  openIn(plat::joinPath(root, "gone.iso"));
  clickRow("Jeux", 1);
  EXPECT_EQ(app.discPicker.folder, root) << "one click only selects";
  EXPECT_EQ(app.discPicker.selected, "Jeux");
  clickRow("Jeux", 2);
  EXPECT_EQ(app.discPicker.folder, plat::joinPath(root, "Jeux"));
  settle();
  clickRow("Emberfall (USA).iso", 2);
  EXPECT_FALSE(app.discPicker.open);
  EXPECT_EQ(app.discCheckImage, plat::joinPath(plat::joinPath(root, "Jeux"), "Emberfall (USA).iso"));
}

TEST_F(PickerFixture, EscapeClosesOnlyThePicker) {
  // From Maintenance's "Change disc image": Escape leaves the tab where it was.
  app.stage = Ready;
  app.currentTab = 2;
  openIn(plat::joinPath(root, "gone.iso"));
  press(ImGuiKey_Escape);
  frame();
  EXPECT_FALSE(app.discPicker.open);
  EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopup));
  EXPECT_FALSE(app.discChecking);
  EXPECT_EQ(app.currentTab, 2);
}

TEST_F(PickerFixture, UnreadableFolderSaysSoAndLeadsOut) {
  openIn(plat::joinPath(root, "gone.iso"));
  // A file where a folder should be cannot be listed on any system.
  const std::string notAFolder = plat::joinPath(root, "readme.txt");
  discPickerEnter(app.discPicker, notAFolder);
  settle();
  EXPECT_TRUE(traceShows(trace, "This folder cannot be read."));
  EXPECT_FALSE(app.discPicker.error.empty());
  EXPECT_TRUE(traceShows(trace, app.discPicker.error));
  EXPECT_TRUE(focusedRow("Parent folder"));
  press(ImGuiKey_Enter);
  settle();
  EXPECT_EQ(app.discPicker.folder, root);
  EXPECT_TRUE(app.discPicker.error.empty());
}

TEST_F(PickerFixture, FitsSmallWindowsAtLargeScales) {
  struct Case {
    float scale;
    ImVec2 display;
  };
  for (const Case& c : {Case{1.0f, ImVec2(980, 700)}, Case{1.5f, ImVec2(980, 700)}, Case{1.5f, ImVec2(1120, 700)}}) {
    SCOPED_TRACE(c.scale);
    uiScale = c.scale;
    ImGui::GetIO().DisplaySize = c.display;
    uiFrench = true;  // the longer texts
    openIn(plat::joinPath(root, "gone.iso"));
    frame();
    ImGuiWindow* popup = ImGui::FindWindowByName("##discpicker");
    ASSERT_NE(popup, nullptr);
    const ImRect screen(ImVec2(0, 0), c.display);
    EXPECT_TRUE(screen.Contains(popup->Rect()));
    // Down to the buttons, everything fits without the modal scrolling.
    EXPECT_LE(popup->ContentSize.y + 2 * popup->WindowPadding.y, popup->Size.y + 1);
    for (ImGuiWindow* w : GImGui->Windows)
      if (w->ParentWindow == popup && w->Active) {
        EXPECT_TRUE(popup->InnerRect.Contains(w->Rect())) << w->Name;
      }
    EXPECT_TRUE(traceShows(trace, "Choisir votre image disque"));
    EXPECT_TRUE(traceShows(trace, "2,0 Ko"));
    EXPECT_TRUE(traceShows(trace, "Afficher les masqués"));
    press(ImGuiKey_Escape);
  }
}

// A long folder: sixty discs, an accented name and one at the end.
struct LongFolderFixture : PickerFixture {
  LongFolderFixture() {
    for (int i = 1; i <= 60; ++i) writeFile(plat::joinPath(root, "Disc " + std::to_string(i) + ".iso"), "x");
    for (const char* f : {"Édith.iso", "Zeta.iso"}) writeFile(plat::joinPath(root, f), "x");
  }
  int focusedIndex() const {
    for (size_t i = 0; i < app.discPicker.entries.size(); ++i)
      if (focusedRow(app.discPicker.entries[i].name)) return int(i);
    return -1;
  }
};

TEST_F(LongFolderFixture, LettersPagesAndEndsMoveTheFocusInAList) {
  openIn(plat::joinPath(root, "gone.iso"));
  ASSERT_EQ(app.discPicker.entries.size(), 2u + 60 + 5);
  EXPECT_TRUE(focusedRow("Jeux"));
  // Only the rows in view are drawn.
  EXPECT_LT(rows().size(), 30u);

  press(ImGuiKey_End);
  EXPECT_TRUE(focusedRow("東京.cue")) << "the last row, drawn though it was out of view";
  press(ImGuiKey_Home);
  EXPECT_TRUE(focusedRow("Parent folder"));

  type("z");
  EXPECT_TRUE(focusedRow("Zeta.iso"));
  type("e");  // more letters narrow the name down: "ze" still Zeta
  EXPECT_TRUE(focusedRow("Zeta.iso"));
  app.discPicker.typed.clear();  // as after a pause
  type("e");
  EXPECT_TRUE(focusedRow("Édith.iso")) << "accents folded";
  type("e");  // the same letter again: the next name it starts
  EXPECT_TRUE(focusedRow("Emberfall (USA).iso"));
  app.discPicker.typed.clear();
  type("DISC 4");
  EXPECT_TRUE(focusedRow("Disc 4.iso")) << "natural order: 4 before 40";

  const int from = focusedIndex();
  press(ImGuiKey_PageDown);
  const int page = focusedIndex() - from;
  EXPECT_GT(page, 4);
  // focusedIndex finds only rows in view: the one paged to was scrolled to.
  press(ImGuiKey_PageUp);
  EXPECT_EQ(focusedIndex(), from);
  press(ImGuiKey_Enter);
  frame();
  EXPECT_EQ(app.discCheckImage, plat::joinPath(root, "Disc 4.iso"));
}

TEST_F(LongFolderFixture, TheShouldersPageAsPageUpAndDownDo) {
  ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_HasGamepad;  // without it the library drops gamepad keys
  openIn(plat::joinPath(root, "gone.iso"));
  const int from = focusedIndex();
  press(ImGuiKey_PageDown);
  const int page = focusedIndex() - from;
  press(ImGuiKey_PageUp);
  ASSERT_EQ(focusedIndex(), from);
  press(ImGuiKey_GamepadR1);
  EXPECT_EQ(focusedIndex(), from + page);
  press(ImGuiKey_GamepadL1);
  EXPECT_EQ(focusedIndex(), from);
}

TEST_F(PickerFixture, LongNamesKeepTheirEndAndHiddenOnesShowWhenAsked) {
  const std::string longName =
      "Emberfall - The Long Road Home - Collector's Edition - Disc 1 of 2 (USA) (Rev 1) (Track 01).bin";
  writeFile(plat::joinPath(root, longName), "x");
  openIn(plat::joinPath(root, "gone.iso"));
  const WidgetTrace::Entry* r = row(longName);
  ASSERT_NE(r, nullptr);
  std::string shown;
  for (const auto& e : trace.entries)
    if (!e.clickable && e.text.find("…") != std::string::npos && e.text.rfind("Emberfall", 0) == 0) shown = e.text;
  ASSERT_FALSE(shown.empty()) << "the long name is cut";
  EXPECT_TRUE(shown.ends_with("(Track 01).bin")) << shown;
  EXPECT_LT(textFont()->CalcTextSizeA(18, FLT_MAX, 0, shown.c_str()).x, r->max.x - r->min.x);

  EXPECT_EQ(row(".hidden.iso"), nullptr);
  const WidgetTrace::Entry* toggle = nullptr;
  for (const auto& e : trace.entries)
    if (e.clickable && e.text == "Show hidden") toggle = &e;
  ASSERT_NE(toggle, nullptr);
  ui.mouseAt(ImVec2((toggle->min.x + toggle->max.x) / 2, (toggle->min.y + toggle->max.y) / 2));
  frame();
  ui.mouseButton(true);
  frame();
  ui.mouseButton(false);
  frame();
  frame();
  EXPECT_NE(row(".hidden.iso"), nullptr);
  EXPECT_EQ(row("readme.txt"), nullptr) << "still disc images only";
}

TEST_F(PickerFixture, APathTypedIntoThePathLineIsGoneInto) {
  openIn(plat::joinPath(root, "gone.iso"));
  ui.key(ImGuiMod_Ctrl, true);
  press(ImGuiKey_L);
  ui.key(ImGuiMod_Ctrl, false);
  frame();
  frame();
  ASSERT_TRUE(app.discPicker.editingPath);
  ASSERT_TRUE(ImGui::GetIO().WantTextInput) << "the field takes the keys";
  // The field holds the folder, its text all selected: typing replaces it.
  type(plat::joinPath(root, "Документы").c_str());
  press(ImGuiKey_Enter);
  settle();
  EXPECT_FALSE(app.discPicker.editingPath);
  EXPECT_EQ(app.discPicker.folder, plat::joinPath(root, "Документы"));
  EXPECT_TRUE(app.discPicker.open) << "Escape and Enter in the field do not close the picker";
}

// A folder on a mount that does not answer: the window keeps drawing, says so
// after a while in either language, and the player can go elsewhere.
TEST_F(PickerFixture, AStuckFolderSaysSoAndLetsThePlayerLeave) {
  struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
  };
  auto gate = std::make_shared<Gate>();
  const std::string stuck = plat::joinPath(root, "Jeux");
  app.discPicker.sources.listFolder = [gate, stuck](const std::string& folder, std::vector<plat::FolderEntry>& out,
                                                    std::string& error) {
    if (folder == stuck) {
      std::unique_lock<std::mutex> lock(gate->mutex);
      gate->opened.wait(lock, [&] { return gate->open; });
    }
    return plat::listFolder(folder, out, error);
  };
  app.discPicker.sources.stuckAfter = 1e9;
  struct Release {
    std::shared_ptr<Gate> gate;
    ~Release() {
      std::lock_guard<std::mutex> lock(gate->mutex);
      gate->open = true;
      gate->opened.notify_all();
    }
  } release{gate};
  openIn(plat::joinPath(root, "gone.iso"));

  discPickerEnter(app.discPicker, stuck);
  frame();
  EXPECT_TRUE(traceShows(trace, "Reading the folder…"));
  EXPECT_TRUE(discPickerBusy(app.discPicker));
  app.discPicker.sources.stuckAfter = 0;  // as if the wait had been long
  frame();
  EXPECT_TRUE(traceShows(trace, "This folder does not answer."));
  uiFrench = true;
  frame();
  EXPECT_TRUE(traceShows(trace, "Ce dossier ne répond pas."));
  uiFrench = false;

  // The parent row still leads out, and the late answer does not pull the player back.
  press(ImGuiKey_Backspace);
  settle();
  EXPECT_EQ(app.discPicker.folder, root);
  {
    std::lock_guard<std::mutex> lock(gate->mutex);
    gate->open = true;
    gate->opened.notify_all();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  settle();
  EXPECT_EQ(app.discPicker.folder, root);
  EXPECT_TRUE(focusedRow("Jeux"));
}

TEST_F(PickerFixture, PlacesFollowMediaComingAndGoing) {
  struct Media {
    std::mutex mutex;
    std::vector<plat::Place> places;
  };
  auto media = std::make_shared<Media>();
  media->places = {{plat::PlaceKind::Home, root, ""}};
  app.discPicker.sources.places = [media] {
    std::lock_guard<std::mutex> lock(media->mutex);
    return media->places;
  };
  app.discPicker.sources.placesEvery = 0.05;
  openIn(plat::joinPath(root, "gone.iso"));
  const std::string stick = plat::joinPath(root, "Jeux");
  auto shownWithin = [&](bool want) {
    for (int i = 0; i < 200; ++i) {
      frame();
      if (traceShows(trace, "EMBER_USB") == want) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };
  EXPECT_TRUE(shownWithin(false));
  {
    std::lock_guard<std::mutex> lock(media->mutex);
    media->places.insert(media->places.begin(), {plat::PlaceKind::Removable, stick, "EMBER_USB"});
  }
  EXPECT_TRUE(shownWithin(true)) << "a stick plugged in shows";
  {
    std::lock_guard<std::mutex> lock(media->mutex);
    media->places.erase(media->places.begin());
  }
  EXPECT_TRUE(shownWithin(false)) << "a stick pulled goes";
}

TEST(DiscPickerText, SizesAndNames) {
  struct Size {
    uint64_t bytes;
    const char *english, *french;
  };
  for (const Size& c : {Size{0, "0 bytes", "0 octet"}, Size{1023, "1,023 bytes", "1 023 octets"},
                        Size{2048, "2.0 KB", "2,0 Ko"}, Size{700ull << 20, "700 MB", "700 Mo"},
                        Size{4509715660ull, "4.2 GB", "4,2 Go"}, Size{1048269, "1.0 MB", "1,0 Mo"}}) {
    EXPECT_EQ(sizeText(c.bytes, false), c.english) << c.bytes;
    EXPECT_EQ(sizeText(c.bytes, true), c.french) << c.bytes;
  }
  for (const char* yes : {"a.iso", "A.ISO", "track 01.Bin", "disc.cue"}) EXPECT_TRUE(isDiscImageName(yes)) << yes;
  for (const char* no : {"a.iso.txt", "iso", ".iso", "a.img", "a.cue~"}) EXPECT_FALSE(isDiscImageName(no)) << no;
}
