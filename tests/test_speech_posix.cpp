// Speech through a real Speech Dispatcher: a private service whose one output
// module writes what it was asked to say, and in which language, to a file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "plat/speech.h"
#include "plat/text.h"
#include "test_files.h"
#include "test_support.h"

namespace {

// The test skips itself when this path is not executable.
constexpr const char* kService = "/usr/bin/speech-dispatcher";
constexpr const char* kModules = "/usr/lib/speech-dispatcher-modules";
// The service answers asynchronously, so each wait allows this many seconds.
constexpr double kAnswerSeconds = 20;

// Starts a Speech Dispatcher in its own process with every file in a temp folder. It points
// clients at the service's socket while it lives and stops the service in its destructor.
struct PrivateSpeechService {
  TempDir dir;
  pid_t pid = -1;

  PrivateSpeechService() {
    writeFile(dir / ".libao", "default_driver=null\n");  // no sound card here
    // One generic module named recorder is the default, so every request goes through it.
    writeFile(dir / "conf/speechd.conf", "LogLevel 3\nLogDir \"" + dir / "log" +
                                             "\"\nAudioOutputMethod \"libao\"\n"
                                             "AddModule \"recorder\" \"sd_generic\" \"recorder.conf\"\n"
                                             "DefaultModule recorder\n");
    // The synth command appends a "language|text" line to spoken.txt. The backslashes are doubled
    // once for C++ and once for the config format.
    writeFile(dir / "conf/modules/recorder.conf",
              "GenericExecuteSynth \"printf '%s|%s\\\\n' \\$LANGUAGE \\'\\$DATA\\' >> " + dir / "spoken.txt" +
                  "\"\nGenericLanguage \"en\" \"en\" \"utf-8\"\nGenericLanguage \"fr\" \"fr\" \"utf-8\"\n"
                  "AddVoice \"en\" \"MALE1\" \"en\"\nAddVoice \"fr\" \"MALE1\" \"fr\"\n");
    // HOME points at the temp folder so the .libao written above is the one found.
    const std::string home = "HOME=" + dir.str(), conf = dir / "conf", socket = dir / "socket";
    pid = fork();
    if (pid == 0) {
      // The child gets only HOME in its environment.
      char* env[] = {const_cast<char*>(home.c_str()), nullptr};
      execle(kService, kService, "-s", "-t", "30", "-C", conf.c_str(), "-m", kModules, "-c", "unix_socket", "-S",
             socket.c_str(), static_cast<char*>(nullptr), env);
      // Reached only when execle fails. _exit ends the child without running the parent's test
      // code or destructors.
      _exit(127);
    }
    // The result is not checked. A service that never comes up shows as a failed openSpeech.
    waitUntil([&] { return std::filesystem::exists(socket); }, kAnswerSeconds);
    plat::setEnv("SPEECHD_ADDRESS", "unix_socket:" + socket);
  }
  ~PrivateSpeechService() {
    // Cleared so later tests do not reach for a socket that is gone. The service is stopped only
    // if fork returned a child.
    plat::setEnv("SPEECHD_ADDRESS", "");
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
  std::string spoken() { return readFile(dir / "spoken.txt"); }
};

}  // namespace

TEST(SpeechService, SaysTheWordsInTheirLanguage) {
  if (access(kService, X_OK) != 0) GTEST_SKIP() << "Speech Dispatcher is not installed";
  PrivateSpeechService service;
  plat::SpeechVoice voice;
  plat::SpeechError error;
  ASSERT_TRUE(plat::openSpeech(voice, error)) << error.detail;
  EXPECT_TRUE(plat::speak(voice, "Play, button", "en", error)) << error.detail;
  // speak returns before the words are said, so the test polls spoken.txt for the line the module
  // appends.
  EXPECT_TRUE(waitUntil([&] { return service.spoken().find("en|Play, button\n") != std::string::npos; },
                        kAnswerSeconds))
      << service.spoken();
  EXPECT_TRUE(plat::speak(voice, "Jouer, bouton", "fr", error)) << error.detail;
  EXPECT_TRUE(waitUntil([&] { return service.spoken().find("fr|Jouer, bouton\n") != std::string::npos; },
                        kAnswerSeconds))
      << service.spoken();
  plat::closeSpeech(voice);
  // closeSpeech leaves the handle null.
  EXPECT_EQ(voice.handle, nullptr);
}
