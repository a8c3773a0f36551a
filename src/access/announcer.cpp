// Turning a drawn frame into speech: see announcer.h.
#include "access/announcer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "prepare/progress.h"
#include "ui/views.h"

namespace {

bool sameRow(const WidgetTrace::Entry& a, const WidgetTrace::Entry& b) { return std::fabs(a.min.y - b.min.y) < 1; }

// "1 of 3": the item's place among the choices drawn beside it, a run of
// pills on one row.
void placeInGroup(const WidgetTrace& trace, const WidgetTrace::Entry& item, int& index, int& count) {
  const auto& e = trace.entries;
  const auto at = size_t(&item - e.data());
  size_t first = at, last = at;
  while (first > 0 && e[first - 1].role == TraceRole::Pill && sameRow(e[first - 1], item)) --first;
  while (last + 1 < e.size() && e[last + 1].role == TraceRole::Pill && sameRow(e[last + 1], item)) ++last;
  index = int(at - first) + 1;
  count = int(last - first) + 1;
}

// Parts of one utterance run on as sentences.
void addSentence(std::string& words, const std::string& part) {
  if (part.empty()) return;
  if (!words.empty()) {
    const char end = words.back();
    if (end != '.' && end != '!' && end != '?' && end != ':' && words.compare(words.size() - 3, 3, "…") != 0)
      words += '.';
    words += ' ';
  }
  words += part;
}

}  // namespace

std::string describeItem(const WidgetTrace& trace, const WidgetTrace::Entry& item) {
  std::string words = item.text;
  switch (item.role) {
    case TraceRole::Button: words += tr(", button", ", bouton"); break;
    case TraceRole::Link: words += tr(", link", ", lien"); break;
    case TraceRole::Switch: words += tr(", switch", ", interrupteur"); break;
    case TraceRole::Pill: {
      int index = 1, count = 1;
      placeInGroup(trace, item, index, count);
      if (item.selected) words += tr(", selected", ", sélectionné");
      if (count > 1) {
        char place[48];
        std::snprintf(place, sizeof place, tr(", %d of %d", ", %d sur %d"), index, count);
        words += place;
      }
      break;
    }
    default: break;
  }
  if (!item.enabled) words += tr(", unavailable", ", indisponible");
  return words;
}

std::string announceFrame(Announcer& a, const FrameFacts& facts) {
  std::string words;
  const WidgetTrace& trace = *facts.trace;

  // The title: the last heading drawn, since a popup draws over the screen.
  std::string title, timeLine;
  std::vector<std::string> shown;
  for (size_t i = 0; i < trace.entries.size(); ++i) {
    const auto& e = trace.entries[i];
    if (e.role == TraceRole::Heading) title = e.text;
    else if (e.role == TraceRole::TimeLeft) timeLine = e.text;
    else if (e.role == TraceRole::Live) shown.push_back(e.text);
    else if (e.role == TraceRole::Notice) {
      // A notice's title and body are said together.
      std::string notice = e.text;
      if (i + 1 < trace.entries.size() && trace.entries[i + 1].role == TraceRole::NoticeBody)
        addSentence(notice, trace.entries[i + 1].text);
      shown.push_back(notice);
    }
  }
  const bool newScreen = title != a.title;
  if (newScreen) addSentence(words, title);
  a.title = title;

  for (const std::string& s : shown)
    if (newScreen || std::find(a.shown.begin(), a.shown.end(), s) == a.shown.end()) addSentence(words, s);
  a.shown = std::move(shown);

  // Milestones of a preparation: each step as it starts, and each quarter.
  if (facts.progress) {
    const int running = facts.progress->runningStep();
    if (running >= 0 && running != a.runningStep)
      addSentence(words, stepLabel(facts.progress->steps[size_t(running)].key));
    a.runningStep = running;
    const int quarter = std::clamp(int(std::floor(facts.progress->fraction() * 4)), 0, 3);
    if (quarter > a.quarter) {
      char percent[16];
      std::snprintf(percent, sizeof percent, "%d %%", quarter * 25);
      addSentence(words, percent);
    }
    a.quarter = quarter;
  } else {
    a.runningStep = -1;
    a.quarter = 0;
  }

  // A frame where the focused item is not one of the traced widgets (a
  // scrolling region, a list row) keeps the last one said: coming back to it
  // is no news.
  const std::string focus = facts.focused ? describeItem(trace, *facts.focused) : std::string();
  if (!focus.empty() && (focus != a.focus || newScreen)) addSentence(words, focus);
  if (!focus.empty()) a.focus = focus;

  // F1 says where the preparation stands, or, elsewhere, where the player is.
  if (facts.whereAmIAsked) {
    if (!timeLine.empty()) addSentence(words, timeLine);
    else if (words.empty()) {
      addSentence(words, title);
      addSentence(words, focus);
    }
  }
  return words;
}
