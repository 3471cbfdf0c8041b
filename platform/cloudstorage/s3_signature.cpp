/*
 * Builds the Authorization header of AWS Signature Version 4 for a described request. The request
 * is reduced to a canonical text, whose hash goes into a string to sign; a key derived from the
 * secret by chained HMACs then signs that string. The functions keep no state, and the request
 * must be sent with exactly the values given here.
 */
#include "platform/cloudstorage/s3_signature.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cctype>
#include <ctime>

#include "platform/foundation/digest.h"

namespace platform {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Leading and trailing blanks removed, inner runs of blanks made one space.
std::string trimmed(std::string_view text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      // A blank is only remembered, and written when another character follows, so "  a \t b "
      // becomes "a b".
      blank = !out.empty();
      continue;
    }
    if (blank)
      out.push_back(' ');
    blank = false;
    out.push_back(c);
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> canonicalHeaders(const S3SigningInput& input) {
  std::vector<std::pair<std::string, std::string>> headers;
  for (const auto& [name, value] : input.headers) {
    std::string key = lower(name);
    auto it =
        std::find_if(headers.begin(), headers.end(), [&](const auto& h) { return h.first == key; });
    // Repeated names are joined in input order: "X-A: 1" and "x-a: 2" give "x-a:1,2".
    if (it == headers.end())
      headers.emplace_back(std::move(key), trimmed(value));
    else
      it->second += "," + trimmed(value);
  }
  // Sorted after lowercasing, since the signature needs the names in lowercase order.
  std::sort(headers.begin(), headers.end());
  return headers;
}

Data bytesOf(std::string_view text) {
  return Data(text.begin(), text.end());
}

}  // namespace

std::string s3UriEncode(std::string_view text, bool keepSlash) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Works on bytes, so each byte of a UTF-8 character is escaped: "é" becomes "%C3%A9", a space
  // "%20".
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' ||
        (keepSlash && c == '/')) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

Data hmacSha256(const Data& key, std::string_view message) {
  // Sized for the largest digest OpenSSL can return, then cut to the 32 bytes written.
  Data out(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), out.data(), &length);
  out.resize(length);
  return out;
}

// Uses the same list as the canonical request, so names and order agree:
// "host;x-amz-content-sha256;x-amz-date".
std::string s3SignedHeaders(const S3SigningInput& input) {
  std::string out;
  for (const auto& [name, value] : canonicalHeaders(input)) {
    if (!out.empty())
      out += ';';
    out += name;
  }
  return out;
}

std::string s3CanonicalRequest(const S3SigningInput& input) {
  std::string path = input.path.empty() ? "/" : input.path;
  std::vector<std::pair<std::string, std::string>> query;
  // Encoded before sorting, because the order is defined on the encoded names.
  for (const auto& [name, value] : input.query)
    query.emplace_back(s3UriEncode(name, false), s3UriEncode(value, false));
  std::sort(query.begin(), query.end());
  std::string queryText;
  for (const auto& [name, value] : query) {
    if (!queryText.empty())
      queryText += '&';
    queryText += name + "=" + value;
  }
  std::string out = input.method + "\n" + s3UriEncode(path, true) + "\n" + queryText + "\n";
  for (const auto& [name, value] : canonicalHeaders(input))
    out += name + ":" + value + "\n";
  // Each header line already ends in a newline, so this one makes the required empty line.
  out += "\n" + s3SignedHeaders(input) + "\n" + input.payloadHash;
  return out;
}

std::string s3CredentialScope(const S3SigningInput& input) {
  // The day is the first eight characters of the date: "20130524/us-east-1/s3/aws4_request".
  return input.amzDate.substr(0, 8) + "/" + input.region + "/" + input.service + "/aws4_request";
}

std::string s3StringToSign(const S3SigningInput& input) {
  return "AWS4-HMAC-SHA256\n" + input.amzDate + "\n" + s3CredentialScope(input) + "\n" +
         sha256Hex(s3CanonicalRequest(input));
}

std::string s3Signature(const S3SigningInput& input, const S3Credentials& credentials) {
  // Day, region and service are mixed in one after the other and must match the credential scope.
  // Raw digests feed the next step; only the final signature is hex.
  Data key = hmacSha256(bytesOf("AWS4" + credentials.secretAccessKey), input.amzDate.substr(0, 8));
  key = hmacSha256(key, input.region);
  key = hmacSha256(key, input.service);
  key = hmacSha256(key, "aws4_request");
  return hexString(hmacSha256(key, s3StringToSign(input)));
}

std::string s3AuthorizationHeader(const S3SigningInput& input, const S3Credentials& credentials) {
  return "AWS4-HMAC-SHA256 Credential=" + credentials.accessKeyId + "/" + s3CredentialScope(input) +
         ", SignedHeaders=" + s3SignedHeaders(input) +
         ", Signature=" + s3Signature(input, credentials);
}

std::string s3AmzDate(std::int64_t unixMilliseconds) {
  // Drops the milliseconds: 1369353600999 gives "20130524T000000Z".
  std::time_t seconds = static_cast<std::time_t>(unixMilliseconds / 1000);
  std::tm tm{};
  // The reentrant form, as several threads may sign at once.
  gmtime_r(&seconds, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &tm);
  return buffer;
}

}  // namespace platform
