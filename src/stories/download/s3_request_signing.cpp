/*
 * Builds the Authorization header value by joining verb, date and resource into one text, signing
 * it with the secret and Base64-encoding the digest. The request must carry the same date text
 * that was signed, so callers should make it once with httpDate and use it for both.
 */
#include "src/stories/download/s3_request_signing.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cmath>
#include <cstdio>
#include <ctime>

std::string S3RequestSignature::stringToSign(std::string_view verb,
                                             std::string_view date,
                                             std::string_view bucket,
                                             std::string_view key) {
  std::string text;
  text.reserve(verb.size() + date.size() + bucket.size() + key.size() + 8);
  // The three newlines end the verb and leave two content-header lines empty; a request that sends
  // those headers would need them in this text.
  text.append(verb).append("\n\n\n").append(date).append("\n/").append(bucket).append("/");
  text.append(key);
  return text;
}

std::string S3RequestSignature::sign(std::string_view secretAccessKey, std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha1(), secretAccessKey.data(), static_cast<int>(secretAccessKey.size()),
       reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, &length);
  // A SHA-1 digest of 20 bytes gives 4 * 7 + 1 = 29: 28 Base64 characters and the terminating NUL
  // that EVP_EncodeBlock writes. The resize below drops the NUL.
  std::string encoded(4 * ((length + 2) / 3) + 1, '\0');
  int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()), digest,
                                static_cast<int>(length));
  encoded.resize(written > 0 ? static_cast<size_t>(written) : 0);
  return encoded;
}

std::string S3RequestSignature::authorizationHeader(std::string_view accessKeyId,
                                                    std::string_view secretAccessKey,
                                                    std::string_view verb,
                                                    std::string_view date,
                                                    std::string_view bucket,
                                                    std::string_view key) {
  return "AWS " + std::string(accessKeyId) + ":" +
         sign(secretAccessKey, stringToSign(verb, date, bucket, key));
}

std::string S3RequestSignature::httpDate(double secondsSince1970) {
  // Rounds down for times before 1970 too: -0.5 becomes -1, where a plain cast would give 0.
  std::time_t t = static_cast<std::time_t>(std::floor(secondsSince1970));
  std::tm tm{};
  gmtime_r(&t, &tm);
  // Fixed English names, because strftime would follow the process locale and change the header.
  static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[tm.tm_wday],
                tm.tm_mday, kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                tm.tm_sec);
  return text;
}
