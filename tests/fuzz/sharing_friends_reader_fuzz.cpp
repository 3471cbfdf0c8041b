// The friend invite's reading of a Graph friends answer: the friends, their order, the next page
// and the dialog address built from their ids.
#include <algorithm>

#include "src/sharing/invite/vxs_facebook_friend.h"
#include "src/sharing/invite/vxs_invite_dialog_view_controller.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_sharing_friends_reader(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), data ? size : 0);
  VXSFriendsPage page = VXSReadFriendsPage(text);
  kv::fuzz::check(page.outcome == VXSFriendsPage::Outcome::Friends || page.friends.empty(),
                  "friends from an error answer");
  auto ordered = VXSFacebookFriend::orderFacebookFriends(page.friends);
  kv::fuzz::check(ordered.size() == page.friends.size(), "friends lost or added in ordering");
  auto firstOther = std::find_if(ordered.begin(), ordered.end(), [](const auto& f) {
    return !(f->devices && f->devices->isIOSUser());
  });
  kv::fuzz::check(std::none_of(firstOther, ordered.end(),
                               [](const auto& f) { return f->devices && f->devices->isIOSUser(); }),
                  "an iOS user after the others");
  platform::Value to = platform::Value::array({});
  for (const auto& f : ordered)
    to.mutableArray().push_back(platform::Value(std::static_pointer_cast<platform::Object>(f)));
  auto request = VXSInviteDialogViewController::inviteUrlWithParams(platform::Value::dictionary(
      {{"app_id", "1"}, {"access_token", "t"}, {"message", "m"}, {"title", "t"}, {"to", to}}));
  kv::fuzz::check(request.has_value(), "no dialog for a complete request");
  const std::string query = request->url.query().value_or("");
  // Eight pieces (the token stays out of the address): no id split the query.
  kv::fuzz::check(std::count(query.begin(), query.end(), '&') == 7, "an id split the query");
  kv::fuzz::check(query.find("access_token") == std::string::npos, "a token in the address");
  kv::fuzz::check(VXSInviteDialogViewController::isDialogPage(request->url),
                  "the dialog left its host");
  return 0;
}
