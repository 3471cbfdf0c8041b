#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

struct URLQueryItem {
  std::string name;
  std::optional<std::string> value;  // nullopt: "name" without "="

  bool operator==(const URLQueryItem&) const = default;
};

// A parsed absolute URL (RFC 3986): scheme://user:password@host:port/path?query#fragment.
// Parts are kept percent-encoded as written; the accessors without "percentEncoded"
// give decoded text. Immutable; build changed copies with URLComponents.
class URL {
 public:
  URL() = default;

  // nullopt for text that is not an absolute URL with a scheme, or that holds
  // spaces or control characters.
  static std::optional<URL> parse(std::string_view text);
  // Resolves a reference (absolute, "//host/x", "/x", "x", "?q", "#f") against base.
  static std::optional<URL> parse(std::string_view reference, const URL& base);
  // "file://" URL of an absolute path (relative paths are taken from the current folder).
  static URL fileURL(std::string_view path);

  const std::string& absoluteString() const { return text_; }
  bool isValid() const { return !text_.empty(); }

  const std::string& scheme() const { return scheme_; }  // lower case
  const std::string& host() const { return host_; }      // lower case, no brackets for IPv6
  std::optional<int> port() const { return port_; }
  // The port, or the scheme's default (80 http, 443 https); -1 when unknown.
  int effectivePort() const;
  std::string user() const;
  std::string password() const;
  // Decoded path ("/a b/c"); "" when the URL has none.
  std::string path() const;
  const std::string& percentEncodedPath() const { return path_; }
  // The query text without "?"; nullopt when there is no "?".
  const std::optional<std::string>& query() const { return query_; }
  std::vector<URLQueryItem> queryItems() const;
  // Decoded value of the first item of that name.
  std::optional<std::string> queryValue(std::string_view name) const;
  const std::optional<std::string>& fragment() const { return fragment_; }

  bool isFileURL() const { return scheme_ == "file"; }
  std::string lastPathComponent() const;
  std::string pathExtension() const;
  // "/" joined and the component percent-encoded as a path segment.
  URL appendingPathComponent(std::string_view component) const;
  // Query items added after any existing ones.
  URL appendingQueryItems(const std::vector<URLQueryItem>& items) const;
  // scheme://host[:port] of the URL.
  std::string origin() const;
  // The host is this machine: "localhost", an IPv4 address in 127.0.0.0/8, or ::1.
  bool hasLoopbackHost() const;

  bool operator==(const URL& o) const { return text_ == o.text_; }

 private:
  friend struct URLComponents;
  void rebuild();

  std::string text_;
  std::string scheme_;
  std::optional<std::string> userInfo_;
  std::string host_;
  bool hasAuthority_ = false;
  std::optional<int> port_;
  std::string path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

// Builds a URL from decoded parts, encoding each as its place requires.
struct URLComponents {
  std::string scheme;
  std::optional<std::string> user;
  std::optional<std::string> password;
  std::string host;
  std::optional<int> port;
  std::string path;                                     // decoded
  std::optional<std::vector<URLQueryItem>> queryItems;  // encoded as form values
  std::optional<std::string> fragment;                  // decoded

  URLComponents() = default;
  explicit URLComponents(const URL& url);
  // nullopt when the scheme is empty or invalid, or the port is out of range.
  std::optional<URL> url() const;
};

}  // namespace platform
