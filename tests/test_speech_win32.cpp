// Speech through the system's own SAPI voice. Where SAPI can speak, the words
// go to it; where its voice exists but cannot speak (Wine's answers every
// sentence "not implemented"), opening says so with the system's reason
// instead of leaving the player to wait for words that never come.
#include <gtest/gtest.h>

#include <string>

#include "plat/speech.h"

TEST(SpeechService, SpeaksOrSaysWhyNot) {
  plat::SpeechVoice voice;
  plat::SpeechError error;
  if (!plat::openSpeech(voice, error)) {
    std::printf("SAPI cannot speak here (%d): %s\n", int(error.failure), error.detail.c_str());
    EXPECT_EQ(voice.handle, nullptr);
    EXPECT_TRUE(error.failure == plat::SpeechFailure::NoVoice || error.failure == plat::SpeechFailure::VoiceCannotSpeak)
        << int(error.failure);
    EXPECT_FALSE(error.detail.empty()) << "the system's reason is missing";
    return;
  }
  // The markup's reserved characters reach the voice escaped, not as markup.
  for (const auto& [words, language] : {std::pair{"Play, button", "en"}, {"Jouer, <bouton> & \"co\"", "fr"}})
    EXPECT_TRUE(plat::speak(voice, words, language, error)) << words << ": " << error.detail;
  plat::closeSpeech(voice);
  EXPECT_EQ(voice.handle, nullptr);
}
