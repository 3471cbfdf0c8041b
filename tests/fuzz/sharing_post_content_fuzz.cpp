// The share flow's reading of the server's post content: the answer's parts, the Facebook
// parameters with "actions" as JSON text, the Graph path of the server's address and the
// channel text as WhatsApp gets it.
#include "src/network/objects/social_media.h"
#include "src/sharing/core/vx_external_social_media_channel.h"
#include "src/sharing/core/vx_share_handler.h"
#include "tests/fuzz/fuzz_support.h"

// Builds a successful response from the fuzzed JSON body, then passes its parts to the helpers
// that prepare a share. The Facebook part supplies the parameters and the address for the Graph
// path, the Google+ part the text to encode.
int kvFuzz_sharing_post_content(const std::uint8_t* data, std::size_t size) {
  platform::Value body = kv::fuzz::jsonBody(data, size);
  VXNSocialMediaPostContentSuccessResponse response(200, body);
  // Required for any body, since the code below dereferences the Facebook and Google+ parts
  // without a null test.
  kv::fuzz::check(
      response.facebookResponse && response.twitterResponse && response.googlePlusResponse,
      "a network part missing");

  const platform::Value& parameters = response.facebookResponse->parametersDictionary;
  if (parameters.isDictionary()) {
    platform::Value sent = VXShareHandler::facebookRequestParameters(parameters);
    kv::fuzz::check(sent.asDictionary().size() == parameters.asDictionary().size(),
                    "parameters lost or added");
    // An absent or null "actions" passes; any other value must come out as a string.
    kv::fuzz::check(parameters["actions"].isNull() || sent["actions"].isString(),
                    "actions not turned into text");
  }
  if (const auto& address = response.facebookResponse->serverURLString) {
    if (auto path = VXShareHandler::graphPathFromServerURLString(*address)) {
      // Refuses two dots anywhere, so even "a..b" fails.
      kv::fuzz::check(path->find("..") == std::string::npos, "a path that climbs");
      kv::fuzz::check(path->find("://") == std::string::npos, "a path with a host");
      kv::fuzz::check(path->find('?') == std::string::npos, "a path with a query");
      kv::fuzz::check(!path->empty() && path->front() != '/', "not relative");
    }
  }
  // Missing parts count as empty, so the text holds at least the two newlines.
  std::string text = response.googlePlusResponse->message.value_or("") + "\n\n" +
                     response.googlePlusResponse->serverURLString.value_or("");
  std::string encoded = VXExternalSocialMediaChannel::whatsAppEncoded(text);
  // The cast matters where char is signed: byte 0xC3 would be negative and slip under 0x80.
  for (char c : encoded)
    kv::fuzz::check(
        c != '&' && c != '+' && c != '=' && c != ' ' && static_cast<unsigned char>(c) < 0x80,
        "a character WhatsApp would misread");
  return 0;
}
