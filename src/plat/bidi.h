// Hebrew and Arabic on screen. Dear ImGui draws a string's characters left to
// right as they come; a name in a right-to-left script must first be put in
// the order it is seen in, and Arabic letters turned into their joined
// presentation forms. The bidirectional algorithm and the shaping are a
// system library's, opened at run time (it is LGPL, so never linked in): a
// system without it draws such names in stored order, still readable letter
// by letter, and nothing else changes.
#pragma once
#include <string>
#include <string_view>

namespace plat {

// `text` (UTF-8, one line, read as a left-to-right paragraph as the
// interface's languages are) in the order its characters are drawn, Arabic
// joined. Text without a right-to-left character comes back as it is, without
// asking the library; so does everything when the library is missing.
std::string visualOrder(std::string_view text);

// Whether the library could be opened (and visualOrder does more than copy).
bool visualOrderAvailable();

}  // namespace plat
