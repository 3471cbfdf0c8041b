#pragma once

#include <string>
#include <string_view>

// Request signing of the storage service's REST API (HMAC-SHA1 over the verb, the content
// headers, the date and the resource "/bucket/key", Base64 encoded).
struct S3RequestSignature {
  // "GET\n\n\n<date>\n/<bucket>/<key>"
  static std::string stringToSign(std::string_view verb,
                                   std::string_view date,
                                   std::string_view bucket,
                                   std::string_view key);
  // Base64 of HMAC-SHA1(secret, text).
  static std::string sign(std::string_view secretAccessKey, std::string_view text);
  // "AWS <keyId>:<signature>"
  static std::string authorizationHeader(std::string_view accessKeyId,
                                         std::string_view secretAccessKey,
                                         std::string_view verb,
                                         std::string_view date,
                                         std::string_view bucket,
                                         std::string_view key);
  // RFC 1123 date in GMT ("Tue, 27 Mar 2007 19:36:42 +0000") for seconds since 1970.
  static std::string httpDate(double secondsSince1970);
};
