// The Dear ImGui style and the custom widgets. Nothing the user clicks uses the
// library's stock look: every widget is an invisible button or a dummy item
// for layout, hover and focus, painted with draw-list primitives. Focus and
// the gamepad's ring are ui/focus.cpp's.
//
// Index
//   Tables ........... the widgets' measures and colours
//   Helpers .......... text sizes, the trace, the invisible item, glow rings
//   Language, fonts .. tr, trs, textFont
//   Style ............ colours packed, the high-contrast look, the library's style
//   Text ............. gap, styledText, styledParagraph, spaced and glowing text, heading, notice
//   Buttons .......... button, pill, switchPill, actionRow
//   Timed elements ... the mark that keeps the frame loop drawing
//   Shapes ........... progressBar, the card, stepIcon, spinner
#include "ui/style.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/app.h"
#include "app/window.h"
#include "ui/focus.h"
#include "ui/palette.h"
#include "ui/views.h"

namespace {

// ---- Tables

// Widget measures at scale 1.
struct WidgetMeasures {
  float glowRingStep = 1.6f;       // glowText halo ring radius step
  // A text halo is eight offset copies of the text per ring, a shape's glow one
  // rectangle per ring: the text keeps to three, where a fourth would cost
  // another eight copies of every heading for a ring too faint to see.
  int textGlowRings = 3;
  float boldOffsetX = 0.55f;       // faux-bold copies
  float boldOffsetY = 0.3f;
  float headingSize = 30, headingSpacing = 0.5f, headingGlow = 0.5f;
  float noticePadX = 18, noticePadY = 12, noticeTitleSize = 19, noticeBodySize = 15, noticeBodyGap = 6;
  float noticeRounding = 12, noticeAccent = 4;
  float buttonPadW = 44, buttonPadH = 22, linkPad = 4, buttonMaxRadius = 16, textLift = 1;
  float ringStep = 2.5f;           // grown rectangles of a glow
  int shapeGlowRings = 4;
  float primaryOutline = 1.2f, primaryBoldX = 0.5f;
  float pillPadW = 30, pillPadH = 14;
  float rowButtonHeight = 42, rowButtonFont = 18, rowGap = 18, rowTextTop = 9, rowWrapGap = 20, rowTextSize = 17;
  float sheenWidth = 40, sheenSpeed = 160;
  float cardShadowTop = 6, cardShadowBottom = 10, cardShadowRounding = 16, cardRounding = 14, cardSheenInset = 14,
        cardSheenHeight = 40;
  float stepRadius = 9, stepLine = 1.5f, markLine = 2;
  // Parts of a step icon, as fractions of its radius.
  float pendingRing = 0.7f, runningDot = 0.75f, crossHalf = 0.4f;
  float spinnerLine = 3;
  int spinnerSegments = 32;
};
constexpr WidgetMeasures kW;

// The widgets' own colours and alphas; the colours the screens share are in
// palette.h. An alpha is a fraction of 1 unless its name ends in Byte: those
// were tuned as bytes and are kept as bytes so the picture stays the same.
struct WidgetColours {
  // Dear ImGui's own widgets: the resolution list's popup, frames, scrollbars.
  uint32_t popupRgb = 0x060B20;          // popup background, near black blue
  float popupAlpha = 0.97f;
  float borderAlpha = 0.18f;             // outline blue for borders and separators
  float frameAlpha = 0.35f;              // deep blue behind frames and stock buttons
  uint32_t frameHoveredRgb = 0x3250AA;   // a frame under the mouse
  float frameHoveredAlpha = 0.45f;
  uint32_t frameActiveRgb = 0x4664C8;    // a frame being clicked
  float frameActiveAlpha = 0.55f;
  uint32_t scrollGrabRgb = 0x6E8CE6;     // the scrollbar's handle at rest
  float scrollGrabAlpha = 0.5f;
  float scrollGrabHoveredAlpha = 0.7f;   // accent blue
  float scrollGrabActiveAlpha = 0.8f;    // accent violet
  float headerAlpha = 0.22f;             // accent violet behind a selected list entry
  float headerHoveredAlpha = 0.28f;      // accent blue behind a hovered one
  float headerActiveAlpha = 0.4f;        // accent violet behind a clicked one
  uint32_t textSelectedRgb = 0x6E96FF;   // selected text in a field
  float textSelectedAlpha = 0.4f;
  uint32_t modalDimRgb = 0x01030A;       // over the window behind a modal
  float modalDimAlpha = 0.7f;

  // Every widget.
  uint32_t haloRgb = 0x6E9BFF;           // glowText's halo
  float haloAlpha = 0.1f;                // the inner halo ring at glow 1; ring i has 1/i of it
  float disabledAlpha = 0.4f;            // a disabled widget's fills and edges are multiplied by it
  unsigned textByte = 0xFF, disabledTextByte = 0x66;  // a label enabled and disabled

  // A notice, in the colour it is given: a faint fill, an edge, a bar on the left.
  float noticeFillAlpha = 0.08f, noticeEdgeAlpha = 0.45f, noticeBarAlpha = 0.9f;

  // The primary button: a blue to violet gradient with dark text.
  float primaryGlowAlpha = 0.056f, primaryGlowLitAlpha = 0.112f;  // accent blue rings, at rest and hovered or focused
  uint32_t primaryLeftRgb = 0x7398EA, primaryRightRgb = 0xA88EEA;  // the gradient at rest
  uint32_t primaryHeldLeftRgb = 0x6B8DD8, primaryHeldRightRgb = 0x9B83D8;  // and held down
  uint32_t primaryEdgeRgb = 0xDBE7FF;    // the light outline
  float primaryEdgeAlpha = 0.55f;
  uint32_t primaryTextRgb = 0x050B26;    // dark text on the bright fill

  // Secondary and danger buttons: a deep blue fill, an outline, glow when lit.
  float secondaryGlowAlpha = 0.049f;
  unsigned secondaryFillByte = 0x59, secondaryHoveredByte = 0x7F, secondaryHeldByte = 0x99;
  unsigned secondaryDisabledFillByte = 0x23, secondaryDisabledHoveredByte = 0x33, secondaryDisabledHeldByte = 0x3D;
  float secondaryEdgeAlpha = 0.25f, secondaryEdgeLitAlpha = 0.55f;

  // A link: light blue text, text colour and an underline when hovered.
  uint32_t linkRgb = 0x9EC0FF;
  float linkUnderlineAlpha = 0.8f;

  // A pill: violet when selected, deep blue under the mouse or focus.
  float pillGlowAlpha = 0.042f, pillFillAlpha = 0.2f, pillEdgeAlpha = 0.65f;
  unsigned pillLitByte = 0x72;

  // The progress bar: a deep blue track, an accent gradient and a white sheen.
  unsigned barTrackByte = 0x5A, barEdgeByte = 0x2E;
  float barGlowAlpha = 0.063f;
  uint32_t sheenRgb = 0xFFFFFF;
  unsigned sheenByte = 0x3C;

  // The content card: a shadow, a dark body, a sheen along the top, an outline.
  uint32_t cardShadowRgb = 0x000000;
  unsigned cardShadowByte = 0x46;
  uint32_t cardBodyRgb = 0x080E24;
  unsigned cardBodyByte = 0xCD, cardSheenByte = 0x3C, cardEdgeByte = 0x2E;

  // The step icons: pending ring, running pulse, done and skipped checks, failed cross.
  float pendingAlpha = 0.8f;              // dim text
  unsigned runningPulseByte = 0x26;       // accent blue
  unsigned doneFillByte = 0x38, doneEdgeByte = 0xE5, doneCheckByte = 0xFF;        // green
  unsigned skippedFillByte = 0x1E, skippedEdgeByte = 0x7F, skippedCheckByte = 0x99;  // green, fainter
  unsigned failedFillByte = 0x38;         // red
};
constexpr WidgetColours kC;

// The high-contrast look, on a black background. Each colour of the normal
// look has a bright variant for lines and text (at least 7:1 on black) and a
// dark one for fills (white text on it at least 7:1); the three alphas sort a
// colour's use: below the first a glow (dropped), below the second a fill.
constexpr HighContrastColour kHighContrast[] = {
    {kText, 0xFFFFFF, 0x000000},
    {kSoftText, 0xFFFFFF, 0x000000},
    {kDimText, 0xE0E0E0, 0x000000},
    {kAccentBlue, 0x9CC4FF, 0x1A3366},
    {kAccentViolet, 0xD2BEFF, 0x3A2A80},
    {kOutlineBlue, 0xFFFFFF, 0x000000},
    {kDeepBlue, 0x000000, 0x000000},
    {kGreen, 0x6BFFB8, 0x0B3D24},
    {kAmber, 0xFFD37F, 0x4A3300},
    {kRed, 0xFF9AA5, 0x4D0A12},
    {kC.popupRgb, 0x000000, 0x000000},
    {kC.modalDimRgb, 0x000000, 0x000000},
    {kC.cardBodyRgb, 0x000000, 0x000000},
    {kC.cardShadowRgb, 0x000000, 0x000000},
    {kC.primaryLeftRgb, 0xFFE500, 0xFFE500},
    {kC.primaryRightRgb, 0xFFE500, 0xFFE500},
    {kC.primaryHeldLeftRgb, 0xFFF27F, 0xFFF27F},
    {kC.primaryHeldRightRgb, 0xFFF27F, 0xFFF27F},
    {kC.primaryEdgeRgb, 0xFFFFFF, 0xFFFFFF},
    {kC.primaryTextRgb, 0x000000, 0x000000},
    {kC.linkRgb, 0xFFE500, 0x000000},
    {kFocusRing, 0xFFE500, 0xFFE500},
    {kC.sheenRgb, 0x000000, 0x000000},
};
constexpr float kHighContrastGlowBelow = 0.15f, kHighContrastFillBelow = 0.3f;
// Lines and text keep a trace of their alpha (a disabled label stays dimmer)
// but never fall below this.
constexpr float kHighContrastLineFloor = 0.5f;

// The card under construction; cards never nest.
ImVec2 cardOrigin;
float cardWidth = 0, cardMargin = 0;

float S() { return uiScale; }

// ---- Helpers

ImVec2 textSize(ImFont* f, float px, const std::string& text, float wrap = 0) {
  return f->CalcTextSizeA(px, FLT_MAX, wrap, text.data(), text.data() + text.size());
}

size_t utf8Length(const char* p) {
  const unsigned char c = static_cast<unsigned char>(*p);
  if (c < 0x80) return 1;
  if ((c >> 5) == 6) return 2;
  if ((c >> 4) == 14) return 3;
  if ((c >> 3) == 30) return 4;
  return 1;
}

void trace(const std::string& text, bool clickable = false, bool enabled = true, TraceRole role = TraceRole::Text) {
  if (auto* t = static_cast<WidgetTrace*>(ImGui::GetIO().UserData)) {
    t->entries.push_back({text, clickable, enabled});
    t->entries.back().role = role;
  }
}

struct ItemState {
  bool clicked, hovered, held, focused;
};

// An invisible button, disabled when asked, with the states the painters read.
ItemState invisibleItem(const char* id, ImVec2 size, bool enabled) {
  if (!enabled) ImGui::BeginDisabled();
  // Invisible buttons stay out of keyboard navigation unless asked; ours are real buttons.
  const bool pressed = ImGui::InvisibleButton(id, size, ImGuiButtonFlags_EnableNav);
  focusableItem();
  ItemState st{};
  st.clicked = pressed && enabled;
  st.hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
  st.held = ImGui::IsItemActive();
  st.focused = ImGui::IsItemFocused() && GImGui->NavCursorVisible;
  if (!enabled) ImGui::EndDisabled();
  if (auto* t = static_cast<WidgetTrace*>(ImGui::GetIO().UserData); t && !t->entries.empty()) {
    t->entries.back().min = ImGui::GetItemRectMin();
    t->entries.back().max = ImGui::GetItemRectMax();
    t->entries.back().id = ImGui::GetItemID();
    t->entries.back().pressed = st.clicked;
  }
  return st;
}

}  // namespace

void glowRings(ImDrawList* dl, ImVec2 a, ImVec2 b, float radius, uint32_t rgb, float alpha, bool alphaAsByte) {
  for (int i = 1; i <= kW.shapeGlowRings; ++i) {
    const float e = kW.ringStep * float(i) * S();
    const ImU32 col =
        alphaAsByte ? packColourByte(rgb, unsigned(alpha / float(i) * 255.0f)) : packColour(rgb, alpha / float(i));
    dl->AddRectFilled(ImVec2(a.x - e, a.y - e), ImVec2(b.x + e, b.y + e), col, radius + e);
  }
}

// ---- Language, fonts

float uiTextScale = 1.0f;

float textPx(float size) { return size * uiScale * uiTextScale; }

const char* tr(const char* english, const char* french) {
  if (ImGui::GetCurrentContext())
    if (auto* t = static_cast<WidgetTrace*>(ImGui::GetIO().UserData)) t->languagePairs.emplace(english, french);
  return uiFrench ? french : english;
}

std::string trs(const char* english, const char* french) { return tr(english, french); }

ImFont* textFont() { return uiFont ? uiFont : ImGui::GetFont(); }

// ---- Style

namespace {
bool highContrast = false;

ImU32 packShown(uint32_t rgb, unsigned alphaByte) {
  const ImU32 r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  return r | (g << 8) | (b << 16) | (ImU32(alphaByte & 0xFF) << 24);
}

// The relative luminance of a colour, as the contrast ratio is defined on.
double luminance(uint32_t rgb) {
  auto channel = [](uint32_t c) {
    const double v = double(c & 0xFF) / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(rgb >> 16) + 0.7152 * channel(rgb >> 8) + 0.0722 * channel(rgb);
}
}  // namespace

std::span<const HighContrastColour> highContrastTable() { return kHighContrast; }

double contrastRatio(uint32_t a, uint32_t b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void setHighContrastLook(bool on) {
  if (on == highContrast) return;
  highContrast = on;
  if (ImGui::GetCurrentContext()) applyStyle();
}

bool highContrastLook() { return highContrast; }

ShownColour contrastColour(uint32_t rgb, float alpha) {
  if (!highContrast) return {rgb, alpha};
  if (alpha < kHighContrastGlowBelow) return {rgb, 0};
  const HighContrastColour* known = nullptr;
  for (const HighContrastColour& c : kHighContrast)
    if (c.normal == rgb) known = &c;
  // A colour without its own entry: light ones are lines and text, dark ones fills.
  const uint32_t bright = known ? known->bright : luminance(rgb) > 0.18 ? 0xFFFFFF : 0x000000;
  const uint32_t dark = known ? known->dark : 0x000000;
  if (alpha < kHighContrastFillBelow) return {dark, 1};
  return {bright, kHighContrastLineFloor + (1 - kHighContrastLineFloor) * alpha};
}

ImU32 packColour(uint32_t rgb, float alpha) {
  const float a = std::clamp(alpha, 0.0f, 1.0f);
  return packColourByte(rgb, unsigned(a * 255.0f));
}

ImU32 packColourByte(uint32_t rgb, unsigned alphaByte) {
  if (!highContrast) return packShown(rgb, alphaByte);
  const ShownColour c = contrastColour(rgb, float(alphaByte & 0xFF) / 255.0f);
  return packShown(c.rgb, unsigned(std::clamp(c.alpha, 0.0f, 1.0f) * 255.0f));
}

ImVec4 colourVec(uint32_t rgb, float alpha) {
  const ShownColour c = contrastColour(rgb, alpha);
  return ImVec4(float((c.rgb >> 16) & 0xFF) / 255.0f, float((c.rgb >> 8) & 0xFF) / 255.0f, float(c.rgb & 0xFF) / 255.0f,
                c.alpha);
}

void applyStyle() {
  const float s = S();
  ImGuiStyle& st = ImGui::GetStyle();
  st.FontSizeBase = 20 * s;
  st.WindowPadding = ImVec2(0, 0);
  st.WindowRounding = 14 * s;
  st.WindowBorderSize = 0;
  st.ChildRounding = 14 * s;
  st.PopupRounding = 12 * s;
  st.PopupBorderSize = 1;
  st.FramePadding = ImVec2(14 * s, 9 * s);
  st.FrameRounding = 12 * s;
  st.FrameBorderSize = 1;
  st.ItemSpacing = ImVec2(12 * s, 12 * s);
  st.ItemInnerSpacing = ImVec2(10 * s, 8 * s);
  st.ScrollbarSize = 12 * s;
  st.ScrollbarRounding = 10 * s;
  st.GrabRounding = 10 * s;
  st.SelectableTextAlign = ImVec2(0, 0.5f);

  ImVec4* c = st.Colors;
  const ImVec4 clear(0, 0, 0, 0);
  c[ImGuiCol_Text] = colourVec(kText, 1);
  c[ImGuiCol_TextDisabled] = colourVec(kDimText, 1);
  c[ImGuiCol_WindowBg] = c[ImGuiCol_ChildBg] = c[ImGuiCol_BorderShadow] = c[ImGuiCol_ScrollbarBg] = clear;
  c[ImGuiCol_PopupBg] = colourVec(kC.popupRgb, kC.popupAlpha);
  // Frames keep a visible edge in the high-contrast look, where a faint one would vanish.
  c[ImGuiCol_Border] = c[ImGuiCol_Separator] = colourVec(kOutlineBlue, highContrast ? 1.0f : kC.borderAlpha);
  c[ImGuiCol_FrameBg] = c[ImGuiCol_Button] = colourVec(kDeepBlue, kC.frameAlpha);
  c[ImGuiCol_FrameBgHovered] = c[ImGuiCol_ButtonHovered] = colourVec(kC.frameHoveredRgb, kC.frameHoveredAlpha);
  c[ImGuiCol_FrameBgActive] = c[ImGuiCol_ButtonActive] = colourVec(kC.frameActiveRgb, kC.frameActiveAlpha);
  c[ImGuiCol_ScrollbarGrab] = colourVec(kC.scrollGrabRgb, kC.scrollGrabAlpha);
  c[ImGuiCol_ScrollbarGrabHovered] = colourVec(kAccentBlue, kC.scrollGrabHoveredAlpha);
  c[ImGuiCol_ScrollbarGrabActive] = colourVec(kAccentViolet, kC.scrollGrabActiveAlpha);
  c[ImGuiCol_CheckMark] = colourVec(kGreen, 1);
  c[ImGuiCol_SliderGrab] = c[ImGuiCol_PlotHistogram] = colourVec(kAccentBlue, 1);
  c[ImGuiCol_SliderGrabActive] = colourVec(kAccentViolet, 1);
  c[ImGuiCol_Header] = colourVec(kAccentViolet, kC.headerAlpha);
  c[ImGuiCol_HeaderHovered] = colourVec(kAccentBlue, kC.headerHoveredAlpha);
  c[ImGuiCol_HeaderActive] = colourVec(kAccentViolet, kC.headerActiveAlpha);
  c[ImGuiCol_TextSelectedBg] = colourVec(kC.textSelectedRgb, kC.textSelectedAlpha);
  c[ImGuiCol_NavCursor] = colourVec(kFocusRing, 1);
  c[ImGuiCol_ModalWindowDimBg] = colourVec(kC.modalDimRgb, kC.modalDimAlpha);
}

// ---- Text

void gap(float n) { ImGui::Dummy(ImVec2(1, n * S())); }

void styledText(const std::string& text, float size, uint32_t rgb, float alpha) {
  trace(text);
  ImGui::PushFont(textFont(), textPx(size));
  ImGui::PushStyleColor(ImGuiCol_Text, colourVec(rgb, alpha));
  ImGui::PushTextWrapPos(-1.0f);  // one line, even inside a card that wraps
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

void styledParagraph(const std::string& text, float size, uint32_t rgb, float alpha) {
  trace(text);
  ImGui::PushFont(textFont(), textPx(size));
  ImGui::PushStyleColor(ImGuiCol_Text, colourVec(rgb, alpha));
  // TextWrapped only wraps at the window edge when no wrap position is pushed.
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  const bool pushed = w->DC.TextWrapPos < 0.0f;
  if (pushed) ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  if (pushed) ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

ImVec2 spacedTextSize(const std::string& text, float size, float spacing) {
  const float px = textPx(size);
  ImVec2 sz = textSize(textFont(), px, text);
  if (spacing > 0 && !text.empty()) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); i += utf8Length(text.data() + i)) ++count;
    sz.x += spacing * S() * float(count - 1);
  }
  return sz;
}

float drawSpacedText(ImDrawList* dl, ImVec2 pos, const std::string& text, float pixelSize, ImU32 colour,
                     float spacing) {
  ImFont* f = textFont();
  if (spacing <= 0) {
    dl->AddText(f, pixelSize, pos, colour, text.data(), text.data() + text.size());
    return textSize(f, pixelSize, text).x;
  }
  float x = pos.x;
  for (size_t i = 0; i < text.size();) {
    const size_t n = std::min(utf8Length(text.data() + i), text.size() - i);
    const char* b = text.data() + i;
    dl->AddText(f, pixelSize, ImVec2(x, pos.y), colour, b, b + n);
    x += f->CalcTextSizeA(pixelSize, FLT_MAX, 0, b, b + n).x + spacing * S();
    i += n;
  }
  return x - pos.x;
}

void glowText(ImVec2 p, const std::string& text, float size, uint32_t rgb, float spacing, bool bold, float glow) {
  trace(text);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float s = S(), px = textPx(size);
  if (glow > 0) {
    for (int i = 1; i <= kW.textGlowRings; ++i) {
      const float r = kW.glowRingStep * float(i) * s;
      const ImU32 col = packColourByte(kC.haloRgb, unsigned(glow * 255.0f * kC.haloAlpha / float(i)));
      for (int j = 0; j < 8; ++j) {
        const double th = double(j) * 3.14159265358979323846 / 4;
        drawSpacedText(dl, ImVec2(p.x + r * float(std::cos(th)), p.y + r * float(std::sin(th))), text, px, col,
                       spacing);
      }
    }
  }
  const ImU32 col = packColour(rgb, 1);
  drawSpacedText(dl, p, text, px, col, spacing);
  if (bold) {
    drawSpacedText(dl, ImVec2(p.x + kW.boldOffsetX * s, p.y), text, px, col, spacing);
    drawSpacedText(dl, ImVec2(p.x + kW.boldOffsetY * s, p.y + kW.boldOffsetY * s), text, px, col, spacing);
  }
}

void heading(const std::string& text, uint32_t rgb) {
  glowText(ImGui::GetCursorScreenPos(), text, kW.headingSize, rgb, kW.headingSpacing, true, kW.headingGlow);
  traceRole(TraceRole::Heading);
  ImGui::Dummy(spacedTextSize(text, kW.headingSize, kW.headingSpacing));
}

void notice(const std::string& title, const std::string& body, uint32_t rgb, float width) {
  const float s = S();
  trace(title, false, true, TraceRole::Notice);
  if (!body.empty()) trace(body, false, true, TraceRole::NoticeBody);
  const ImVec2 p = ImGui::GetCursorScreenPos();
  ImFont* mono = monoFont ? monoFont : textFont();
  // Rectangles first.
  const float c = width - 2 * kW.noticePadX * s;
  const ImVec2 titleSize = textSize(textFont(), textPx(kW.noticeTitleSize), title, c);
  float extra = 0;
  if (!body.empty()) extra = kW.noticeBodyGap * s + textSize(mono, textPx(kW.noticeBodySize), body, c).y;
  const float h = 2 * kW.noticePadY * s + titleSize.y + extra;
  const ImVec2 q(p.x + width, p.y + h);
  const float rr = kW.noticeRounding * s;

  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(p, q, packColour(rgb, kC.noticeFillAlpha), rr);
  dl->AddRect(p, q, packColour(rgb, kC.noticeEdgeAlpha), rr, 0, s);
  dl->AddRectFilled(p, ImVec2(p.x + kW.noticeAccent * s, q.y), packColour(rgb, kC.noticeBarAlpha), rr,
                    ImDrawFlags_RoundCornersLeft);
  const ImVec2 tp(p.x + kW.noticePadX * s, p.y + kW.noticePadY * s);
  dl->AddText(textFont(), textPx(kW.noticeTitleSize), tp, packColour(rgb, 1), title.data(), title.data() + title.size(),
              c);
  if (!body.empty())
    dl->AddText(mono, textPx(kW.noticeBodySize), ImVec2(tp.x, tp.y + titleSize.y + kW.noticeBodyGap * s),
                packColour(kSoftText, 1), body.data(), body.data() + body.size(), c);
  ImGui::Dummy(ImVec2(width, h));
}

// ---- Buttons

std::string drawnLabel(const char* label) {
  const char* end = std::strstr(label, "##");
  return end ? std::string(label, end) : std::string(label);
}

bool button(const char* label, ImVec2 size, ButtonKind kind, bool enabled, float fontSize) {
  const float s = S(), px = textPx(fontSize);
  const std::string text = drawnLabel(label);
  const ImVec2 ts = textSize(textFont(), px, text);
  const bool link = kind == Link;
  if (size.x <= 0) size.x = ts.x + (link ? kW.linkPad : kW.buttonPadW) * s;
  if (size.y <= 0) size.y = ts.y + (link ? kW.linkPad : kW.buttonPadH) * s;

  trace(text, true, enabled, link ? TraceRole::Link : TraceRole::Button);
  const ItemState st = invisibleItem(label, size, enabled);
  const float M = enabled ? 1.0f : kC.disabledAlpha;
  const unsigned textAlpha = enabled ? kC.textByte : kC.disabledTextByte;
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  const float w = b.x - a.x, h = b.y - a.y;
  const float r = std::min(h / 2, kW.buttonMaxRadius * s);
  const ImVec2 t(a.x + (w - ts.x) / 2, a.y + (h - ts.y) / 2 - kW.textLift * s);
  const bool lit = st.hovered || st.focused;

  ImDrawList* dl = ImGui::GetWindowDrawList();
  auto drawText = [&](ImVec2 at, uint32_t rgb) {
    dl->AddText(textFont(), px, at, packColourByte(rgb, textAlpha), text.data(), text.data() + text.size());
  };
  switch (kind) {
    case Primary: {
      if (enabled) glowRings(dl, a, b, r, kAccentBlue, lit ? kC.primaryGlowLitAlpha : kC.primaryGlowAlpha, true);
      const int v0 = dl->VtxBuffer.Size;
      dl->AddRectFilled(a, b, IM_COL32_WHITE, r);
      uint32_t c0 = kC.primaryLeftRgb, c1 = kC.primaryRightRgb;
      if (st.held) c0 = kC.primaryHeldLeftRgb, c1 = kC.primaryHeldRightRgb;
      else if (st.hovered) c0 = kAccentBlue, c1 = kAccentViolet;
      ImGui::ShadeVertsLinearColorGradientKeepAlpha(dl, v0, dl->VtxBuffer.Size, a, ImVec2(b.x, a.y),
                                                    packColour(c0, 1), packColour(c1, 1));
      dl->AddRect(a, b, packColour(kC.primaryEdgeRgb, kC.primaryEdgeAlpha * M), r, 0, kW.primaryOutline * s);
      drawText(t, kC.primaryTextRgb);
      drawText(ImVec2(t.x + kW.primaryBoldX * s, t.y), kC.primaryTextRgb);
      break;
    }
    case Secondary:
    case Danger: {
      const uint32_t tone = kind == Danger ? kRed : kAccentBlue;
      if (enabled && lit) glowRings(dl, a, b, r, tone, kC.secondaryGlowAlpha, true);
      const unsigned fill =
          enabled ? (st.held      ? kC.secondaryHeldByte
                     : st.hovered ? kC.secondaryHoveredByte
                                  : kC.secondaryFillByte)
                  : (st.held      ? kC.secondaryDisabledHeldByte
                     : st.hovered ? kC.secondaryDisabledHoveredByte
                                  : kC.secondaryDisabledFillByte);
      dl->AddRectFilled(a, b, packColourByte(kDeepBlue, fill), r);
      const float edge = (lit ? kC.secondaryEdgeLitAlpha : kC.secondaryEdgeAlpha) * M;
      dl->AddRect(a, b, packColour(kind == Danger ? kRed : kOutlineBlue, edge), r, 0, s);
      drawText(t, kind == Danger ? kRed : kText);
      break;
    }
    case Link: {
      drawText(t, lit ? kText : kC.linkRgb);
      if (st.hovered)
        dl->AddLine(ImVec2(t.x, t.y + ts.y), ImVec2(t.x + ts.x, t.y + ts.y), packColour(kText, kC.linkUnderlineAlpha),
                    s);
      break;
    }
  }
  return st.clicked;
}

bool pill(const char* label, bool selected, float fontSize, bool enabled) {
  const float s = S(), px = textPx(fontSize);
  const std::string text = drawnLabel(label);
  const ImVec2 ts = textSize(textFont(), px, text);
  trace(text, true, enabled, TraceRole::Pill);
  const ItemState st = invisibleItem(label, ImVec2(ts.x + kW.pillPadW * s, ts.y + kW.pillPadH * s), enabled);
  if (auto* t = static_cast<WidgetTrace*>(ImGui::GetIO().UserData); t && !t->entries.empty())
    t->entries.back().selected = selected;
  const float M = enabled ? 1.0f : kC.disabledAlpha;
  const unsigned textAlpha = enabled ? kC.textByte : kC.disabledTextByte;
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  const float w = b.x - a.x, h = b.y - a.y, r = h / 2;

  ImDrawList* dl = ImGui::GetWindowDrawList();
  uint32_t textRgb = kSoftText;
  if (selected) {
    glowRings(dl, a, b, r, kAccentViolet, kC.pillGlowAlpha, false);
    dl->AddRectFilled(a, b, packColour(kAccentViolet, kC.pillFillAlpha * M), r);
    dl->AddRect(a, b, packColour(kAccentViolet, kC.pillEdgeAlpha * M), r, 0, s);
    textRgb = kText;
  } else if (st.hovered || st.focused) {
    dl->AddRectFilled(a, b, packColourByte(kDeepBlue, kC.pillLitByte), r);
    textRgb = st.hovered ? kText : kSoftText;
  }
  dl->AddText(textFont(), px, ImVec2(a.x + (w - ts.x) / 2, a.y + (h - ts.y) / 2 - kW.textLift * s),
              packColourByte(textRgb, textAlpha), text.data(), text.data() + text.size());
  return st.clicked;
}

bool switchPill(const char* label, bool on, float fontSize, bool enabled) {
  const bool clicked = pill(label, on, fontSize, enabled);
  traceRole(TraceRole::Switch);
  return clicked;
}

void traceRole(TraceRole role) {
  if (auto* t = static_cast<WidgetTrace*>(ImGui::GetIO().UserData); t && !t->entries.empty())
    t->entries.back().role = role;
}

bool actionRow(const ActionRowLayout& layout, const char* label, const std::string& description, bool enabled,
               bool target) {
  const float s = S();
  const float y0 = ImGui::GetCursorPosY();
  const bool clicked = button(label, ImVec2(layout.labelWidth, kW.rowButtonHeight * s), Secondary, enabled,
                              kW.rowButtonFont);
  if (target) focusTarget();
  ImGui::SameLine(0, kW.rowGap * s);
  ImGui::SetCursorPosY(y0 + kW.rowTextTop * s);
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + layout.rowWidth - layout.labelWidth - kW.rowWrapGap * s);
  styledParagraph(description, kW.rowTextSize, kSoftText, 1);
  ImGui::PopTextWrapPos();
  ImGui::SetCursorPosY(
      std::max(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y, y0 + kW.rowButtonHeight * s));
  ImGui::Dummy(ImVec2(1, 0));
  return clicked;
}

// ---- Timed elements

namespace {
bool timedElementDrawn = false;
}  // namespace

void markTimedElement() { timedElementDrawn = true; }

bool takeTimedElementMark() {
  const bool marked = timedElementDrawn || ImGui::GetIO().WantTextInput;
  timedElementDrawn = false;
  return marked;
}

// ---- Shapes

void progressBar(float fraction, ImVec2 size, double time) {
  const float s = S();
  ImGui::Dummy(size);
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  const float w = b.x - a.x, h = b.y - a.y, r = h / 2;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(a, b, packColourByte(kDeepBlue, kC.barTrackByte), r);
  dl->AddRect(a, b, packColourByte(kOutlineBlue, kC.barEdgeByte), r, 0, s);
  const float f = std::clamp(fraction, 0.0f, 1.0f);
  if (!(f > 0)) return;
  const float x1 = a.x + std::max(w * f, h);
  const ImVec2 fillMax(x1, b.y);
  glowRings(dl, a, fillMax, r, kAccentBlue, kC.barGlowAlpha, false);
  const int v0 = dl->VtxBuffer.Size;
  dl->AddRectFilled(a, fillMax, IM_COL32_WHITE, r);
  ImGui::ShadeVertsLinearColorGradientKeepAlpha(dl, v0, dl->VtxBuffer.Size, a, ImVec2(a.x + w, a.y),
                                                packColour(kAccentBlue, 1), packColour(kAccentViolet, 1));
  if (f < 1) {
    markTimedElement();
    const float sw = kW.sheenWidth * s;
    const double period = double(x1 - a.x) + 2 * sw;
    const float offset = float(std::fmod(double(kW.sheenSpeed * s) * time, period));
    const float xc = a.x + offset - sw;
    const ImU32 clear = packColourByte(kC.sheenRgb, 0), bright = packColourByte(kC.sheenRgb, kC.sheenByte);
    dl->PushClipRect(a, fillMax, true);
    dl->AddRectFilledMultiColor(ImVec2(xc - sw, a.y), ImVec2(xc, b.y), clear, bright, bright, clear);
    dl->AddRectFilledMultiColor(ImVec2(xc, a.y), ImVec2(xc + sw, b.y), bright, clear, clear, bright);
    dl->PopClipRect();
  }
}

void beginCard(float width, float margin, float maxHeight) {
  const float s = S();
  cardOrigin = ImGui::GetCursorScreenPos();
  cardWidth = width;
  cardMargin = margin * s;
  // The card is a region of its own so that a view taller than the room left
  // scrolls (wheel, and keyboard focus) instead of running over the footer.
  // It shares the window's keyboard navigation, so Tab goes in and out of it.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(cardMargin, cardMargin));
  ImGui::BeginChild("##card", ImVec2(width, maxHeight),
                    ImGuiChildFlags_AlwaysUseWindowPadding | ImGuiChildFlags_NavFlattened,
                    ImGuiWindowFlags_NoBackground);
  ImGui::PopStyleVar();
  ImGui::BeginGroup();
  ImGui::PushTextWrapPos(width - cardMargin);
}

void endCard() {
  const float s = S();
  ImGui::PopTextWrapPos();
  ImGui::EndGroup();
  const ImGuiWindow* region = ImGui::GetCurrentWindow();
  // The card ends below its view, or at the region's edge when the view scrolls.
  const float bottom = std::min(ImGui::GetItemRectMax().y + cardMargin, region->Pos.y + region->Size.y);
  ImGui::EndChild();
  const ImVec2 o = cardOrigin;
  // Drawn into the window behind the region, so the view paints over it.
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(ImVec2(o.x, o.y + kW.cardShadowTop * s), ImVec2(o.x + cardWidth, bottom + kW.cardShadowBottom * s),
                    packColourByte(kC.cardShadowRgb, kC.cardShadowByte), kW.cardShadowRounding * s);
  dl->AddRectFilled(o, ImVec2(o.x + cardWidth, bottom), packColourByte(kC.cardBodyRgb, kC.cardBodyByte),
                    kW.cardRounding * s);
  const ImU32 top = packColourByte(kDeepBlue, kC.cardSheenByte), none = packColourByte(kDeepBlue, 0);
  dl->AddRectFilledMultiColor(ImVec2(o.x + kW.cardSheenInset * s, o.y + 1),
                              ImVec2(o.x + cardWidth - kW.cardSheenInset * s, o.y + kW.cardSheenHeight * s), top, top,
                              none, none);
  dl->AddRect(o, ImVec2(o.x + cardWidth, bottom), packColourByte(kOutlineBlue, kC.cardEdgeByte), kW.cardRounding * s, 0,
              s);
  ImGui::SetCursorScreenPos(ImVec2(o.x, bottom));
  ImGui::Dummy(ImVec2(cardWidth, 0));
}

void stepIcon(ImVec2 o, StepState state, double time) {
  const float s = S(), c = kW.stepRadius * s, line = kW.stepLine * s;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  auto check = [&](unsigned alphaByte) {
    const ImVec2 pts[3] = {ImVec2(o.x - 0.45f * c, o.y + 0.02f * c), ImVec2(o.x - 0.1f * c, o.y + 0.38f * c),
                           ImVec2(o.x + 0.5f * c, o.y - 0.38f * c)};
    dl->AddPolyline(pts, 3, packColourByte(kGreen, alphaByte), ImDrawFlags_None, kW.markLine * s);
  };
  switch (state) {
    case StepState::Pending:
      dl->AddCircle(o, kW.pendingRing * c, packColour(kDimText, kC.pendingAlpha), 0, line);
      break;
    case StepState::Running: {
      markTimedElement();
      const float k = float((std::sin(4 * time) * 0.5 + 0.5) * 0.5 + 1.2);
      dl->AddCircleFilled(o, k * c, packColourByte(kAccentBlue, kC.runningPulseByte));
      dl->AddCircleFilled(o, kW.runningDot * c, packColour(kAccentBlue, 1));
      break;
    }
    case StepState::Done:
      dl->AddCircleFilled(o, c, packColourByte(kGreen, kC.doneFillByte));
      dl->AddCircle(o, c, packColourByte(kGreen, kC.doneEdgeByte), 0, line);
      check(kC.doneCheckByte);
      break;
    case StepState::Skipped:
      dl->AddCircleFilled(o, c, packColourByte(kGreen, kC.skippedFillByte));
      dl->AddCircle(o, c, packColourByte(kGreen, kC.skippedEdgeByte), 0, line);
      check(kC.skippedCheckByte);
      break;
    default: {
      dl->AddCircleFilled(o, c, packColourByte(kRed, kC.failedFillByte));
      dl->AddCircle(o, c, packColour(kRed, 1), 0, line);
      const float d = kW.crossHalf * c;
      dl->AddLine(ImVec2(o.x - d, o.y - d), ImVec2(o.x + d, o.y + d), packColour(kRed, 1), kW.markLine * s);
      dl->AddLine(ImVec2(o.x + d, o.y - d), ImVec2(o.x - d, o.y + d), packColour(kRed, 1), kW.markLine * s);
      break;
    }
  }
}

void spinner(ImVec2 o, float radius, double time) {
  markTimedElement();
  const float s = S();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float start = float(5 * time);
  dl->PathArcTo(o, radius * s, start, start + 4.2f, kW.spinnerSegments);
  dl->PathStroke(packColour(kAccentBlue, 1), ImDrawFlags_None, kW.spinnerLine * s);
}
