/*
 * Turns the route search filter into a keyed archive and back, keeps that archive in the user
 * defaults, and copies the filter into the server's search object. Saving runs from
 * saveToUserDefaults through archivedData to encodeWithCoder; loading runs the same path backwards
 * through unarchive and initWithCoder. A small wrapper object carries the filter, because the
 * archiver is given an object as its root and the filter is a plain value. The two coder methods
 * share their key names as bare strings, so a key changed in one has to change in the other.
 */
#include "src/routes/vx_routes_search_parameter.h"

#include <memory>
#include <utility>

namespace {

// className() and the registration both use this text, so an archive's class name leads back to
// ArchivedRoutesFilter.
constexpr const char* kRoutesSearchParameterTag = "VXRoutesSearchParameter";

// What a keyed archive holds: the filter as an object of the archive's class.
class ArchivedRoutesFilter : public platform::Object {
 public:
  explicit ArchivedRoutesFilter(VXRoutesSearchParameter p) : parameter(std::move(p)) {}
  std::string className() const override { return kRoutesSearchParameterTag; }
  void encodeWithCoder(platform::KeyedArchiver& coder) const { parameter.encodeWithCoder(coder); }
  static std::shared_ptr<ArchivedRoutesFilter> initWithCoder(
      const platform::KeyedUnarchiver& coder) {
    return std::make_shared<ArchivedRoutesFilter>(VXRoutesSearchParameter::initWithCoder(coder));
  }

  VXRoutesSearchParameter parameter;
};

// Asks for the key first, so a stored 0 stays apart from a missing one: a stored maxDistance of 0
// reads as 0, a missing one as 2147483647.
std::int32_t int32Or(const platform::KeyedUnarchiver& coder,
                     const char* key,
                     std::int32_t fallback) {
  return coder.containsValueForKey(key) ? coder.decodeInt32ForKey(key) : fallback;
}

// Same rule for coordinates, where 0.0 is a real latitude or longitude and must not be taken for
// "missing".
double doubleOr(const platform::KeyedUnarchiver& coder, const char* key, double fallback) {
  return coder.containsValueForKey(key) ? coder.decodeDoubleForKey(key) : fallback;
}

// Flags are archived as 1 or 0; a stored number above 0 reads as true, and 0 or a negative one as
// false.
bool flagOr(const platform::KeyedUnarchiver& coder, const char* key, bool fallback) {
  return coder.containsValueForKey(key) ? coder.decodeInt32ForKey(key) > 0 : fallback;
}

}  // namespace

// archivedData and unarchive both call this before they touch an archive, so callers need no
// registration step of their own.
void VXRoutesSearchParameter::registerArchiveClass() {
  platform::ArchiveClassRegistry::registerClass<ArchivedRoutesFilter>(kRoutesSearchParameterTag);
}

void VXRoutesSearchParameter::encodeWithCoder(platform::KeyedArchiver& coder) const {
  coder.encodeDouble(nwLocation.latitude, "nwLatitude");
  coder.encodeDouble(nwLocation.longitude, "nwLongitude");
  coder.encodeDouble(seLocation.latitude, "seLatitude");
  coder.encodeDouble(seLocation.longitude, "seLongitude");
  coder.encodeInt32(minDistance, "minDistance");
  coder.encodeInt32(maxDistance, "maxDistance");
  coder.encodeInt32(minElevationGain, "minElevationGain");
  coder.encodeInt32(maxElevationGain, "maxElevationGain");
  // With nullopt the key is left out and reads back as nullopt; an empty list is written as an
  // empty array and reads back as an empty list.
  if (sportTypes) {
    platform::Array types;
    types.reserve(sportTypes->size());
    for (std::int64_t type : *sportTypes)
      types.emplace_back(type);
    coder.encodeObject(platform::Value(std::move(types)), "sportTypes");
  }
  coder.encodeInt32(page, "page");
  coder.encodeInt32(resultsPerPage, "resultsPerPage");
  coder.encodeInt32(startPoint ? 1 : 0, "startPoint");
  coder.encodeInt32(throughPoint ? 1 : 0, "throughPoint");
  coder.encodeInt32(endPoint ? 1 : 0, "endPoint");
  // A missing junction is written as a null value instead of being left out, since a key that is
  // absent reads back as the default "AND".
  coder.encodeObject(junction ? platform::Value(*junction) : platform::Value(), "junction");
}

VXRoutesSearchParameter VXRoutesSearchParameter::initWithCoder(
    const platform::KeyedUnarchiver& coder) {
  // An untouched filter supplies the fallbacks, so the defaults are stated only in the struct.
  const VXRoutesSearchParameter d;
  VXRoutesSearchParameter p;
  p.nwLocation = {doubleOr(coder, "nwLatitude", d.nwLocation.latitude),
                  doubleOr(coder, "nwLongitude", d.nwLocation.longitude)};
  p.seLocation = {doubleOr(coder, "seLatitude", d.seLocation.latitude),
                  doubleOr(coder, "seLongitude", d.seLocation.longitude)};
  p.minDistance = int32Or(coder, "minDistance", d.minDistance);
  p.maxDistance = int32Or(coder, "maxDistance", d.maxDistance);
  p.minElevationGain = int32Or(coder, "minElevationGain", d.minElevationGain);
  p.maxElevationGain = int32Or(coder, "maxElevationGain", d.maxElevationGain);
  const platform::Value types = coder.decodeObjectForKey("sportTypes");
  if (types.isArray()) {
    std::vector<std::int64_t> list;
    for (const auto& type : types.asArray()) {
      // Entries that are not numbers are dropped: [1, "x", 3] reads as [1, 3]. If none is left the
      // list is empty, which still means every sport type.
      if (type.isNumber())
        list.push_back(type.integerValue());
    }
    p.sportTypes = std::move(list);
  } else {
    // Set explicitly, because a new filter starts with an empty list, not with nullopt.
    p.sportTypes = std::nullopt;
  }
  p.page = int32Or(coder, "page", d.page);
  p.resultsPerPage = int32Or(coder, "resultsPerPage", d.resultsPerPage);
  p.startPoint = flagOr(coder, "startPoint", d.startPoint);
  p.throughPoint = flagOr(coder, "throughPoint", d.throughPoint);
  p.endPoint = flagOr(coder, "endPoint", d.endPoint);
  p.junction =
      coder.containsValueForKey("junction") ? coder.decodeStringForKey("junction") : d.junction;
  return p;
}

std::optional<platform::Data> VXRoutesSearchParameter::archivedData() const {
  registerArchiveClass();
  auto data = platform::KeyedArchiver::archivedDataWithRootObject(
      platform::Value(std::make_shared<ArchivedRoutesFilter>(*this)));
  if (!data.ok())
    return std::nullopt;
  return std::move(data.value());
}

std::optional<VXRoutesSearchParameter> VXRoutesSearchParameter::unarchive(
    const platform::Data& data) {
  registerArchiveClass();
  auto archived = platform::KeyedUnarchiver::unarchiveObjectOfClass<ArchivedRoutesFilter>(data);
  if (!archived)
    return std::nullopt;
  return archived->parameter;
}

void VXRoutesSearchParameter::saveToUserDefaults() const {
  saveToUserDefaults(*platform::UserDefaults::standardUserDefaults());
}

void VXRoutesSearchParameter::saveToUserDefaults(platform::UserDefaults& defaults) const {
  auto data = archivedData();
  // When archiving fails, the filter stored earlier stays in place.
  if (!data)
    return;
  defaults.setObject(std::move(*data), kVXRoutesSearchParameterUserDefaultsKey);
  defaults.synchronize();
}

VXRoutesSearchParameter VXRoutesSearchParameter::loadFromUserDefaults() {
  return loadFromUserDefaults(*platform::UserDefaults::standardUserDefaults());
}

VXRoutesSearchParameter VXRoutesSearchParameter::loadFromUserDefaults(
    platform::UserDefaults& defaults) {
  // A missing entry and one that cannot be read both fall through to the new filter, which then
  // overwrites the unreadable entry.
  if (auto data = defaults.dataForKey(kVXRoutesSearchParameterUserDefaultsKey)) {
    if (auto stored = unarchive(*data))
      return *stored;
  }
  VXRoutesSearchParameter fresh;
  fresh.saveToUserDefaults(defaults);
  return fresh;
}

VXNetworkRoutesSearchParameter VXRoutesSearchParameter::networkRoutesSearchParameter() const {
  VXNetworkRoutesSearchParameter n;
  n.nwLocation = nwLocation;
  n.seLocation = seLocation;
  n.minDistance = minDistance;
  n.maxDistance = maxDistance;
  n.minElevationGain = minElevationGain;
  n.maxElevationGain = maxElevationGain;
  // front() needs a non-empty list. A list of [5, 2] sends 5 only; without an entry sportType
  // keeps the server object's own default.
  if (sportTypes && !sportTypes->empty())
    n.sportType = sportTypes->front();
  n.page = page;
  n.resultsPerPage = resultsPerPage;
  n.startPoint = startPoint;
  n.throughPoint = throughPoint;
  n.endPoint = endPoint;
  n.junction = junction;
  return n;
}
