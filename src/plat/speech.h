// The system's speech service: what a player who cannot see the screen hears.
// POSIX speaks through Speech Dispatcher, opened at run time so a system
// without it still starts; Windows through SAPI's default voice. Every call
// is made on the frame-loop thread.
#pragma once
#include <string>

namespace plat {

struct SpeechVoice {
  void* handle = nullptr;  // the backend's connection; null while closed
  void* library = nullptr;  // POSIX: the speech library, loaded when opened
};

// Why speech cannot be used: what failed, and the system's own message where
// it gave one. The words are the caller's, in the interface's language.
enum class SpeechFailure {
  None,
  NoLibrary,          // the speech service's library could not be loaded
  LibraryIncomplete,  // it lacks a function the launcher needs
  NoAnswer,           // the service did not answer
  NoCom,              // COM could not start
  NoVoice,            // no voice is installed
  VoiceCannotSpeak,   // a voice exists but answers that it cannot speak
  WordsRefused,       // the service refused a sentence
};
struct SpeechError {
  SpeechFailure failure = SpeechFailure::None;
  std::string detail;  // the system's message; may be empty
};

// Connects to the speech service. False, with the reason, when there is none
// (the library is missing, the service would not start): the caller then says
// so where the setting is and carries on silent.
bool openSpeech(SpeechVoice& voice, SpeechError& error);

// Says `text` (UTF-8) in `language` ("en" or "fr"), cutting off whatever is
// still being said: an older sentence describes a screen that has moved on.
// False, with the reason, when the service refuses the words: the caller then
// stops speaking and says why where the setting is.
bool speak(SpeechVoice& voice, const std::string& text, const char* language, SpeechError& error);

// Stops speaking and disconnects; a closed voice stays closed.
void closeSpeech(SpeechVoice& voice);

}  // namespace plat
