// The launcher's look: the Dear ImGui style, the colour helpers and the custom
// widgets every screen is built from. Lengths passed in pixels are already
// multiplied by uiScale; font sizes, radii and margins given "at scale 1" are
// multiplied here.
#pragma once
#include <imgui.h>

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "prepare/progress.h"

void applyStyle();

// The player's text size on top of the display's scale (1 to 2): text grows,
// the layout's measures stay, and a view that no longer fits scrolls.
extern float uiTextScale;
// A font size given at scale 1, in pixels as drawn.
float textPx(float size);
// While one lives, text is drawn at the display's scale alone: for texts in
// rows of fixed height that the player's text size would overflow.
struct FixedTextSize {
  float kept = uiTextScale;
  FixedTextSize() { uiTextScale = 1; }
  ~FixedTextSize() { uiTextScale = kept; }
  FixedTextSize(const FixedTextSize&) = delete;
  FixedTextSize& operator=(const FixedTextSize&) = delete;
};

// The high-contrast look: every colour below goes through one mapping to it
// (see contrastColour). Switching re-applies the library's own colours.
void setHighContrastLook(bool on);
bool highContrastLook();
// What a colour becomes in the high-contrast look: glows vanish, faint fills
// turn into the colour's dark variant, lines and text into its bright one,
// each from kHighContrast so that text on its background reaches 7:1 and
// controls 3:1. Outside that look the colour stays as it is.
struct ShownColour {
  uint32_t rgb;
  float alpha;
};
ShownColour contrastColour(uint32_t rgb, float alpha);
// The look's table, for the test that computes every pair's contrast.
struct HighContrastColour {
  uint32_t normal, bright, dark;
};
std::span<const HighContrastColour> highContrastTable();
// The contrast ratio of two opaque colours, 1 to 21.
double contrastRatio(uint32_t a, uint32_t b);

ImU32 packColour(uint32_t rgb, float alpha);
ImVec4 colourVec(uint32_t rgb, float alpha);
// The same as packColour with an alpha already given as a byte.
ImU32 packColourByte(uint32_t rgb, unsigned alphaByte);

// A vertical gap of n (at scale 1): an invisible item one pixel wide.
void gap(float n);

void styledText(const std::string& text, float size, uint32_t rgb, float alpha = 1.0f);
void styledParagraph(const std::string& text, float size, uint32_t rgb, float alpha = 1.0f);
// Text with letter spacing, straight into a draw list; returns the total advance.
float drawSpacedText(ImDrawList* drawList, ImVec2 pos, const std::string& text, float pixelSize, ImU32 colour,
                     float spacing);
ImVec2 spacedTextSize(const std::string& text, float size, float spacing);
void glowText(ImVec2 pos, const std::string& text, float size, uint32_t rgb, float spacing, bool bold, float glow);
void heading(const std::string& text, uint32_t rgb);
void notice(const std::string& title, const std::string& body, uint32_t rgb, float width);

enum ButtonKind { Primary = 0, Secondary = 1, Danger = 2, Link = 3 };
// size in pixels; a width or height <= 0 is sized on the drawn text.
bool button(const char* label, ImVec2 size, ButtonKind kind, bool enabled, float fontSize);
bool pill(const char* label, bool selected, float fontSize, bool enabled);
// A pill that turns one option on and off, rather than one choice of several:
// drawn the same, named a switch to a screen reader.
bool switchPill(const char* label, bool on, float fontSize, bool enabled);

struct ActionRowLayout {
  float labelWidth = 0, rowWidth = 0;  // pixels
};
// `target`: the row's button is its view's focus target.
bool actionRow(const ActionRowLayout& layout, const char* label, const std::string& description, bool enabled,
               bool target = false);

// Timed elements (a spinner, a progress bar's sheen, a running step's pulse, a
// label that goes back after a while) mark the frame they are drawn in: the
// picture then changes by itself, and the frame loop keeps drawing.
void markTimedElement();
// Whether the frame just drawn had one (or a text field's blinking cursor);
// clears the mark.
bool takeTimedElementMark();

// Grown rounded rectangles around a shape, the cheap stand-in for a blur: ring
// i is `alpha` / i (a fraction of 1, or of 255 with `alphaAsByte`).
void glowRings(ImDrawList* dl, ImVec2 a, ImVec2 b, float radius, uint32_t rgb, float alpha, bool alphaAsByte);

void progressBar(float fraction, ImVec2 size, double time);
// The content card: `maxHeight` pixels at most (0: down to the window's
// bottom); a view taller than that scrolls inside it.
void beginCard(float width, float margin, float maxHeight = 0);
void endCard();
void stepIcon(ImVec2 centre, StepState state, double time);
void spinner(ImVec2 centre, float radius, double time);

// What an entry of the trace is to a reader of the screen: speech names the
// kind of item, says a screen's title when it changes and an outcome when it
// appears.
enum class TraceRole { Text, Heading, Notice, NoticeBody, Live, TimeLeft, Button, Link, Pill, Switch };

// What the widgets drew in a frame, so a screen can be checked without pixels
// and read aloud. Nothing records unless a trace is installed as the ImGui
// context's io.UserData.
struct WidgetTrace {
  struct Entry {
    std::string text;
    bool clickable = false;  // a button or a pill
    bool enabled = true;
    bool selected = false;  // a pill drawn as the current choice
    bool pressed = false;   // pressed in this frame, by mouse or keyboard
    ImGuiID id = 0;         // a button's or pill's ImGui identifier, as keyboard focus names it
    ImVec2 min, max;  // a button's or pill's rectangle
    TraceRole role = TraceRole::Text;
  };
  std::vector<Entry> entries;
  // Every English and French pair tr() handed out while the trace was
  // installed, kept across frames: the two languages' tables of texts.
  std::set<std::pair<std::string, std::string>> languagePairs;
};

// Gives the text just drawn a role: a status line that reports an outcome
// (`Live`) or the preparation's time line (`TimeLeft`).
void traceRole(TraceRole role);

// The text of a label up to "##".
std::string drawnLabel(const char* label);
