#pragma once

// Reads a mail back as a mail program would (GMime), for the composer's tests.
#include <string>
#include <utility>
#include <vector>

namespace platform::messageui {

struct ParsedMail {
  std::string subject;
  std::vector<std::string> to;
  std::vector<std::string> headerNames;
  std::string bodyType;
  std::string body;
  std::vector<std::pair<std::string, std::string>> attachments;  // file name, content
};

ParsedMail parseBack(const std::string& text);

}  // namespace platform::messageui
