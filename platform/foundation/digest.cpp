/*
 * Hashes bytes with OpenSSL's one-shot digest call and optionally renders the result as
 * hexadecimal; the Data overloads go through a view onto the string_view versions, so both give
 * equal text for equal bytes.
 */
#include "platform/foundation/digest.h"

#include <openssl/evp.h>

namespace platform {

namespace {

Data digest(const EVP_MD* md, std::string_view bytes) {
  // Sized for the largest digest; length then selects the bytes to return, 16 for MD5 and 32 for
  // SHA-256.
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), out, &length, md, nullptr);
  return Data(out, out + length);
}

// Borrows the bytes without copying, so the result must not outlive the Data.
std::string_view view(const Data& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

std::string hexString(const Data& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    // High half first: 0x3F becomes "3f".
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 0xF]);
  }
  return out;
}

Data md5(std::string_view bytes) {
  return digest(EVP_md5(), bytes);
}
Data sha1(std::string_view bytes) {
  return digest(EVP_sha1(), bytes);
}
Data sha256(std::string_view bytes) {
  return digest(EVP_sha256(), bytes);
}

std::string md5Hex(std::string_view bytes) {
  return hexString(md5(bytes));
}
std::string sha1Hex(std::string_view bytes) {
  return hexString(sha1(bytes));
}
std::string sha256Hex(std::string_view bytes) {
  return hexString(sha256(bytes));
}
std::string md5Hex(const Data& bytes) {
  return md5Hex(view(bytes));
}
std::string sha1Hex(const Data& bytes) {
  return sha1Hex(view(bytes));
}
std::string sha256Hex(const Data& bytes) {
  return sha256Hex(view(bytes));
}

}  // namespace platform
