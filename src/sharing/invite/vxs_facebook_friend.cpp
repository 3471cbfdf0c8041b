/*
 * Turns the JSON of a Graph friends answer into friend objects and puts friends in display order.
 * VXSReadFriendsPage parses one page, classifies it and builds its friends through
 * facebookFriendOfDictionary, which in turn reads the picture and the first device. Text fields of
 * the wrong type become empty text instead of failing the entry. Ordering is a separate step,
 * orderFacebookFriends, so pages can be joined first and sorted once.
 */
#include "src/sharing/invite/vxs_facebook_friend.h"

#include <algorithm>

#include "platform/foundation/json.h"

namespace {

std::string textOf(const platform::Value& v) {
  return v.isString() ? v.asString() : std::string();
}

}  // namespace

// An os other than "Android" or "iOS" leaves type at 0, so neither isIOSUser nor isAndroidUser
// holds. "iOS" with hardware "iPad" gives 4; with hardware other than the two names it gives 8.
std::optional<VXSFacebookFriendDevice> VXSFacebookFriendDevice::devicesOfDictionary(
    const platform::Value& device) {
  if (!device.isDictionary())
    return std::nullopt;
  VXSFacebookFriendDevice out;
  out.devices = device;
  const std::string os = textOf(device["os"]);
  const std::string hardware = textOf(device["hardware"]);
  if (os == "Android")
    out.type = kAndroid;
  else if (os == "iOS")
    out.type = hardware == "iPhone" ? kIPhone : hardware == "iPad" ? kIPad : kOtherIOS;
  return out;
}

VXSFacebookFriendPicture VXSFacebookFriendPicture::pictureOfDictionary(
    const platform::Value& picture) {
  VXSFacebookFriendPicture out;
  const platform::Value& data = picture["data"];
  out.isSilhouette = data["is_silhouette"].boolValue();
  out.profileUrl = textOf(data["url"]);
  return out;
}

std::shared_ptr<VXSFacebookFriend> VXSFacebookFriend::facebookFriendOfDictionary(
    const platform::Value& entry) {
  if (!entry.isDictionary())
    return nullptr;
  auto f = std::make_shared<VXSFacebookFriend>();
  // The id stays a raw value, so string and integer ids both survive until identifierString makes
  // text of them.
  f->identifier = entry["id"];
  f->name = textOf(entry["name"]);
  f->firstName = textOf(entry["first_name"]);
  f->lastName = textOf(entry["last_name"]);
  f->picture = VXSFacebookFriendPicture::pictureOfDictionary(entry["picture"]);
  const platform::Value& devices = entry["devices"];
  if (devices.isArray() && !devices.asArray().empty())
    f->devices = VXSFacebookFriendDevice::devicesOfDictionary(devices[0]);
  return f;
}

std::string VXSFacebookFriend::identifierString() const {
  if (identifier.isString())
    return identifier.asString();
  if (identifier.isInteger())
    return identifier.stringValue();
  return {};
}

std::vector<std::shared_ptr<VXSFacebookFriend>> VXSFacebookFriend::orderFacebookFriends(
    const std::vector<std::shared_ptr<VXSFacebookFriend>>& friends) {
  std::vector<std::shared_ptr<VXSFacebookFriend>> sorted;
  // Null entries are dropped here because the comparisons below dereference their arguments.
  for (const auto& f : friends)
    if (f)
      sorted.push_back(f);
  // The sort by last name comes first; the stable partition then moves iOS users ahead without
  // disturbing it. Adams (Android), Baker (iPhone), Clark (iPad) becomes Baker, Clark, Adams.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a->lastName < b->lastName; });
  std::stable_partition(sorted.begin(), sorted.end(),
                        [](const auto& f) { return f->devices && f->devices->isIOSUser(); });
  return sorted;
}

VXSFriendsPage VXSReadFriendsPage(std::string_view body) {
  VXSFriendsPage page;
  auto json = platform::JSONSerialization::JSONObjectWithData(body);
  if (!json || !json->isDictionary())
    return page;
  // An error object decides the outcome before "data" is looked at, so such a page has no friends.
  // Until this point the outcome is still the default, Unreadable.
  const platform::Value& error = (*json)["error"];
  if (error.isDictionary()) {
    const platform::Value& code = error["code"];
    page.outcome = code.isInteger() && code.integerValue() == 190
                       ? VXSFriendsPage::Outcome::TokenExpired
                       : VXSFriendsPage::Outcome::GraphError;
    return page;
  }
  page.outcome = VXSFriendsPage::Outcome::Friends;
  const platform::Value& data = (*json)["data"];
  if (data.isArray())
    for (const auto& entry : data.asArray())
      if (auto f = VXSFacebookFriend::facebookFriendOfDictionary(entry))
        page.friends.push_back(std::move(f));
  const platform::Value& next = (*json)["paging"]["next"];
  if (next.isString() && !next.asString().empty())
    page.nextPage = next.asString();
  return page;
}
