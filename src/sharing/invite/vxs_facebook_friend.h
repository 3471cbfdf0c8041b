#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/foundation/value.h"

// The first device a friend uses, as the Graph API reports it.
class VXSFacebookFriendDevice {
 public:
  enum : std::int64_t { kAndroid = 1, kIPhone = 2, kIPad = 4, kOtherIOS = 8 };
  static std::optional<VXSFacebookFriendDevice> devicesOfDictionary(const platform::Value& device);

  platform::Value devices;
  std::int64_t type = 0;
  bool isIOSUser() const { return (type & (kIPhone | kIPad | kOtherIOS)) != 0; }
  bool isAndroidUser() const { return (type & kAndroid) != 0; }
};

struct VXSFacebookFriendPicture {
  static VXSFacebookFriendPicture pictureOfDictionary(const platform::Value& picture);

  bool isSilhouette = false;
  std::string profileUrl;
};

// One friend of the user's friends list: Graph id, names, picture and first device.
class VXSFacebookFriend : public platform::Object {
 public:
  // nullptr for an entry that is not an object.
  static std::shared_ptr<VXSFacebookFriend> facebookFriendOfDictionary(
      const platform::Value& entry);
  // Friends on an iOS device first, each group by last name.
  static std::vector<std::shared_ptr<VXSFacebookFriend>> orderFacebookFriends(
      const std::vector<std::shared_ptr<VXSFacebookFriend>>& friends);

  platform::Value identifier;
  std::string name;
  std::string firstName;
  std::string lastName;
  VXSFacebookFriendPicture picture;
  std::optional<VXSFacebookFriendDevice> devices;

  // The Graph id as text ("" when it is neither a string nor a number).
  std::string identifierString() const;
};

// What one page of the friends request answered.
struct VXSFriendsPage {
  enum class Outcome { Friends, TokenExpired, GraphError, Unreadable };
  Outcome outcome = Outcome::Unreadable;
  std::vector<std::shared_ptr<VXSFacebookFriend>> friends;
  // The next page's address ("paging" -> "next"), when there is one.
  std::optional<std::string> nextPage;
};

// Reads a friends answer of the Graph API: the friends of "data" (entries that are not objects
// are skipped; a missing or wrong "data" gives none), "paging.next", and error code 190 (the
// token is no longer valid) apart from other errors.
VXSFriendsPage VXSReadFriendsPage(std::string_view body);
