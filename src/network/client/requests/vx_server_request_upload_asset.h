#pragma once

#include <string>

#include "src/network/client/requests/vx_typed_server_request.h"
#include "src/network/objects/session_side_objects.h"
#include "src/network/objects/user.h"

// POST /assets/upload: a session photo as multipart/form-data, its facts as text
// fields and the image as the part "asset". The boundary is random and found in no
// part, and field names are quoted, so no value (a note, say) can end its part.
class VXServerRequestUploadAsset : public VXTypedServerRequest<VXNUploadAssetSuccessResponse> {
 public:
  explicit VXServerRequestUploadAsset(VXNetworkGeoImage geoImage);

  // A dictionary goes to the JSON writer; none writes the multipart body.
  bool setRequestHTTPBody(platform::URLRequest& request, const platform::Value& body) override;

  // One text field: the boundary line, its quoted name, an empty line and the value.
  static std::string dataForKey(const std::string& key,
                                const std::string& value,
                                const std::string& boundary);
  // The whole body for the boundary: text fields, then the image.
  static platform::Data multipartBody(const VXNetworkGeoImage& geoImage,
                                      const std::string& boundary);
  // The boundary of a photo's body: found in none of its values nor in its image.
  static std::string boundaryForGeoImage(const VXNetworkGeoImage& geoImage);

  VXNetworkGeoImage geoImage;
};
