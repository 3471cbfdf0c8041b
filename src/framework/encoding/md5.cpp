/*
 * Computes MD5 digests as hex text, for a string in one call and for a file through OpenSSL in
 * fixed chunks, so memory use does not grow with the file.
 */
#include "src/framework/encoding/md5.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

#include "platform/foundation/digest.h"

std::string MD5Hash(std::string_view text) {
  return platform::md5Hex(text);
}

platform::Result<std::string> stringWithMD5OfFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return platform::Error("NSCocoaErrorDomain", 260,
                           "Cannot open " + path + ": " + std::strerror(errno));
  }
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) {
    return platform::Error("NSCocoaErrorDomain", 256, "MD5 is not available");
  }
  char chunk[4096];
  while (file) {
    file.read(chunk, sizeof chunk);
    // The last read usually falls short and puts the stream in a failed state, yet its bytes
    // count; gcount tells how many there are.
    const auto count = file.gcount();
    if (count > 0)
      EVP_DigestUpdate(ctx.get(), chunk, static_cast<size_t>(count));
  }
  // A normal end of file sets the eof and fail bits as well, so only the bad bit tells a read
  // error.
  if (file.bad())
    return platform::Error("NSCocoaErrorDomain", 256, "Cannot read " + path);
  platform::Data digest(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx.get(), digest.data(), &length);
  // The buffer has room for OpenSSL's largest digest; MD5 fills 16 bytes, which become 32 digits.
  digest.resize(length);
  return platform::hexString(digest);
}
