// The player's own folders and name: where the disc picker starts and a
// problem report is saved, and what is taken out of a report before it is.
#pragma once
#include <string>

namespace plat {

// The home folder and the account's name (UTF-8); empty when unknown.
std::string homeFolder();
std::string accountName();
// The system's Downloads and Desktop folders (and Documents on Windows) as
// the player's desktop names them; empty when there is none.
std::string downloadsFolder();
std::string desktopFolder();
std::string documentsFolder();

}  // namespace plat
