/*
 * Builds the multipart body of a photo upload at the moment the request is sent. The constructor
 * hands the base a null body, and setRequestHTTPBody reads that null as the sign to assemble the
 * bytes from geoImage. It picks one boundary, writes the text fields and the image around it, and
 * names the same boundary in the content-type header. The static helpers hold no state, so they
 * agree only because the caller passes that one boundary on.
 */
#include "src/network/client/requests/vx_server_request_upload_asset.h"

#include <utility>
#include <vector>

#include "src/network/client/requests/multipart_body.h"
#include "src/network/client/requests/request_body.h"
#include "src/network/objects/parsing.h"
#include "src/network/objects/wire/wire_helpers.h"

namespace {

// The text fields in their order.
std::vector<std::pair<const char*, std::string>> textFields(const VXNetworkGeoImage& image) {
  // A missing value goes out as 0 instead of being left out; only the note is dropped when it is
  // absent or empty.
  std::vector<std::pair<const char*, std::string>> fields;
  fields.emplace_back("runSessionId", std::to_string(image.globalSessionId.value_or(0)));
  fields.emplace_back("longitude",
                      request_body::fixed(static_cast<float>(image.longitude.value_or(0)), 6));
  fields.emplace_back("latitude",
                      request_body::fixed(static_cast<float>(image.latitude.value_or(0)), 6));
  fields.emplace_back("recordingTimestamp",
                      network::serverTimestampString(
                          network::serverTimestampValue(image.recordingTimestamp.value_or(0))));
  fields.emplace_back("sessionDistance",
                      std::to_string(network::truncatedInt32(image.sessionDistance.value_or(0))));
  fields.emplace_back("sessionDuration", std::to_string(image.sessionDuration.value_or(0)));
  if (image.note && !image.note->empty())
    fields.emplace_back("description", *image.note);
  fields.emplace_back("width", std::to_string(image.width.value_or(0)));
  fields.emplace_back("height", std::to_string(image.height.value_or(0)));
  fields.emplace_back("contentType", "image/jpeg");
  // The size is taken from the image's own assetSize, not counted from the bytes in asset, so
  // whoever fills the image must keep the two in step.
  fields.emplace_back("assetSize", request_body::int32Text(image.assetSize.value_or(0)));
  return fields;
}

const platform::Data& assetOf(const VXNetworkGeoImage& image) {
  static const platform::Data kNone;
  return image.asset ? *image.asset : kNone;
}

}  // namespace

VXServerRequestUploadAsset::VXServerRequestUploadAsset(VXNetworkGeoImage image)
    : VXTypedServerRequest("/assets/upload", "POST", platform::Value()),
      geoImage(std::move(image)) {
  alwaysPerformLoginFirst = true;
}

std::string VXServerRequestUploadAsset::dataForKey(const std::string& key,
                                                   const std::string& value,
                                                   const std::string& boundary) {
  return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + key + "\"\r\n\r\n" +
         value + "\r\n";
}

// The conditional yields a temporary std::string that lives until boundaryNotIn returns, so the
// view on it must not be kept beyond this statement.
std::string VXServerRequestUploadAsset::boundaryForGeoImage(const VXNetworkGeoImage& image) {
  // The note is the only text from outside; the image may hold anything.
  return multipart::boundaryNotIn(
      {multipart::view(assetOf(image)), std::string_view(image.note ? *image.note : "")});
}

platform::Data VXServerRequestUploadAsset::multipartBody(const VXNetworkGeoImage& image,
                                                         const std::string& boundary) {
  std::string head;
  for (const auto& [key, value] : textFields(image))
    head += dataForKey(key, value, boundary);
  head += "--" + boundary +
          "\r\n"
          "Content-Disposition: form-data; name=\"asset\" \r\n"
          "Content-Type: image/jpeg\r\n"
          "\r\n";
  // Ended by CR LF as well: some server parsers refuse a body without it.
  const std::string tail = "\r\n--" + boundary + "--\r\n";
  const platform::Data& asset = assetOf(image);
  platform::Data body;
  // Reserving the exact sum keeps the image bytes from being copied again as the body grows.
  body.reserve(head.size() + asset.size() + tail.size());
  body.insert(body.end(), head.begin(), head.end());
  body.insert(body.end(), asset.begin(), asset.end());
  body.insert(body.end(), tail.begin(), tail.end());
  return body;
}

bool VXServerRequestUploadAsset::setRequestHTTPBody(platform::URLRequest& request,
                                                    const platform::Value& body) {
  if (!body.isNull())
    return VXServerOperation::setRequestHTTPBody(request, body);
  const std::string boundary = boundaryForGeoImage(geoImage);
  request.httpBody = multipartBody(geoImage, boundary);
  // The server splits the body by the boundary named here, so it must be the very string
  // multipartBody was given.
  request.setValue("multipart/form-data; boundary=" + boundary, "content-type");
  return true;
}
