// Checking a downloaded release against its signed manifest and the keys
// this launcher trusts.
#include "update/release_signature.h"

#include <algorithm>
#include <cstdio>

#include "plat/text.h"
#include "update/release_manifest.h"

// Generated at configure time: the trusted keys (empty without a key) and the
// revoked ones, each a list of 64-digit hex keys.
extern const char* const releasePublicKey;
extern const char* const releaseRevokedKeys;

// Separators are space, comma, semicolon, newline and tab; the appended space flushes the last
// key, runs of separators add no empty key, and A-F are lowered to match the lowercase digits:
// "AB12, cd34" gives {"ab12", "cd34"}.
std::vector<std::string> splitKeyList(const std::string& list) {
  std::vector<std::string> keys;
  std::string key;
  for (char c : list + " ") {
    if (c == ' ' || c == ',' || c == ';' || c == '\n' || c == '\t') {
      if (!key.empty()) keys.push_back(key);
      key.clear();
    } else {
      key += char(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    }
  }
  return keys;
}

// True once the compiled trusted list yields at least one key.
bool signaturesChecked() { return !splitKeyList(releasePublicKey).empty(); }

ReleaseKeys compiledReleaseKeys() { return {splitKeyList(releasePublicKey), splitKeyList(releaseRevokedKeys)}; }

int checkSignedManifest(const std::string& sigPath, const std::string& version, const std::string& archiveName,
                        const ReleaseKeys& keys, ReleaseManifest& m, std::string& detail) {
  FILE* sig = plat::openFile(sigPath, "rb");
  if (!sig) {
    detail = "the signature file cannot be read";
    return RefusalUnreadable;
  }
  // One byte beyond the limit is read so an oversized file is detected without reading it all.
  char block[maxSignatureFileBytes + 1];
  size_t n = std::fread(block, 1, sizeof block, sig);
  std::fclose(sig);
  if (n > maxSignatureFileBytes) {
    detail = "the signature file is too large";
    return RefusalMalformed;
  }
  std::vector<std::string> signatures;
  if (!parseSignatureFile(std::string(block, n), m, signatures, detail)) return RefusalMalformed;
  auto revoked = [&](const std::string& key) {
    return std::find(keys.revoked.begin(), keys.revoked.end(), key) != keys.revoked.end();
  };
  // Each signature is tried against every trusted key; a trusted key that is also on the revoked
  // list sets byRevoked, never good.
  bool good = false, byRevoked = false;
  for (const std::string& signature : signatures)
    for (const std::string& key : keys.trusted)
      if (manifestSignedBy(m, signature, key)) (revoked(key) ? byRevoked : good) = true;
  // A revoked key may also sign with a good one during a move; alone it is refused.
  if (!good) {
    // Reached only on refusal: the revoked list is tried too, just to choose between the two
    // messages.
    for (const std::string& signature : signatures)
      for (const std::string& key : keys.revoked)
        if (manifestSignedBy(m, signature, key)) byRevoked = true;
    detail = byRevoked ? "it is signed only by a key that was withdrawn" : "the signature is not a release key's";
    return RefusalBadSignature;
  }
  // Compared only after a good signature, so the detail names a release that some trusted key
  // signed.
  if (m.version != version || m.archive != archiveName) {
    detail = "signed for " + m.archive + " (version " + m.version + ")";
    return RefusalOtherRelease;
  }
  detail.clear();
  return RefusalNone;
}

int checkArchiveMatches(const std::string& archivePath, const ReleaseManifest& m, std::string& detail) {
  FILE* f = plat::openFile(archivePath, "rb");
  std::string sha;
  uint64_t size = 0;
  // A failed open skips hashing, and only an opened file is closed.
  bool hashed = f && streamSha256(f, sha, size);
  if (f) std::fclose(f);
  if (!hashed) {
    detail = "the archive cannot be read";
    return RefusalUnreadable;
  }
  // Size is compared before the hash, e.g. "the archive has 100 bytes, the signed release 120".
  if (size != m.size) {
    detail = "the archive has " + std::to_string(size) + " bytes, the signed release " + std::to_string(m.size);
    return RefusalMismatch;
  }
  if (sha != m.sha256) {
    detail = "the archive's SHA-256 differs from the signed one";
    return RefusalMismatch;
  }
  detail.clear();
  return RefusalNone;
}

int checkSignedRelease(const std::string& archivePath, const std::string& version, const std::string& archiveName,
                       const ReleaseKeys& keys, std::string& detail) {
  ReleaseManifest m;
  int refusal = checkSignedManifest(archivePath + ".sig", version, archiveName, keys, m, detail);
  // The archive is hashed only when the manifest passed, and that manifest supplies the size and
  // digest compared.
  return refusal != RefusalNone ? refusal : checkArchiveMatches(archivePath, m, detail);
}
