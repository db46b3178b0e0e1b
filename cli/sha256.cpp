#include "cli/sha256.h"

#ifdef _WIN32
// clang-format off
#include <algorithm>
#include <windows.h>
#include <bcrypt.h>
// clang-format on
#else
#include <openssl/evp.h>
#endif

namespace ostrix::cli {

// The digest comes from the system's own cryptography library: OpenSSL's
// libcrypto on Linux, Cryptography API: Next Generation (bcrypt) on Windows.
std::array<uint8_t, 32> Sha256(const uint8_t* data, size_t length) {
  std::array<uint8_t, 32> digest{};
#ifdef _WIN32
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool ok = BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) >= 0 &&
            BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) >= 0;
  // BCryptHashData takes at most 4 GiB a call.
  for (size_t done = 0; ok && done < length;) {
    const ULONG part = static_cast<ULONG>(std::min<size_t>(length - done, 0x40000000u));
    ok = BCryptHashData(hash, const_cast<PUCHAR>(data + done), part, 0) >= 0;
    done += part;
  }
  if (ok) ok = BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0) >= 0;
  if (hash != nullptr) BCryptDestroyHash(hash);
  if (algorithm != nullptr) BCryptCloseAlgorithmProvider(algorithm, 0);
  if (!ok) digest.fill(0);
#else
  unsigned int size = 0;
  if (EVP_Digest(data, length, digest.data(), &size, EVP_sha256(), nullptr) != 1 ||
      size != digest.size()) {
    digest.fill(0);
  }
#endif
  return digest;
}

std::string Sha256Hex(const uint8_t* data, size_t length) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (uint8_t b : Sha256(data, length)) {
    text += kHex[b >> 4];
    text += kHex[b & 0x0F];
  }
  return text;
}

}  // namespace ostrix::cli
