/*
 * Computes SHA-256 digests through the OpenSSL EVP interface and compares them as text. Digest
 * owns the context through a unique_ptr, pulls data from a reader callback in 64 KiB blocks and
 * renders the result in lower-case hex. Sha256Hex feeds it from memory, and FileSha256Hex from a
 * file.
 */
#include "update/Sha256.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <memory>

namespace quorta::inline core {

namespace {

struct DigestContextDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextDeleter>;

// Two digits per byte, high nibble first: 0xA7 becomes "a7".
std::string Hex(const unsigned char* digest, unsigned length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(length * 2);
  for (unsigned i = 0; i < length; ++i) {
    text.push_back(kDigits[digest[i] >> 4]);
    text.push_back(kDigits[digest[i] & 0x0F]);
  }
  return text;
}

// Feeds the context with `read` until it returns 0; no value on a failure.
template <typename Reader>
std::optional<std::string> Digest(Reader&& read) {
  DigestContext context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
  std::array<char, 64 * 1024> block{};
  for (;;) {
    const std::optional<std::size_t> count = read(block.data(), block.size());
    if (!count) return std::nullopt;
    if (*count == 0) break;
    if (EVP_DigestUpdate(context.get(), block.data(), *count) != 1) return std::nullopt;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return std::nullopt;
  return Hex(digest, length);
}

}  // namespace

std::string Sha256Hex(std::string_view bytes) {
  std::size_t offset = 0;
  // A failed digest gives an empty string.
  return Digest([&](char* buffer, std::size_t size) -> std::optional<std::size_t> {
           // offset never passes bytes.size(), so the call after the last block returns 0 and ends
           // the loop.
           const std::size_t count = std::min(size, bytes.size() - offset);
           bytes.substr(offset, count).copy(buffer, count);
           offset += count;
           return count;
         })
      .value_or(std::string());
}

std::optional<std::string> FileSha256Hex(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return Digest([&](char* buffer, std::size_t size) -> std::optional<std::size_t> {
    in.read(buffer, static_cast<std::streamsize>(size));
    // A short read at the end of the file sets eof and fail but not bad; gcount still reports the
    // bytes read, and the next call returns 0.
    if (in.bad()) return std::nullopt;
    return static_cast<std::size_t>(in.gcount());
  });
}

bool SameSha256(std::string_view a, std::string_view b) {
  // Empty digests never match, so the empty failure result of Sha256Hex equals nothing.
  if (a.size() != b.size() || a.empty()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace quorta::core
