// The preparing view: progress, time left and the step list while a build runs.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/app.h"
#include "app/window.h"
#include "plat/text.h"
#include "prepare/duration.h"
#include "ui/diagnose_views.h"
#include "ui/focus.h"
#include "ui/palette.h"
#include "ui/style.h"
#include "ui/views.h"

namespace {

// The preparing view's measures at scale 1.
struct PreparingMeasures {
  float introSize = 18, introGap = 8;
  float barLess = 90, barH = 18, percentGap = 16, percentLift = 6, percentSize = 22;
  float timeSize = 17, timeGap = 8;
  float rowH = 34, columnGap = 20;
  int rowsPerColumn = 5;
  // Above this text size a label and its duration no longer share half a
  // row: the steps go in one column, the rows as tall as their text.
  float twoColumnsUpTo = 1.25f;
  float iconX = 10, iconY = 17, labelX = 30, labelY = 6, labelSize = 18, detailSize = 15;
  float afterList = 10, stopW = 150, stopH = 48, stopFont = 20, hintGap = 16, hintDrop = 12, hintSize = 16;
  float estimateFactor = 1.3f;  // the model's estimate runs short; pad it
};
constexpr PreparingMeasures kV;

// Done, Skipped and any other state share the soft colour.
uint32_t labelColour(StepState st) {
  switch (st) {
    case StepState::Running: return kText;
    case StepState::Pending: return kDimText;
    case StepState::Failed: return kRed;
    default: return kSoftText;
  }
}

// A running step shows its percent once above zero, for example "42 %". A done step shows its time
// if it took at least one second, and a skipped step shows "done before". Pending, failed and
// shorter steps show nothing.
std::string stepDetail(const BuildStep& step) {
  char text[32];
  if (step.state == StepState::Running && step.percent > 0) {
    std::snprintf(text, sizeof text, "%d %%", step.percent);
    return text;
  }
  if (step.state == StepState::Done && step.elapsedSeconds >= 1.0) return formatDuration(step.elapsedSeconds);
  if (step.state == StepState::Skipped) return tr("done before", "déjà fait");
  return {};
}

}  // namespace

std::string timeLeftText(double r) {
  if (!(r >= 0)) return {};
  const int m = int(std::ceil(r * kV.estimateFactor / 60));
  if (m <= 1) return tr("about a minute left", "environ une minute restante");
  char text[64];
  std::snprintf(text, sizeof text, tr("about %d min left", "environ %d min restantes"), m);
  return text;
}

void drawPreparingView(App& app, float W) {
  const float s = uiScale;
  const double now = plat::nowSeconds();
  heading(tr("Preparing the game", "Préparation du jeu"), kText);
  styledParagraph(tr("This happens once. You can keep using your PC meanwhile.",
                     "Cela n'arrive qu'une fois. Vous pouvez continuer à utiliser votre PC."),
                  kV.introSize, kSoftText, 1);
  gap(kV.introGap);

  // int(f * 100) truncates, so 0.999 reads 99 % until the fraction reaches 1.
  const float f = float(app.progress.fraction());
  progressBar(f, ImVec2(W - kV.barLess * s, kV.barH * s), app.uptime);
  ImGui::SameLine(0, kV.percentGap * s);
  // percentLift raises the larger percent text so it lines up with the bar.
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() - kV.percentLift * s);
  char percent[16];
  std::snprintf(percent, sizeof percent, "%d %%", int(f * 100));
  styledText(percent, kV.percentSize, kText);

  std::string timeLine = std::string(tr("Elapsed ", "Écoulé ")) + formatDuration(now - app.progress.startTime);
  const std::string left = timeLeftText(app.progress.secondsLeft(now));
  if (!left.empty()) timeLine += "  ·  " + left;
  styledText(timeLine, kV.timeSize, kSoftText);
  traceRole(TraceRole::TimeLeft);
  gap(kV.timeGap);
  stallNotice(app, W);

  // The step list is drawn straight into the draw list: rectangles first, then paint.
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  // Up to text scale 1.25, the steps sit in two columns of five. Above that, a single column holds
  // every step, and rows grow with the text scale.
  const bool oneColumn = uiTextScale > kV.twoColumnsUpTo;
  const int rowsPerColumn = oneColumn ? int(app.progress.steps.size()) : kV.rowsPerColumn;
  const float rowH = kV.rowH * s * std::max(1.0f, uiTextScale);
  const float colW = oneColumn ? W : (W - kV.columnGap * s) / 2;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImFont* font = textFont();
  for (size_t i = 0; i < app.progress.steps.size(); ++i) {
    const BuildStep& step = app.progress.steps[i];
    // With two columns, step 7 goes to column 1, row 2. max(…, 1) avoids a modulo by zero when the
    // single column has no steps.
    const int column = int(i) < rowsPerColumn ? 0 : 1, row = int(i) % std::max(rowsPerColumn, 1);
    const float colX = origin.x + float(column) * (colW + kV.columnGap * s);
    const float rowY = origin.y + float(row) * rowH;
    stepIcon(ImVec2(colX + kV.iconX * s, rowY + kV.iconY * s), step.state, app.uptime);
    const std::string label = stepLabel(step.key);
    dl->AddText(font, textPx(kV.labelSize), ImVec2(colX + kV.labelX * s, rowY + kV.labelY * s),
                packColour(labelColour(step.state), 1), label.c_str());
    const std::string detail = stepDetail(step);
    if (!detail.empty()) {
      const float px = textPx(kV.detailSize);
      const float tw = font->CalcTextSizeA(px, FLT_MAX, 0, detail.c_str()).x;
      // The detail is right-aligned by subtracting its measured width from the column's right
      // edge. It is centred in the row, then lifted one scale unit.
      dl->AddText(font, px, ImVec2(colX + colW - tw, rowY + (rowH - px) / 2 - s),
                  packColour(step.state == StepState::Running ? kAccentBlue : kDimText, 1), detail.c_str());
    }
  }
  // Text added to the draw list doesn't move the cursor, so the cursor is moved by hand past
  // rowsPerColumn rows.
  ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + float(rowsPerColumn) * rowH + kV.afterList * s));

  const bool stopping = app.stopRequested;
  // Disabled once a stop has been requested, and a click calls stopBuild only while a build still
  // runs.
  if (button(stopping ? tr("Stopping…###stop", "Arrêt…###stop") : tr("Stop###stop", "Arrêter###stop"),
             ImVec2(kV.stopW * s, kV.stopH * s), Danger, !stopping, kV.stopFont) &&
      app.building)
    app.stopBuild();
  focusTarget();
  ImGui::SameLine(0, kV.hintGap * s);
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + kV.hintDrop * s);
  styledText(tr("Stopping is safe: it continues from there next time.",
                "Arrêter est sans risque : la suite reprendra plus tard."),
             kV.hintSize, kDimText);
}
