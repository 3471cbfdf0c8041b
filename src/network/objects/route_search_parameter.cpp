/*
 * Saves a route search as a keyed archive in the user defaults and reads it back. The parameter is
 * a plain value, so a private wrapper object carries it through the archiver and forwards encoding
 * and decoding to it. Both directions register the class tag first, and both walk one table for
 * the optional bounds, which keeps their keys in step. Loading falls back to a new parameter and
 * stores it when nothing readable is found.
 */
#include "src/network/objects/route_search_parameter.h"

#include <utility>

namespace {

// What a keyed archive holds: the parameter as an object of the archive's class.
class ArchivedRoutesSearchParameter : public platform::Object {
 public:
  explicit ArchivedRoutesSearchParameter(VXNetworkRoutesSearchParameter p)
      : parameter(std::move(p)) {}
  // This must stay the same text as the tag passed to registerClass, and changing it would cut the
  // link to archives already stored under the old tag.
  std::string className() const override { return "VXNetworkRoutesSearchParameter"; }
  void encodeWithCoder(platform::KeyedArchiver& coder) const { parameter.encodeWithCoder(coder); }
  static std::shared_ptr<ArchivedRoutesSearchParameter> initWithCoder(
      const platform::KeyedUnarchiver& coder) {
    return std::make_shared<ArchivedRoutesSearchParameter>(
        VXNetworkRoutesSearchParameter::initWithCoder(coder));
  }

  VXNetworkRoutesSearchParameter parameter;
};

// Ties an archive key to the member it belongs to. A new optional 32-bit bound needs only a row in
// the table below to be both written and read.
struct Bound {
  const char* key;
  std::optional<std::int32_t> VXNetworkRoutesSearchParameter::*field;
};
constexpr Bound kBounds[] = {
    {"minDistance", &VXNetworkRoutesSearchParameter::minDistance},
    {"maxDistance", &VXNetworkRoutesSearchParameter::maxDistance},
    {"minElevationGain", &VXNetworkRoutesSearchParameter::minElevationGain},
    {"maxElevationGain", &VXNetworkRoutesSearchParameter::maxElevationGain},
};

}  // namespace

void VXNetworkRoutesSearchParameter::registerArchiveClass() {
  platform::ArchiveClassRegistry::registerClass<ArchivedRoutesSearchParameter>(
      "VXNetworkRoutesSearchParameter");
}

void VXNetworkRoutesSearchParameter::encodeWithCoder(platform::KeyedArchiver& coder) const {
  coder.encodeDouble(nwLocation.latitude, "nwLatitude");
  coder.encodeDouble(nwLocation.longitude, "nwLongitude");
  coder.encodeDouble(seLocation.latitude, "seLatitude");
  coder.encodeDouble(seLocation.longitude, "seLongitude");
  // An unset bound stays unset: stored as 0 it would limit the next search to 0.
  for (const Bound& bound : kBounds) {
    if (const auto& value = this->*bound.field)
      coder.encodeInt32(*value, bound.key);
  }
  coder.encodeInt32(static_cast<std::int32_t>(sportType), "sportType");
  coder.encodeInt32(page, "page");
  coder.encodeInt32(resultsPerPage, "resultsPerPage");
  coder.encodeBool(startPoint, "startPoint");
  coder.encodeBool(throughPoint, "throughPoint");
  coder.encodeBool(endPoint, "endPoint");
  // An unset junction is left out, just like an unset bound.
  if (junction)
    coder.encodeObject(*junction, "junction");
}

VXNetworkRoutesSearchParameter VXNetworkRoutesSearchParameter::initWithCoder(
    const platform::KeyedUnarchiver& coder) {
  // The struct's initial values do not survive the decoding, because every field is assigned
  // below: an archive without "page" gives page 0, not 1.
  VXNetworkRoutesSearchParameter p;
  p.nwLocation = {coder.decodeDoubleForKey("nwLatitude"), coder.decodeDoubleForKey("nwLongitude")};
  p.seLocation = {coder.decodeDoubleForKey("seLatitude"), coder.decodeDoubleForKey("seLongitude")};
  for (const Bound& bound : kBounds) {
    // The key is tested first because decoding alone gives 0 for a missing one. With only
    // "maxDistance" 5000 stored, maxDistance reads 5000 and minDistance stays unset.
    p.*bound.field = coder.containsValueForKey(bound.key)
                         ? std::optional<std::int32_t>(coder.decodeInt32ForKey(bound.key))
                         : std::nullopt;
  }
  p.sportType = coder.decodeInt32ForKey("sportType");
  p.page = coder.decodeInt32ForKey("page");
  p.resultsPerPage = coder.decodeInt32ForKey("resultsPerPage");
  p.startPoint = coder.decodeBoolForKey("startPoint");
  p.throughPoint = coder.decodeBoolForKey("throughPoint");
  p.endPoint = coder.decodeBoolForKey("endPoint");
  p.junction = coder.decodeStringForKey("junction");
  return p;
}

std::optional<platform::Data> VXNetworkRoutesSearchParameter::archivedData() const {
  registerArchiveClass();
  // The wrapper holds its own copy of the parameter, so archiving leaves this object untouched.
  auto data = platform::KeyedArchiver::archivedDataWithRootObject(
      platform::Value(std::make_shared<ArchivedRoutesSearchParameter>(*this)));
  if (!data.ok())
    return std::nullopt;
  return std::move(data.value());
}

std::optional<VXNetworkRoutesSearchParameter> VXNetworkRoutesSearchParameter::unarchive(
    const platform::Data& data) {
  registerArchiveClass();
  auto archived =
      platform::KeyedUnarchiver::unarchiveObjectOfClass<ArchivedRoutesSearchParameter>(data);
  if (!archived)
    return std::nullopt;
  return archived->parameter;
}

void VXNetworkRoutesSearchParameter::saveToUserDefaults() const {
  saveToUserDefaults(*platform::UserDefaults::standardUserDefaults());
}

void VXNetworkRoutesSearchParameter::saveToUserDefaults(platform::UserDefaults& defaults) const {
  auto data = archivedData();
  // When archiving fails, the defaults are not touched and a search stored earlier stays in place.
  if (!data)
    return;
  defaults.setObject(std::move(*data), kVXFRoutesSearchParameterUserDefaultsKey);
  defaults.synchronize();
}

VXNetworkRoutesSearchParameter VXNetworkRoutesSearchParameter::loadFromUserDefaults() {
  return loadFromUserDefaults(*platform::UserDefaults::standardUserDefaults());
}

VXNetworkRoutesSearchParameter VXNetworkRoutesSearchParameter::loadFromUserDefaults(
    platform::UserDefaults& defaults) {
  // Missing data and data that cannot be unarchived both fall through to the new parameter below.
  if (auto data = defaults.dataForKey(kVXFRoutesSearchParameterUserDefaultsKey)) {
    if (auto stored = unarchive(*data))
      return *stored;
  }
  VXNetworkRoutesSearchParameter fresh;
  // Saving here replaces unreadable data, so the next load can find a good archive. The new
  // parameter is returned even if it could not be archived.
  fresh.saveToUserDefaults(defaults);
  return fresh;
}
