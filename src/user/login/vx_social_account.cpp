/*
 * Wraps a system social account in the app's own account value, copying the fields a login needs
 * and keeping both the account and its store.
 */
#include "src/user/login/vx_social_login_provider.h"

#include "platform/social/accounts.h"

VXSAccount VXSAccount::initWithAccount(std::shared_ptr<platform::social::Account> account,
                                       std::shared_ptr<platform::social::AccountStore> store) {
  VXSAccount out;
  out.accountStore = std::move(store);
  // Twitter is the fallback: it stays for a null account and for a type that is neither Facebook
  // nor Sina Weibo.
  out.communityType = VXSSocialCommunityTypeTwitter;
  if (account) {
    out.identifier = account->identifier;
    out.username = account->username;
    if (account->credential)
      out.oauthToken = account->credential->oauthToken;
    std::string type = account->accountType ? account->accountType->identifier() : std::string();
    if (type == platform::social::kAccountTypeIdentifierFacebook)
      out.communityType = VXSSocialCommunityTypeFacebook;
    else if (type == platform::social::kAccountTypeIdentifierSinaWeibo)
      out.communityType = VXSSocialCommunityTypeSinaWeibo;
  }
  // Moved last, because the lines above still read it.
  out.account = std::move(account);
  return out;
}
