// Writing, reading and checking a release's signed manifest with libsodium
// (Ed25519 signatures, SHA-256); no cryptography of our own.
#include "update/release_manifest.h"

#include <sodium.h>

#include <iterator>
#include <vector>

namespace {

// The first of the five signed lines; the parser requires a line equal to it exactly, and every
// signature covers it, so changing it makes every earlier signature fail to verify.
const char* const header = "veyra-release 1";

// True only for exactly n characters, each 0-9 or a-f; uppercase digits are refused.
bool isLowerHex(const std::string& s, size_t n) {
  if (s.size() != n) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// sodium_init returns 0 on the first call, 1 when already initialised and -1 on failure, so each
// entry point can call this every time.
bool ready() { return sodium_init() >= 0; }

}  // namespace

std::string toHex(const unsigned char* data, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

bool fromHex(const std::string& hex, unsigned char* out, size_t n) {
  if (!isLowerHex(hex, 2 * n)) return false;
  // Sound only because isLowerHex has already passed; "a7" becomes 10 * 16 + 7 = 167, the high
  // nibble first as toHex writes it.
  auto value = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  for (size_t i = 0; i < n; ++i) out[i] = (unsigned char)(value(hex[2 * i]) * 16 + value(hex[2 * i + 1]));
  return true;
}

std::string manifestText(const ReleaseManifest& m) {
  return std::string(header) + "\nversion " + m.version + "\narchive " + m.archive + "\nsize " + std::to_string(m.size) +
         "\nsha256 " + m.sha256 + "\n";
}

std::string signatureFileText(const ReleaseManifest& m, const std::vector<std::string>& signatureHexes) {
  std::string text = manifestText(m);
  for (const std::string& sig : signatureHexes) text += "signature " + sig + "\n";
  return text;
}

bool parseSignatureFile(const std::string& text, ReleaseManifest& m, std::vector<std::string>& signatureHexes,
                        std::string& error) {
  const char* const keys[] = {"", "version ", "archive ", "size ", "sha256 "};
  const std::string signatureKey = "signature ";
  std::vector<std::string> values, signatures;
  size_t at = 0;
  // Runs while text remains and in any case through index 5, so the header, four manifest lines
  // and at least one signature line are read; text left after the last newline ends in "cut
  // short".
  for (size_t i = 0; at < text.size() || i <= std::size(keys); ++i) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) {
      error = "the signature file is cut short";
      return false;
    }
    std::string line = text.substr(at, end - at);
    at = end + 1;
    const bool manifestLine = i < std::size(keys);
    std::string k = manifestLine ? keys[i] : signatureKey;
    // Index 0 has an empty key, meaning the whole line must equal the header; the other lines need
    // their key as a prefix.
    if (k.empty() ? line != header : line.compare(0, k.size(), k) != 0) {
      error = manifestLine ? "the signature file is not in the expected form"
                           : "the signature file holds more than signatures";
      return false;
    }
    // The header's value is empty, which keeps values[1] to values[4] aligned with the keys.
    std::string value = line.substr(k.empty() ? line.size() : k.size());
    if (manifestLine) {
      values.push_back(value);
    } else if (!isLowerHex(value, 128) || signatures.size() == maxSignatureLines) {
      error = "the signature file is not in the expected form";
      return false;
    } else {
      signatures.push_back(value);
    }
  }
  const std::string& size = values[3];
  // At most 19 digits keeps stoull in range: nineteen nines is below 2^64, about 1.8e19.
  if (size.empty() || size.size() > 19 || size.find_first_not_of("0123456789") != std::string::npos ||
      !isLowerHex(values[4], 64) || values[1].empty() || values[2].empty()) {
    error = "the signature file is not in the expected form";
    return false;
  }
  m.version = values[1];
  m.archive = values[2];
  m.size = std::stoull(size);
  m.sha256 = values[4];
  signatureHexes = signatures;
  return true;
}

bool streamSha256(std::FILE* f, std::string& hex, uint64_t& size) {
  if (!ready() || !f) return false;
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  std::vector<unsigned char> block(1 << 20);
  size = 0;
  for (;;) {
    size_t n = std::fread(block.data(), 1, block.size(), f);
    if (n) crypto_hash_sha256_update(&state, block.data(), n);
    size += n;
    // A short read ends the loop whether from end of file or an error, which ferror then tells
    // apart; a 2.5 MiB file gives two full 1 MiB blocks, then half a block.
    if (n < block.size()) break;
  }
  if (std::ferror(f)) return false;
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  hex = toHex(digest, sizeof digest);
  return true;
}

bool manifestSignedBy(const ReleaseManifest& m, const std::string& signatureHex, const std::string& publicKeyHex) {
  unsigned char sig[crypto_sign_BYTES], pk[crypto_sign_PUBLICKEYBYTES];
  if (!ready() || !fromHex(signatureHex, sig, sizeof sig) || !fromHex(publicKeyHex, pk, sizeof pk)) return false;
  // The signature is checked against the text rebuilt from the fields, not against the file's own
  // bytes.
  std::string text = manifestText(m);
  return crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char*>(text.data()), text.size(), pk) == 0;
}

std::string signManifest(const ReleaseManifest& m, const std::string& secretKeyHex) {
  unsigned char sk[crypto_sign_SECRETKEYBYTES], sig[crypto_sign_BYTES];
  if (!ready() || !fromHex(secretKeyHex, sk, sizeof sk)) return {};
  std::string text = manifestText(m);
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(text.data()), text.size(), sk);
  // The decoded secret key is wiped from the stack once used.
  sodium_memzero(sk, sizeof sk);
  return toHex(sig, sizeof sig);
}
