// The launcher's trust in a downloaded release: its signed manifest checked
// against the public keys compiled in, before the update script ever runs.
#pragma once
#include <string>
#include <vector>

#include "update/release_manifest.h"

// The keys a release may be signed with: a signature line is good when it
// verifies with a trusted key that is not also revoked. Keys are 64 lowercase
// hex digits.
struct ReleaseKeys {
  std::vector<std::string> trusted, revoked;
};

// Whether this build checks release signatures. A build configured without a
// key still checks the .sha256 file (in the update script) and says so.
bool signaturesChecked();
// The compiled-in keys (one to three trusted, any number revoked).
ReleaseKeys compiledReleaseKeys();
// The keys in a list written with spaces, commas or semicolons between them.
std::vector<std::string> splitKeyList(const std::string& list);

// Why a downloaded release was refused.
enum ReleaseRefusal {
  RefusalNone = 0,
  RefusalUnreadable = 1,    // the .sig or the archive could not be read
  RefusalMalformed = 2,     // the .sig is not a signature file
  RefusalBadSignature = 3,  // not signed by a trusted key (or only by a revoked one)
  RefusalOtherRelease = 4,  // signed, but for another version or archive
  RefusalMismatch = 5,      // signed for this release, but the bytes differ
};

// Reads `sigPath` and checks it before the archive is fetched: a signature by
// a trusted, unrevoked key over the manifest, and the manifest's version and
// archive name against the ones asked for. Fills `m` (so the download can be
// capped at the signed size) and `detail` with a short English text.
int checkSignedManifest(const std::string& sigPath, const std::string& version, const std::string& archiveName,
                        const ReleaseKeys& keys, ReleaseManifest& m, std::string& detail);
// The archive's size and SHA-256 against a checked manifest.
int checkArchiveMatches(const std::string& archivePath, const ReleaseManifest& m, std::string& detail);
// Both of the above for `archivePath` and `archivePath`.sig.
int checkSignedRelease(const std::string& archivePath, const std::string& version, const std::string& archiveName,
                       const ReleaseKeys& keys, std::string& detail);
