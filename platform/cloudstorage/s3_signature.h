#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/value.h"

namespace platform {

// An access key pair of the storage service. The secret is never logged.
struct S3Credentials {
  std::string accessKeyId;
  std::string secretAccessKey;
};

// What a signature version 4 signature covers.
struct S3SigningInput {
  std::string method = "GET";
  std::string path;  // decoded ("/my key.txt"); encoded here, "/" kept
  std::vector<std::pair<std::string, std::string>> query;  // decoded name, value
  // Every header to sign, "host" and "x-amz-date" among them; names in any case.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string payloadHash;  // hex SHA-256 of the body
  std::string amzDate;      // "20130524T000000Z"
  std::string region = "us-east-1";
  std::string service = "s3";
};

// The hex SHA-256 of an empty body.
inline constexpr const char* kS3EmptyPayloadHash =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// RFC 3986 encoding: unreserved characters stay, others become %XX (upper
// case); "/" stays when keepSlash.
std::string s3UriEncode(std::string_view text, bool keepSlash);

// Raw HMAC-SHA256.
Data hmacSha256(const Data& key, std::string_view message);

// The steps of the algorithm, each testable on its own.
std::string s3CanonicalRequest(const S3SigningInput& input);
std::string s3SignedHeaders(const S3SigningInput& input);
std::string s3CredentialScope(const S3SigningInput& input);
std::string s3StringToSign(const S3SigningInput& input);
std::string s3Signature(const S3SigningInput& input, const S3Credentials& credentials);
// "AWS4-HMAC-SHA256 Credential=…, SignedHeaders=…, Signature=…"
std::string s3AuthorizationHeader(const S3SigningInput& input, const S3Credentials& credentials);

// "yyyyMMddTHHmmssZ" of Unix milliseconds (UTC).
std::string s3AmzDate(std::int64_t unixMilliseconds);

}  // namespace platform
