// Speech through the system's own SAPI voice. Where SAPI can speak, the words
// go to it; where its voice exists but cannot speak (Wine's answers every
// sentence "not implemented"), opening says so with the system's reason
// instead of leaving the player to wait for words that never come.
#include <gtest/gtest.h>

#include <string>

#include "plat/speech.h"

TEST(SpeechService, SpeaksOrSaysWhyNot) {
  plat::SpeechVoice voice;
  std::string error;
  if (!plat::openSpeech(voice, error)) {
    std::printf("SAPI cannot speak here: %s\n", error.c_str());
    EXPECT_EQ(voice.handle, nullptr);
    EXPECT_NE(error.find("speech voice"), std::string::npos) << error;
    EXPECT_GT(error.size(), error.find(": ") + 2) << "the system's reason is missing: " << error;
    return;
  }
  // The markup's reserved characters reach the voice escaped, not as markup.
  for (const auto& [words, language] : {std::pair{"Play, button", "en"}, {"Jouer, <bouton> & \"co\"", "fr"}})
    EXPECT_TRUE(plat::speak(voice, words, language, error)) << words << ": " << error;
  plat::closeSpeech(voice);
  EXPECT_EQ(voice.handle, nullptr);
}
