// Speech on Windows through SAPI's default voice. The language is asked for
// with SAPI's own markup, which picks an installed voice of that language and
// keeps the default one when there is none.
#include <windows.h>
#include <sapi.h>

#include "plat/speech.h"
#include "plat/text.h"

namespace plat {

namespace {
// Text inside SAPI markup: the five characters XML reserves are escaped.
std::wstring markedUp(const std::string& text, const char* language) {
  std::wstring body;
  for (char16_t unit : widen(text)) {
    const wchar_t ch = static_cast<wchar_t>(unit);
    switch (ch) {
      case L'<': body += L"&lt;"; break;
      case L'>': body += L"&gt;"; break;
      case L'&': body += L"&amp;"; break;
      case L'"': body += L"&quot;"; break;
      case L'\'': body += L"&apos;"; break;
      default: body += ch;
    }
  }
  // Language identifiers: French (France) 0x40C, English (United States) 0x409.
  const wchar_t* id = language && language[0] == 'f' ? L"40C" : L"409";
  return std::wstring(L"<lang langid=\"") + id + L"\">" + body + L"</lang>";
}
}  // namespace

bool openSpeech(SpeechVoice& voice, SpeechError& error) {
  closeSpeech(voice);
  // The frame-loop thread may already be in a single-threaded apartment (the
  // file dialog's); either model serves a voice.
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(init) && init != RPC_E_CHANGED_MODE) {
    error = {SpeechFailure::NoCom, errorTextFor(static_cast<unsigned long>(init))};
    return false;
  }
  ISpVoice* v = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_SpVoice, nullptr, CLSCTX_ALL, IID_ISpVoice, reinterpret_cast<void**>(&v));
  if (FAILED(hr) || !v) {
    error = {SpeechFailure::NoVoice, errorTextFor(static_cast<unsigned long>(hr))};
    return false;
  }
  // A voice object can exist and still not speak (some systems' SAPI answers
  // every sentence with "not implemented"); an empty purge asks it once
  // without a sound, so the setting can say so before the player waits.
  hr = v->Speak(nullptr, SPF_PURGEBEFORESPEAK, nullptr);
  if (FAILED(hr)) {
    error = {SpeechFailure::VoiceCannotSpeak, errorTextFor(static_cast<unsigned long>(hr))};
    v->Release();
    return false;
  }
  voice.handle = v;
  return true;
}

bool speak(SpeechVoice& voice, const std::string& text, const char* language, SpeechError& error) {
  if (!voice.handle || text.empty()) return true;
  auto* v = static_cast<ISpVoice*>(voice.handle);
  const std::wstring w = markedUp(text, language);
  const HRESULT hr = v->Speak(w.c_str(), SPF_ASYNC | SPF_PURGEBEFORESPEAK | SPF_IS_XML, nullptr);
  if (FAILED(hr)) {
    error = {SpeechFailure::WordsRefused, errorTextFor(static_cast<unsigned long>(hr))};
    return false;
  }
  return true;
}

void closeSpeech(SpeechVoice& voice) {
  if (voice.handle) {
    auto* v = static_cast<ISpVoice*>(voice.handle);
    v->Speak(nullptr, SPF_PURGEBEFORESPEAK, nullptr);
    v->Release();
  }
  voice = {};
}

}  // namespace plat
