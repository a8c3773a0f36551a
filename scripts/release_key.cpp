// The release key tool, built for the machine that builds (never shipped):
//
//   release_key generate SECRET_FILE PUBLIC_FILE   a new Ed25519 key pair, as hex text
//   release_key public SECRET_FILE                 prints the public half
//   release_key sign SECRET_FILE ARCHIVE VERSION [MORE_SECRET_FILES...]
//                                                  writes ARCHIVE.sha256 and ARCHIVE.sig,
//                                                  one signature line per key
//
// SECRET_FILE holds libsodium's 64-byte secret key as 128 hex digits. The
// signed manifest's form is the launcher's own (src/update/release_manifest).
#include <sodium.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "update/release_manifest.h"

namespace {

// Prints the message under the tool's name and returns 1, so each branch of main can return it as
// the exit status.
int fail(const std::string& what) {
  std::cerr << "release_key: " << what << "\n";
  return 1;
}

// Takes the first whitespace-separated word of the file and accepts it only when fromHex decodes
// it into crypto_sign_SECRETKEYBYTES bytes; the decoded bytes are wiped, and the caller keeps the
// hex text.
bool readSecret(const char* path, std::string& hex) {
  std::ifstream in(path);
  if (!(in >> hex)) return false;
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  bool ok = fromHex(hex, sk, sizeof sk);
  sodium_memzero(sk, sizeof sk);
  return ok;
}

// Writes beside the target as path.tmp and renames it over path only after a successful flush, so
// a failed write never replaces an existing file; a secret file is narrowed to 0600 before any
// text goes in.
bool writeFile(const std::string& path, const std::string& text, bool secret) {
  std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    if (secret) chmod(tmp.c_str(), 0600);
    out << text;
    // The block's end closes the stream before the rename.
    if (!out.flush()) return false;
  }
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

// The fromHex result is not checked here; callers pass only hex that readSecret accepted.
std::string publicOf(const std::string& secretHex) {
  unsigned char sk[crypto_sign_SECRETKEYBYTES], pk[crypto_sign_PUBLICKEYBYTES];
  fromHex(secretHex, sk, sizeof sk);
  // A libsodium Ed25519 secret key carries its public key in its second half, and this call copies
  // it out.
  crypto_sign_ed25519_sk_to_pk(pk, sk);
  sodium_memzero(sk, sizeof sk);
  return toHex(pk, sizeof pk);
}

}  // namespace

int main(int argc, char** argv) {
  // No other libsodium call may run before sodium_init succeeds.
  if (sodium_init() < 0) return fail("libsodium cannot start");
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "generate" && argc == 4) {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    std::string skHex = toHex(sk, sizeof sk);
    sodium_memzero(sk, sizeof sk);
    // The secret file is written first; if the public file then fails, the new secret file stays
    // on disk.
    if (!writeFile(argv[2], skHex + "\n", true) || !writeFile(argv[3], toHex(pk, sizeof pk) + "\n", false))
      return fail("cannot write the key files");
    return 0;
  }
  if (mode == "public" && argc == 3) {
    std::string sk;
    if (!readSecret(argv[2], sk)) return fail(std::string("no secret key in ") + argv[2]);
    std::cout << publicOf(sk) << "\n";
    return 0;
  }
  if (mode == "sign" && argc >= 5) {
    std::vector<std::string> secrets;
    // The index skips ARCHIVE and VERSION: from 2 it jumps to 5, then counts up, so with argc 7 it
    // reads argv[2], argv[5] and argv[6].
    for (int i = 2; i < argc; i = i == 2 ? 5 : i + 1) {
      std::string sk;
      if (!readSecret(argv[i], sk)) return fail(std::string("no secret key in ") + argv[i]);
      secrets.push_back(sk);
    }
    if (secrets.size() > maxSignatureLines) return fail("too many keys");
    std::string archive = argv[3];
    ReleaseManifest m;
    m.version = argv[4];
    // With no slash, npos + 1 wraps to 0 and the whole name is kept; "out/game.zip" gives
    // "game.zip".
    m.archive = archive.substr(archive.find_last_of('/') + 1);
    std::FILE* f = std::fopen(archive.c_str(), "rb");
    // streamSha256 fills both the hash and the size; the file is closed whether or not hashing
    // worked.
    bool hashed = f && streamSha256(f, m.sha256, m.size);
    if (f) std::fclose(f);
    if (!hashed) return fail("cannot read " + archive);
    std::vector<std::string> sigs;
    // One signature per key, in argument order; an empty one means signing failed and nothing is
    // written.
    for (const std::string& sk : secrets) {
      sigs.push_back(signManifest(m, sk));
      if (sigs.back().empty()) return fail("cannot sign");
    }
    // The .sha256 file takes sha256sum's "hash, two spaces, name" form.
    if (!writeFile(archive + ".sha256", m.sha256 + "  " + m.archive + "\n", false) ||
        !writeFile(archive + ".sig", signatureFileText(m, sigs), false))
      return fail("cannot write beside " + archive);
    return 0;
  }
  return fail("usage: release_key generate SECRET PUBLIC | public SECRET | sign SECRET ARCHIVE VERSION [SECRET...]");
}
