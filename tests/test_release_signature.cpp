// A downloaded release against its signed manifest: the launcher's check with
// a key pair made here, on a table of good, forged and mismatched files; and
// the manifest's exact text, which the release tool and the launcher share.
#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <fstream>

#include "plat/text.h"
#include "test_files.h"
#include "ui/words.h"
#include "ui_harness.h"
#include "update/release_manifest.h"
#include "update/release_signature.h"
#include "update/rollback.h"
#include "update/update_install.h"

namespace fs = std::filesystem;

namespace {

// Each object holds a fresh Ed25519 key pair from libsodium, kept as hex. Separate objects give
// unrelated keys for the other-key and trust-list cases.
struct KeyPair {
  std::string publicHex, secretHex;
  KeyPair() {
    // sodium_init returns 0 on first success and 1 when already initialised, so >= 0 accepts both
    // as several pairs are made.
    EXPECT_GE(sodium_init(), 0);
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    publicHex = toHex(pk, sizeof pk);
    secretHex = toHex(sk, sizeof sk);
  }
};

// Binary mode keeps newline translation from altering the bytes that are hashed and checked. The
// temporary stream closes at the end of the statement.
void put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// Hex SHA-256 of the bytes, so a manifest's digest can match the archive written beside it.
std::string sha256Of(const std::string& bytes) {
  unsigned char d[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(d, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return toHex(d, sizeof d);
}

TEST(ReleaseManifest, TextIsExactAndReadsBack) {
  // The fields are version, archive name, size and a 64-character hex digest. Each appears as a
  // "key value" line after the header, and the text ends in a newline.
  ReleaseManifest m{"0.1.7", "Morvane-0.1.7-tambler.zip", 42, std::string(64, 'a')};
  EXPECT_EQ(manifestText(m),
            "veyra-release 1\nversion 0.1.7\narchive Morvane-0.1.7-tambler.zip\nsize 42\nsha256 " +
                std::string(64, 'a') + "\n");
  ReleaseManifest back;
  std::vector<std::string> sig;
  std::string error;
  // A signature file is the manifest text followed by signature lines. One line, then two, read
  // back in their order.
  ASSERT_TRUE(parseSignatureFile(signatureFileText(m, {std::string(128, 'b')}), back, sig, error)) << error;
  EXPECT_EQ(back.version, "0.1.7");
  EXPECT_EQ(back.archive, m.archive);
  EXPECT_EQ(back.size, 42u);
  EXPECT_EQ(sig, std::vector<std::string>{std::string(128, 'b')});
  const std::vector<std::string> two = {std::string(128, 'b'), std::string(128, 'c')};
  ASSERT_TRUE(parseSignatureFile(signatureFileText(m, two), back, sig, error)) << error;
  EXPECT_EQ(sig, two);

  const std::string good = signatureFileText(m, {std::string(128, 'b')});
  std::string crlf = good, bigSize = good, upperHex = good;
  // Inserts a carriage return before the first newline.
  crlf.insert(crlf.find('\n'), "\r");
  // Twenty nines is about 1e20, above the largest 64-bit value of about 1.8e19, so this size must
  // be refused and not wrapped.
  bigSize.replace(bigSize.find("size 42"), 7, "size 99999999999999999999");
  // Only lower-case hex digests are accepted.
  upperHex.replace(upperHex.find("sha256 a"), 8, "sha256 A");
  // Each text breaks one rule: empty, no final newline, a trailing byte, an extra blank line, or a
  // header version of 2 (substr(15) drops the first 15 characters of the header line). Also a
  // manifest with no signature line, a 127-character signature, or one line more than
  // maxSignatureLines.
  const std::string bad[] = {"",
                             good.substr(0, good.size() - 1),
                             good + "x",
                             good + "\n",
                             "veyra-release 2" + good.substr(15),
                             crlf,
                             bigSize,
                             upperHex,
                             manifestText(m),
                             good + "signature " + std::string(127, 'c') + "\n",
                             signatureFileText(m,
                                               std::vector<std::string>(maxSignatureLines + 1, std::string(128, 'b')))};
  for (const std::string& text : bad) EXPECT_FALSE(parseSignatureFile(text, back, sig, error)) << text;
}

TEST(ReleaseSignature, RefusesWhatTheKeyDidNotSign) {
  KeyPair key, other;
  // The folder name carries gtest's random seed, so runs with different seeds use different
  // folders.
  fs::path dir = fs::temp_directory_path() / ("veyra-sig-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::create_directories(dir);
  const std::string name = releaseAssetName("0.1.7");
  const std::string archive = plat::pathToUtf8(dir / name);
  const std::string bytes = "PK archive bytes of 0.1.7";
  ReleaseManifest m{"0.1.7", name, bytes.size(), sha256Of(bytes)};

  struct Case {
    const char* name;
    std::string archiveBytes, sigText;
    int refusal;
  };
  // These copies differ from the signed manifest only in version, archive name, or a size one byte
  // larger.
  ReleaseManifest older = m, otherName = m, longer = m;
  older.version = "0.1.5";
  otherName.archive = releaseAssetName("0.1.8");
  longer.size += 1;
  std::string tamperedSig = signatureFileText(m, {signManifest(m, key.secretHex)});
  // The file ends in a hex digit string and "\n", so size - 5 is the fourth-last digit of the last
  // signature. Swapping it between '0' and '1' always changes it and keeps it hex.
  char& digit = tamperedSig[tamperedSig.size() - 5];
  digit = digit == '0' ? '1' : '0';
  // The tampered archive has the same length, so only its digest differs. The edited manifest
  // gives RefusalBadSignature, not RefusalMismatch, so the signature is judged before the size. A
  // valid signature for another version or archive gives RefusalOtherRelease.
  const Case cases[] = {
      {"good", bytes, signatureFileText(m, {signManifest(m, key.secretHex)}), RefusalNone},
      {"tampered archive, same size", "PK archive bytes of 6.6.6",
       signatureFileText(m, {signManifest(m, key.secretHex)}), RefusalMismatch},
      {"other key", bytes, signatureFileText(m, {signManifest(m, other.secretHex)}), RefusalBadSignature},
      {"altered signature", bytes, tamperedSig, RefusalBadSignature},
      {"manifest edited after signing", bytes, signatureFileText(longer, {signManifest(m, key.secretHex)}),
       RefusalBadSignature},
      {"signed for another version", bytes, signatureFileText(older, {signManifest(older, key.secretHex)}),
       RefusalOtherRelease},
      {"signed for another archive", bytes, signatureFileText(otherName, {signManifest(otherName, key.secretHex)}),
       RefusalOtherRelease},
      {"size differs", bytes + "!", signatureFileText(m, {signManifest(m, key.secretHex)}), RefusalMismatch},
      {"not a signature file", bytes, "hello\n", RefusalMalformed},
      {"oversized signature file", bytes, std::string(maxSignatureFileBytes + 1, 'x'), RefusalMalformed},
  };
  for (const Case& c : cases) {
    // Both files are rewritten for every case, replacing the previous case's.
    put(dir / name, c.archiveBytes);
    put(dir / (name + ".sig"), c.sigText);
    std::string detail;
    // Only key is trusted and nothing is revoked, so the other key's signature can never verify.
    EXPECT_EQ(checkSignedRelease(archive, "0.1.7", name, {{key.publicHex}, {}}, detail), c.refusal)
        << c.name << ": " << detail;
    // Every refusal must come with a detail, and the update note must quote it in both languages.
    if (c.refusal != RefusalNone) {
      EXPECT_FALSE(detail.empty()) << c.name;
      for (bool french : {false, true}) {
        UiGlobalsGuard globals;
        uiFrench = french;
        EXPECT_NE(updateWords({UpdateNoteKind::Refused, "0.1.7", detail, c.refusal}).find(detail), std::string::npos);
      }
    }
  }
  // With the .sig gone, the refusal is RefusalUnreadable, which differs from the RefusalMalformed
  // of a file that exists but is wrong.
  fs::remove(dir / (name + ".sig"));
  std::string detail;
  EXPECT_EQ(checkSignedRelease(archive, "0.1.7", name, {{key.publicHex}, {}}, detail), RefusalUnreadable);
  fs::remove_all(dir);
}

// Moving to a new key, and withdrawing a stolen one: which signature lines a
// launcher with which key lists accepts.
TEST(ReleaseSignature, TrustedAndRevokedKeys) {
  KeyPair oldKey, newKey, unknown;
  fs::path dir =
      fs::temp_directory_path() / ("veyra-keys-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::create_directories(dir);
  const std::string name = releaseAssetName("0.1.7");
  const std::string archive = plat::pathToUtf8(dir / name);
  const std::string bytes = "PK archive bytes of 0.1.7";
  put(dir / name, bytes);
  const ReleaseManifest m{"0.1.7", name, bytes.size(), sha256Of(bytes)};
  // One signature per key over the same manifest. The cases combine them as signature lines.
  const std::string byOld = signManifest(m, oldKey.secretHex), byNew = signManifest(m, newKey.secretHex),
                    byUnknown = signManifest(m, unknown.secretHex);
  using Keys = std::vector<std::string>;
  const struct {
    const char* name;
    Keys signatures, trusted, revoked;
    int refusal;
  } cases[] = {
      {"old key, old launcher", {byOld}, {oldKey.publicHex}, {}, RefusalNone},
      {"new key, launcher trusting both", {byNew}, {oldKey.publicHex, newKey.publicHex}, {}, RefusalNone},
      {"both keys, old launcher", {byOld, byNew}, {oldKey.publicHex}, {}, RefusalNone},
      {"both keys, new launcher", {byOld, byNew}, {newKey.publicHex}, {}, RefusalNone},
      {"new key, old launcher", {byNew}, {oldKey.publicHex}, {}, RefusalBadSignature},
      {"unknown key", {byUnknown}, {oldKey.publicHex, newKey.publicHex}, {}, RefusalBadSignature},
      {"revoked key alone", {byOld}, {oldKey.publicHex, newKey.publicHex}, {oldKey.publicHex}, RefusalBadSignature},
      {"revoked key no longer trusted", {byOld}, {newKey.publicHex}, {oldKey.publicHex}, RefusalBadSignature},
      {"revoked and good key", {byOld, byNew}, {oldKey.publicHex, newKey.publicHex}, {oldKey.publicHex}, RefusalNone},
      {"unknown before good", {byUnknown, byNew}, {newKey.publicHex}, {}, RefusalNone},
  };
  // From the cases: a file passes when any line verifies under a key that is trusted and not
  // revoked. Lines that fail before it do not matter, and a revoked key fails even while still
  // trusted.
  for (const auto& c : cases) {
    put(dir / (name + ".sig"), signatureFileText(m, c.signatures));
    std::string detail;
    EXPECT_EQ(checkSignedRelease(archive, "0.1.7", name, {c.trusted, c.revoked}, detail), c.refusal)
        << c.name << ": " << detail;
  }
  put(dir / (name + ".sig"), signatureFileText(m, {byOld}));
  std::string detail;
  // The return value is ignored here. Only the detail is checked, and it must say a trusted key
  // was withdrawn.
  checkSignedRelease(archive, "0.1.7", name, {{oldKey.publicHex}, {oldKey.publicHex}}, detail);
  EXPECT_NE(detail.find("withdrawn"), std::string::npos) << detail;
  // Commas, semicolons and whitespace all separate keys. Surrounding blanks are dropped and
  // letters are lower-cased.
  EXPECT_EQ(splitKeyList(" AB, cd;ef \n"), (Keys{"ab", "cd", "ef"}));
  fs::remove_all(dir);
}

TEST(ReleaseSignature, RestartCarriesTheVersionAndAnAbsoluteRelease) {
  using V = std::vector<std::string>;
  const struct {
    V args, expected;
  } cases[] = {
      {{}, {"--updated-to", "0.1.7"}},
      {{"--release", "rel", "--update-now"}, {"--release", "/abs/rel", "--update-now", "--updated-to", "0.1.7"}},
      {{"--updated-to", "0.1.6", "--update-now"}, {"--update-now", "--updated-to", "0.1.7"}},
      {{"--release"}, {"--release", "--updated-to", "0.1.7"}},
      // A launcher that went back from 0.1.7 and is now updated again.
      {{"--update-failed", "0.1.7", "--update-now"}, {"--update-now", "--updated-to", "0.1.7"}},
      // A repair that left something damaged does not start again by itself.
      {{"--repair", "--release", "rel"}, {"--release", "/abs/rel", "--updated-to", "0.1.7"}},
  };
  // A restart drops any earlier --updated-to or --update-failed with its value, and also --repair.
  // It makes a --release value absolute, keeps a --release with no value as it is, and appends
  // --updated-to with the new version.
  for (const auto& c : cases) EXPECT_EQ(restartArguments(c.args, "/abs/rel", "0.1.7"), c.expected);
  // The failure variant drops --updated-to and its value and appends --update-failed with that
  // version. The release is made absolute here too.
  EXPECT_EQ(updateFailedArguments({"--release", "rel", "--updated-to", "0.1.7"}, "/abs/rel", "0.1.7"),
            (V{"--release", "/abs/rel", "--update-failed", "0.1.7"}));
}

}  // namespace
