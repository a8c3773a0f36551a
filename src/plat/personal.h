// The player's own folders and name: where a problem report is saved, and
// what is taken out of it before it is.
#pragma once
#include <string>

namespace plat {

// The home folder and the account's name (UTF-8); empty when unknown.
std::string homeFolder();
std::string accountName();
// The system's Downloads and Desktop folders as the player's desktop names
// them; empty when there is none.
std::string downloadsFolder();
std::string desktopFolder();

}  // namespace plat
