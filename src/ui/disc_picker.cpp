// The disc picker's modal drawn in the launcher's look: what a row does when
// chosen, the keys the list answers itself, and names that fit their rows.
// (What it reads and knows is disc_picker_model.cpp.)
//
// Index: measures · names that fit · icons · rows and the focus · keys ·
// the modal
#include "ui/disc_picker.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "plat/bidi.h"
#include "plat/text.h"
#include "ui/focus.h"
#include "ui/gamepad.h"
#include "ui/palette.h"
#include "ui/style.h"
#include "ui/views.h"

namespace {

// ---------------------------------------------------------------- measures

// The picker's measures at scale 1 and its colours.
struct PickerMeasures {
  float maxWidth = 900, maxHeight = 620, edge = 40;  // the modal keeps `edge` from the window's sides
  float padX = 28, padY = 24;
  float pathSize = 15, pathPadY = 4;
  float sideWidth = 230, sideMaxShare = 0.32f, sideGap = 16;
  float rowHeight = 38, rowPadX = 12, iconSize = 18, iconGap = 12, nameSize = 18, sizeSize = 16, sizeGap = 16;
  float placeSize = 17;
  float emptySize = 17;
  float buttonW = 160, buttonH = 44, buttonFont = 20, buttonGap = 12, toggleFont = 16;
  float keepTail = 0.4f;  // share of a cut name's width kept for its end and extension
  float iconLine = 1.5f;
};
constexpr PickerMeasures kM;

constexpr const char* kPopup = "##discpicker";
constexpr const char* kParentRow = "..";
// Letters typed further apart than this start a new search.
constexpr double kTypingGap = 1.0;

std::string placeLabel(const plat::Place& place) {
  switch (place.kind) {
    case plat::PlaceKind::Home:
      return tr("Home", "Dossier personnel");
    case plat::PlaceKind::Documents:
      return tr("Documents", "Documents");
    case plat::PlaceKind::Downloads:
      return tr("Downloads", "Téléchargements");
    case plat::PlaceKind::Desktop:
      return tr("Desktop", "Bureau");
    case plat::PlaceKind::Drive: {
      std::string root = place.path;
      while (!root.empty() && (root.back() == '\\' || root.back() == '/')) root.pop_back();
      return place.label.empty() ? root : root + "  " + place.label;
    }
    case plat::PlaceKind::Removable:
      break;
  }
  return place.label;
}

// ---------------------------------------------------------------- names that fit

float textWidth(const std::string& text, float px) { return textFont()->CalcTextSizeA(px, FLT_MAX, 0, text.c_str()).x; }

size_t nextChar(const std::string& text, size_t i) {
  ++i;
  while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  return i;
}

size_t previousChar(const std::string& text, size_t i) {
  if (i == 0) return 0;
  --i;
  while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
  return i;
}

// The end of a path that fits `width`, led by an ellipsis when cut: the
// folder's own name matters more than where it hangs. Drawn in visual order.
std::string tailThatFits(const std::string& text, float px, float width) {
  if (textWidth(plat::visualOrder(text), px) <= width) return plat::visualOrder(text);
  std::string ellipsis = "…";
  for (size_t start = nextChar(text, 0); start < text.size(); start = nextChar(text, start)) {
    std::string tail = plat::visualOrder(ellipsis + text.substr(start));
    if (textWidth(tail, px) <= width) return tail;
  }
  return ellipsis;
}

// A name too long for its row, cut in the middle: its start, an ellipsis, and
// its end with the extension ("Emberfall (USA) (Disc 1…(Track 01).bin"), so
// that names sharing a long start still tell apart and the type shows. Cut in
// stored order and then put in visual order.
std::string middleThatFits(const std::string& name, float px, float width) {
  std::string whole = plat::visualOrder(name);
  if (textWidth(whole, px) <= width) return whole;
  const std::string ellipsis = "…";
  // The end: the extension at least, then as much before it as the share allows.
  const size_t dot = name.rfind('.');
  size_t tail = dot != std::string::npos && dot > 0 && name.size() - dot <= 8 ? dot : name.size();
  while (tail > 0) {
    const size_t before = previousChar(name, tail);
    if (textWidth(name.substr(before), px) > width * kM.keepTail) break;
    tail = before;
  }
  const std::string end = name.substr(tail);
  const float room = width - textWidth(ellipsis + end, px);
  size_t head = 0;
  while (head < tail) {
    const size_t next = nextChar(name, head);
    if (next > tail || textWidth(name.substr(0, next), px) > room) break;
    head = next;
  }
  return plat::visualOrder(name.substr(0, head) + ellipsis + end);
}

// ---------------------------------------------------------------- icons

enum class Icon { Folder, Disc, Parent, Drive };

void drawIcon(ImDrawList* dl, ImVec2 min, float size, Icon icon) {
  const float s = uiScale, line = kM.iconLine * s;
  const ImVec2 c(min.x + size / 2, min.y + size / 2);
  switch (icon) {
    case Icon::Folder: {
      const ImU32 col = packColour(kAccentViolet, 0.9f);
      const float top = min.y + size * 0.2f;
      dl->AddRectFilled(ImVec2(min.x, top), ImVec2(min.x + size * 0.45f, top + size * 0.2f), col, 2 * s);
      dl->AddRectFilled(ImVec2(min.x, top + size * 0.12f), ImVec2(min.x + size, min.y + size * 0.85f), col, 2 * s);
      break;
    }
    case Icon::Disc:
      dl->AddCircle(c, size * 0.45f, packColour(kAccentBlue, 1), 0, line);
      dl->AddCircleFilled(c, size * 0.14f, packColour(kAccentBlue, 1));
      break;
    case Icon::Parent: {
      const ImU32 col = packColour(kSoftText, 1);
      const ImVec2 arrow[] = {ImVec2(min.x + size * 0.2f, min.y + size * 0.5f), ImVec2(c.x, min.y + size * 0.15f),
                              ImVec2(min.x + size * 0.8f, min.y + size * 0.5f)};
      dl->AddPolyline(arrow, 3, col, 0, line);
      dl->AddLine(ImVec2(c.x, min.y + size * 0.15f), ImVec2(c.x, min.y + size * 0.9f), col, line);
      break;
    }
    case Icon::Drive:
      dl->AddRect(ImVec2(min.x, min.y + size * 0.25f), ImVec2(min.x + size, min.y + size * 0.8f),
                  packColour(kAccentBlue, 1), 3 * s, 0, line);
      dl->AddCircleFilled(ImVec2(min.x + size * 0.78f, min.y + size * 0.53f), size * 0.08f,
                          packColour(kAccentBlue, 1));
      break;
  }
}

// ---------------------------------------------------------------- rows and the focus

// One selectable row with its icon, name and (for a file) size. True when it
// asks to be opened: a double click, or Enter or the gamepad's A on it; a
// single click only selects it, unless `clickOpens` (a place, which is only
// ever gone into).
bool row(DiscPicker& picker, const std::string& id, const std::string& name, const std::string& size, Icon icon,
         bool selected, float textSize, bool clickOpens = false) {
  const float s = uiScale;
  ImGuiContext& g = *GImGui;
  const std::string label = "##" + id;
  const bool pressed = ImGui::Selectable(label.c_str(), selected, ImGuiSelectableFlags_AllowDoubleClick,
                                         ImVec2(0, kM.rowHeight * s));
  if (id == picker.focusName) {
    // A folder listed anew gives its row the focus even when it has the same
    // name as the one before. The cursor shows, so Enter (or the gamepad's A)
    // opens the row at once.
    if (picker.focusPending) {
      requestFocusTarget();
      picker.focusPending = false;
      ImGui::ScrollToItem(ImGuiScrollFlags_KeepVisibleEdgeY);
    }
    focusTarget();
    g.NavCursorVisible = true;
  }
  if (ImGui::IsItemFocused() && g.NavCursorVisible) picker.selected = id;
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float iconPx = kM.iconSize * s;
  drawIcon(dl, ImVec2(a.x + kM.rowPadX * s, (a.y + b.y - iconPx) / 2), iconPx, icon);

  ImFont* f = textFont();
  float nameRight = b.x - kM.rowPadX * s;
  if (!size.empty()) {
    const float px = kM.sizeSize * s;
    const ImVec2 ts = f->CalcTextSizeA(px, FLT_MAX, 0, size.c_str());
    dl->AddText(f, px, ImVec2(nameRight - ts.x, (a.y + b.y - ts.y) / 2), packColour(kSoftText, 1), size.c_str());
    nameRight -= ts.x + kM.sizeGap * s;
  }
  const float px = textSize * s;
  const float nameLeft = a.x + (kM.rowPadX + kM.iconGap) * s + iconPx;
  const std::string shown = middleThatFits(name, px, nameRight - nameLeft);
  const ImVec2 ns = f->CalcTextSizeA(px, FLT_MAX, 0, shown.c_str());
  const ImVec2 namePos(nameLeft, (a.y + b.y - ns.y) / 2);
  ImGui::PushFont(f, px);
  ImGui::PushStyleColor(ImGuiCol_Text, colourVec(kText, 1));
  ImGui::RenderTextEllipsis(dl, namePos, ImVec2(nameRight, b.y), nameRight, shown.c_str(), nullptr, &ns);
  ImGui::PopStyleColor();
  ImGui::PopFont();

  if (auto* trace = static_cast<WidgetTrace*>(ImGui::GetIO().UserData)) {
    WidgetTrace::Entry e;
    e.text = name;
    e.clickable = true;
    e.selected = selected;
    e.pressed = pressed;
    e.id = ImGui::GetItemID();
    e.min = a;
    e.max = b;
    trace->entries.push_back(e);
    if (shown != name) trace->entries.push_back({shown});
    if (!size.empty()) trace->entries.push_back({size});
  }
  if (!pressed) return false;
  const ImGuiIO& io = ImGui::GetIO();
  if (!clickOpens && io.MouseReleased[0] && !ImGui::IsMouseDoubleClicked(0)) {
    picker.selected = id;
    return false;
  }
  return true;
}

// What a row asked for this frame, done after the listing is drawn.
struct RowAction {
  enum { None, Enter, Choose } kind = None;
  std::string path, focus;
};

RowAction openRow(const DiscPicker& picker, const std::string& id) {
  if (id == kParentRow) {
    const std::string parent = plat::parentFolder(picker.folder);
    return {RowAction::Enter, parent, plat::pathToUtf8(plat::pathFromUtf8(picker.folder).filename())};
  }
  for (const plat::FolderEntry& e : picker.entries)
    if (e.name == id)
      return {e.folder ? RowAction::Enter : RowAction::Choose, plat::joinPath(picker.folder, e.name), {}};
  return {};
}

// What a path typed into the path line leads to: a disc image is chosen (the
// check says so if it is not there), anything else is gone into as a folder.
RowAction openTyped(const DiscPicker& picker, std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  if (text.empty()) return {};
  if (text[0] == '~')
    for (const plat::Place& p : picker.places)
      if (p.kind == plat::PlaceKind::Home) text = p.path + text.substr(1);
  return {isDiscImageName(text) ? RowAction::Choose : RowAction::Enter, text, {}};
}

void apply(App& app, const RowAction& action) {
  if (action.kind == RowAction::Enter && !action.path.empty()) discPickerEnter(app.discPicker, action.path, action.focus);
  if (action.kind == RowAction::Choose) discPickerChoose(app, action.path);
}

// ---------------------------------------------------------------- keys

int rowIndex(const DiscPicker& picker, const std::string& name) {
  for (size_t i = 0; i < picker.entries.size(); ++i)
    if (picker.entries[i].name == name) return int(i);
  return -1;
}

void focusIndex(DiscPicker& picker, int index) {
  const bool parent = !plat::parentFolder(picker.folder).empty();
  const int last = int(picker.entries.size()) - 1;
  index = std::clamp(index, parent ? -1 : 0, last);
  if (index < 0 && !parent) return;
  picker.focusName = index < 0 ? std::string(kParentRow) : picker.entries[size_t(index)].name;
  picker.selected = picker.focusName;
  picker.focusPending = true;
}

// The keys the list answers itself, with `pageRows` rows in view: a page up
// or down (Page Up/Down, the shoulders), the ends (Home, End), and letters
// that jump to a name. The list owns the page and end keys, so the library's
// own navigation does not move the focus a second time.
void listKeys(DiscPicker& picker, int pageRows, ImGuiID owner, double now) {
  const ImGuiKey owned[] = {ImGuiKey_PageUp, ImGuiKey_PageDown, ImGuiKey_Home, ImGuiKey_End};
  for (ImGuiKey k : owned) ImGui::SetKeyOwner(k, owner);
  int current = picker.selected == kParentRow ? -1 : rowIndex(picker, picker.selected);
  const int last = int(picker.entries.size()) - 1;
  auto pressed = [&](ImGuiKey k) { return ImGui::IsKeyPressed(k, ImGuiInputFlags_Repeat, owner); };
  if (pressed(ImGuiKey_PageDown) || ImGui::IsKeyPressed(ImGuiKey_GamepadR1, true))
    focusIndex(picker, current + pageRows);
  if (pressed(ImGuiKey_PageUp) || ImGui::IsKeyPressed(ImGuiKey_GamepadL1, true)) focusIndex(picker, current - pageRows);
  if (pressed(ImGuiKey_Home)) focusIndex(picker, -1);
  if (pressed(ImGuiKey_End)) focusIndex(picker, last);

  const ImGuiIO& io = ImGui::GetIO();
  if (io.KeyCtrl || io.KeyAlt) return;
  for (int i = 0; i < io.InputQueueCharacters.Size; ++i) {
    const unsigned c = io.InputQueueCharacters[i];
    if (c < 0x20 || c == 0x7F) continue;
    if (now - picker.typedAt > kTypingGap) picker.typed.clear();
    picker.typedAt = now;
    if (picker.typed.empty() && c == ' ') continue;  // Space presses the focused row
    char utf8[5] = {};
    ImTextCharToUtf8(utf8, c);
    // A path typed from its start opens the path line.
    if (picker.typed.empty() && (c == '/' || c == '~')) {
      picker.editingPath = true;
      picker.pathText = utf8;
      return;
    }
    // The same letter again steps through the names it starts; more letters narrow the name down.
    const bool again = picker.typed == utf8;
    if (!again) picker.typed += utf8;
    const int found = discPickerFind(
        picker, picker.typed, again || picker.typed.size() == std::strlen(utf8) ? current + 1 : std::max(current, 0));
    if (found >= 0) focusIndex(picker, current = found);
  }
}

}  // namespace

// ---------------------------------------------------------------- the modal

void drawDiscPicker(App& app) {
  DiscPicker& picker = app.discPicker;
  const double now = plat::nowSeconds();
  pollDiscPicker(picker, now);
  const float s = uiScale;
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  const float W = vp->Size.x, H = vp->Size.y;
  if (picker.open && !ImGui::IsPopupOpen(kPopup)) ImGui::OpenPopup(kPopup);

  // Rectangles first: the modal, its body between the heading and the buttons, the side column.
  const ImVec2 size(std::min(kM.maxWidth * s, W - 2 * kM.edge * s), std::min(kM.maxHeight * s, H - 2 * kM.edge * s));
  const float innerW = size.x - 2 * kM.padX * s, innerH = size.y - 2 * kM.padY * s;
  const float spacing = ImGui::GetStyle().ItemSpacing.y;
  const float headingH = spacedTextSize("Ag", 30, 0.5f).y;
  const float pathH = textFont()->CalcTextSizeA(kM.pathSize * s, FLT_MAX, 0, "Ag").y + 2 * kM.pathPadY * s;
  const float bodyH = std::max(kM.rowHeight * s, innerH - headingH - pathH - kM.buttonH * s - 3 * spacing);
  const float sideW = std::min(kM.sideWidth * s, innerW * kM.sideMaxShare);
  const float listW = innerW - sideW - kM.sideGap * s;
  const int pageRows = std::max(1, int(bodyH / (kM.rowHeight * s + spacing)) - 1);

  ImGui::SetNextWindowPos(ImVec2(W / 2, H / 2), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(kM.padX * s, kM.padY * s));
  const bool shown =
      ImGui::BeginPopupModal(kPopup, nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                                  ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                                  ImGuiWindowFlags_NoSavedSettings);
  ImGui::PopStyleVar();
  if (!shown) return;
  if (!picker.open) {
    ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return;
  }

  heading(tr("Select your disc image", "Choisir votre image disque"), kText);

  // The path line: the folder, its end kept; clicked (or Ctrl+L, or a typed
  // "/") it becomes a field to type a path into.
  RowAction action;
  const bool wasEditing = picker.editingPath;
  const ImGuiID fieldShown = ImGui::GetID("##pathfieldshown");
  ImGui::PushFont(textFont(), kM.pathSize * s);
  if (picker.editingPath) {
    char buffer[4096];
    std::snprintf(buffer, sizeof buffer, "%s", picker.pathText.c_str());
    ImGui::SetNextItemWidth(innerW);
    // Asked once, on the field's first frame: asking again before the field
    // takes the keys would restart the request.
    if (!ImGui::GetStateStorage()->GetBool(fieldShown)) ImGui::ActivateItemByID(ImGui::GetID("##pathfield"));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(kM.rowPadX * s, kM.pathPadY * s));
    const bool entered = ImGui::InputText("##pathfield", buffer, sizeof buffer, ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::PopStyleVar();
    ImGui::GetStateStorage()->SetBool(fieldShown, true);
    picker.pathText = buffer;
    if (entered) action = openTyped(picker, picker.pathText);
    if (entered || ImGui::IsItemDeactivated()) picker.editingPath = false;
  } else {
    ImGui::GetStateStorage()->SetBool(fieldShown, false);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    if (ImGui::InvisibleButton("##pathline", ImVec2(innerW, pathH))) {
      picker.editingPath = true;
      picker.pathText = picker.folder;
    }
    const std::string path = tailThatFits(picker.folder, kM.pathSize * s, innerW - 2 * kM.rowPadX * s);
    ImGui::GetWindowDrawList()->AddText(textFont(), kM.pathSize * s,
                                        ImVec2(at.x + kM.rowPadX * s, at.y + kM.pathPadY * s), packColour(kDimText, 1),
                                        path.c_str());
    if (auto* trace = static_cast<WidgetTrace*>(ImGui::GetIO().UserData)) trace->entries.push_back({path});
  }
  ImGui::PopFont();

  ImGui::BeginChild("##places", ImVec2(sideW, bodyH), ImGuiChildFlags_NavFlattened);
  for (size_t i = 0; i < picker.places.size(); ++i) {
    const plat::Place& p = picker.places[i];
    const bool named = p.kind != plat::PlaceKind::Removable && p.kind != plat::PlaceKind::Drive;
    if (row(picker, "place" + std::to_string(i), placeLabel(p), {}, named ? Icon::Folder : Icon::Drive,
            p.path == picker.folder, kM.placeSize, true))
      action = {RowAction::Enter, p.path, {}};
  }
  ImGui::EndChild();

  ImGui::SameLine(0, kM.sideGap * s);
  ImGui::BeginChild("##entries", ImVec2(listW, bodyH), ImGuiChildFlags_NavFlattened);
  const bool listFocused = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows);
  if (!picker.editingPath && !wasEditing && listFocused && !ImGui::GetIO().WantTextInput)
    listKeys(picker, pageRows, ImGui::GetID("##keys"), now);
  if (!plat::parentFolder(picker.folder).empty() &&
      row(picker, kParentRow, tr("Parent folder", "Dossier parent"), {}, Icon::Parent, picker.selected == kParentRow,
          kM.nameSize))
    action = openRow(picker, kParentRow);
  const float noteW = listW - ImGui::GetStyle().ScrollbarSize;
  if (discPickerStuck(picker, now)) {
    gap(4);
    notice(tr("This folder does not answer.", "Ce dossier ne répond pas."),
           tr("The drive may be disconnected or asleep. Choose another place, or wait.",
              "Le lecteur est peut-être déconnecté ou en veille. Choisissez un autre emplacement, ou patientez."),
           kAmber, noteW);
  } else if (picker.reading) {
    gap(4);
    styledText(tr("Reading the folder…", "Lecture du dossier…"), kM.emptySize, kSoftText);
  } else if (!picker.error.empty()) {
    gap(4);
    notice(tr("This folder cannot be read.", "Ce dossier ne peut pas être lu."), picker.error, kAmber, noteW);
  } else if (picker.entries.empty()) {
    gap(4);
    styledText(tr("No folders or disc images here.", "Aucun dossier ni image disque ici."), kM.emptySize,
               kSoftText);
  }
  // Only the rows in view are drawn; the one given the focus is drawn wherever it is.
  ImGuiListClipper clipper;
  clipper.Begin(int(picker.entries.size()));
  if (picker.focusPending)
    if (const int focus = rowIndex(picker, picker.focusName); focus >= 0) clipper.IncludeItemByIndex(focus);
  while (clipper.Step())
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
      const plat::FolderEntry& e = picker.entries[size_t(i)];
      if (row(picker, e.name, e.name, e.folder ? std::string() : sizeText(e.size, uiFrench),
              e.folder ? Icon::Folder : Icon::Disc, picker.selected == e.name, kM.nameSize))
        action = openRow(picker, e.name);
    }
  ImGui::EndChild();

  // The hidden toggle at the left; the buttons at the right, the way out before the way in.
  const float rowY = ImGui::GetCursorPosY();
  if (pill(tr("Show hidden##hidden", "Afficher les masqués##hidden"), picker.showHidden, kM.toggleFont, true)) {
    picker.showHidden = !picker.showHidden;
    discPickerFilter(picker);
  }
  const float buttonsW = 2 * kM.buttonW * s + kM.buttonGap * s;
  ImGui::SameLine();
  ImGui::SetCursorPos(ImVec2(kM.padX * s + innerW - buttonsW, rowY));
  if (button(tr("Cancel###pickercancel", "Annuler###pickercancel"), ImVec2(kM.buttonW * s, kM.buttonH * s),
             Secondary, true, kM.buttonFont))
    closeDiscPicker(app);
  ImGui::SameLine(0, kM.buttonGap * s);
  if (button(tr("Open###pickeropen", "Ouvrir###pickeropen"), ImVec2(kM.buttonW * s, kM.buttonH * s), Primary,
             !picker.selected.empty() && openRow(picker, picker.selected).kind != RowAction::None, kM.buttonFont))
    action = openRow(picker, picker.selected);

  // Back, with Backspace or the gamepad's B: up a folder, and out at a root.
  const bool focused = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows);
  const bool typing = picker.editingPath || wasEditing;
  if (focused && !typing && upPressed()) {
    if (plat::parentFolder(picker.folder).empty()) closeDiscPicker(app);
    else action = openRow(picker, kParentRow);
  } else if (!typing && ImGui::IsKeyPressed(ImGuiKey_Escape, false)) {
    // Escape in the path line only leaves the line.
    closeDiscPicker(app);
  }
  if (focused && !typing && ImGui::IsKeyChordPressed(ImGuiMod_Ctrl | ImGuiKey_L)) {
    picker.editingPath = true;
    picker.pathText = picker.folder;
  }

  apply(app, action);
  if (!picker.open) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}
