// Speech on POSIX through Speech Dispatcher. The client library is loaded at
// run time rather than linked: the shipped launcher must start on systems
// that lack it, and then only the speech setting says it is missing.
#include <dlfcn.h>
#include <speech-dispatcher/libspeechd.h>

#include <cstdlib>

#include "plat/speech.h"
#include "plat/symbols_posix.h"

namespace plat {

namespace {
struct SpeechApi {
  decltype(&spd_open2) open = nullptr;
  decltype(&spd_close) close = nullptr;
  decltype(&spd_say) say = nullptr;
  decltype(&spd_cancel) cancel = nullptr;
  decltype(&spd_set_language) setLanguage = nullptr;
};

SpeechApi api(void* library) {
  SpeechApi a;
  if (!(loadSymbol(library, "spd_open2", a.open) && loadSymbol(library, "spd_close", a.close) &&
        loadSymbol(library, "spd_say", a.say) && loadSymbol(library, "spd_cancel", a.cancel) &&
        loadSymbol(library, "spd_set_language", a.setLanguage)))
    a.open = nullptr;
  return a;
}
}  // namespace

bool openSpeech(SpeechVoice& voice, SpeechError& error) {
  closeSpeech(voice);
  void* library = dlopen("libspeechd.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    error = {SpeechFailure::NoLibrary, why ? why : ""};
    return false;
  }
  const SpeechApi a = api(library);
  if (!a.open) {
    error = {SpeechFailure::LibraryIncomplete, {}};
    dlclose(library);
    return false;
  }
  char* why = nullptr;
  // Autospawn: the service starts on demand, as it does for the desktop's own reader.
  SPDConnection* c = a.open("veyra-launcher", "main", nullptr, SPD_MODE_SINGLE, nullptr, 1, &why);
  if (!c) {
    error = {SpeechFailure::NoAnswer, why ? why : ""};
    std::free(why);
    dlclose(library);
    return false;
  }
  voice.handle = c;
  voice.library = library;
  return true;
}

bool speak(SpeechVoice& voice, const std::string& text, const char* language, SpeechError& error) {
  if (!voice.handle || text.empty()) return true;
  const SpeechApi a = api(voice.library);
  auto* c = static_cast<SPDConnection*>(voice.handle);
  a.cancel(c);
  a.setLanguage(c, language);
  if (a.say(c, SPD_MESSAGE, text.c_str()) < 0) {
    error = {SpeechFailure::WordsRefused, {}};  // its connection may have closed
    return false;
  }
  return true;
}

void closeSpeech(SpeechVoice& voice) {
  if (voice.handle) {
    const SpeechApi a = api(voice.library);
    a.cancel(static_cast<SPDConnection*>(voice.handle));
    a.close(static_cast<SPDConnection*>(voice.handle));
  }
  if (voice.library) dlclose(voice.library);
  voice = {};
}

}  // namespace plat
