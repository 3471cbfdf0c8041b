/*
 * Gives the sharing tests a private social environment: a memory secret store and a scripted
 * Facebook kit are installed as the shared ones before a test and taken out after it. A login is
 * started through a helper that pumps the main run loop until the handler has answered, and the
 * answer comes back as a small shared record. Defaults written through the fixture's own setter
 * are remembered, so the teardown can remove them again. A template on top of such a fixture runs
 * a test in English and German and compares the fixture's window with stored pictures.
 */
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/locale.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/secrets/secret_store.h"
#include "platform/social/accounts.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/render.h"
#include "src/framework/settings/vx_settings.h"
#include "src/sharing/social/vxs_logins.h"
#include "src/sharing/social/vxs_post.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "tests/support/app_appearance.h"
#include "tests/src/sharing/fake_facebook_kit.h"
#include "tests/support/bundled_fonts.h"
#include "tests/support/reference_picture.h"

namespace kv::test {

// What a login or a post answered, and on which thread.
struct LoginAnswer {
  // Stays -1, with calls at 0, when the handler never ran, so a timeout can be told from an
  // answer.
  int status = -1;
  std::optional<VXSAccount> account;
  std::optional<platform::Error> error;
  bool onMainThread = false;
  // Counts the runs of the handler, so a test can also catch one that is called twice.
  int calls = 0;
};

// A fresh social world per test: a memory secret store for the system accounts, the
// scripted Facebook kit, cleared settings and no dialog left on screen.
class SharingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::secrets::SecretStore::setShared(secrets_);
    VXSFacebookKit::setShared(kit_);
    VXSettings::clearAll();
    VXSLogin::setDefaultOptions(platform::Value(), VXSSocialCommunityTypeFacebook);
    VXSPost::setDefaultOptions(platform::Value(), VXSSocialCommunityTypeFacebook);
    // The result is dropped on purpose: calls made by the setup above must not count as the test's
    // own.
    kit_->takeCalls();
  }
  void TearDown() override {
    // Work still queued may open another dialog, so it runs before the dialogs are collected.
    settle();
    for (const auto& dialog : platform::ui::Dialog::visibleDialogs())
      dialog->dismissWithClickedButtonIndex(dialog->cancelButtonIndex(), false);
    // Whatever the dismissals queued runs here, while the fake kit and the memory store are still
    // installed.
    settle();
    VXSFacebookKit::setShared(nullptr);
    platform::secrets::SecretStore::setShared(nullptr);
    auto defaults = platform::UserDefaults::standardUserDefaults();
    // Covers only keys written through setDefault; a test that writes a default directly has to
    // remove it itself.
    for (const auto& key : touchedDefaults_)
      defaults->removeObjectForKey(key);
    VXSettings::clearAll();
  }

  void settle() { platform::RunLoop::main().runUntilIdle(); }
  // Gives up after 10 seconds, so a callback that never comes fails the test and does not hang it.
  bool waitFor(const std::function<bool()>& condition) {
    return platform::RunLoop::main().runUntil(condition, 10.0);
  }
  void setDefault(const std::string& key, platform::Value value) {
    platform::UserDefaults::standardUserDefaults()->setObject(std::move(value), key);
    touchedDefaults_.push_back(key);
  }
  // A system account of the type ("com.apple.twitter"), access answered by the setting.
  void addSystemAccount(const std::string& type,
                        const std::string& user,
                        const std::string& token) {
    // For type "com.apple.twitter" and token "t1" the entry is "social.com.apple.twitter" with
    // oauth_token "t1" and oauth_token_secret "s-t1". The token goes into the JSON unescaped, so
    // it must hold no quotes or backslashes. A failed assertion leaves only this helper, not the
    // calling test.
    ASSERT_TRUE(secrets_->setSecretString(
        "social." + type, user,
        R"({"oauth_token":")" + token + R"(","oauth_token_secret":"s-)" + token + R"("})"));
  }
  void denyAccess(const std::string& type) {
    setDefault(std::string(platform::social::kAccessSettingKeyPrefix) + type, false);
  }

  // Starts the login and waits until its handler ran (or the time is up).
  std::shared_ptr<LoginAnswer> login(const std::shared_ptr<VXSLogin>& l, bool wait = true) {
    // The handler holds its own references to both objects, so they outlive this call when it does
    // not wait or when the time runs out.
    auto answer = std::make_shared<LoginAnswer>();
    auto mutex = std::make_shared<std::mutex>();
    l->loginWithCompletionHandler([answer, mutex](int status, const std::optional<VXSAccount>& a,
                                                  const std::optional<platform::Error>& e) {
      // The handler may run on another thread. The wait below takes the same lock, so once it sees
      // calls above 0 the other fields are written too.
      std::lock_guard lock(*mutex);
      answer->status = status;
      answer->account = a;
      answer->error = e;
      answer->onMainThread = platform::isMainThread();
      ++answer->calls;
    });
    // Without the wait the caller gets the record at once and has to pump the run loop itself
    // before reading it.
    if (wait)
      waitFor([answer, mutex] {
        std::lock_guard lock(*mutex);
        return answer->calls > 0;
      });
    return answer;
  }

  // Titles of the alerts on screen.
  static std::vector<std::string> alertTitles() {
    // Each entry reads "title | message"; dialogs that are not alerts are skipped.
    std::vector<std::string> titles;
    for (const auto& dialog : platform::ui::Dialog::visibleDialogs())
      if (auto alert = std::dynamic_pointer_cast<platform::ui::AlertView>(dialog))
        titles.push_back(alert->title() + " | " + alert->message());
    return titles;
  }

  std::shared_ptr<platform::secrets::SecretStore> secrets_ =
      platform::secrets::makeMemorySecretStore();
  std::shared_ptr<FakeFacebookKit> kit_ = std::make_shared<FakeFacebookKit>();
  std::vector<std::string> touchedDefaults_;
};

// Pictures of a fixture's window in English and German (the parameter): the app's fonts and
// look, compared with "<stem>_en.png" or "<stem>_de.png" in screens/sharing.
template <typename Fixture>
class SharingPicturesTest : public Fixture, public ::testing::WithParamInterface<bool> {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(useBundledFonts()); }
  void SetUp() override {
    // The fixture's own setup clears settings, so the look and the language are applied after it.
    Fixture::SetUp();
    kv::test::useAppAppearance();
    useGerman(GetParam());
  }
  void TearDown() override {
    Fixture::TearDown();
    kv::test::dropAppAppearance();
    // Goes back to English, not to the language set before. This is needed because useGerman
    // writes its default directly and the fixture's cleanup does not know that key.
    useGerman(false);
  }
  static void useGerman(bool german) {
    // Language list and locale change together: true gives "de" with "de_DE", false gives "en"
    // with "en_US". Changing one alone could mix the texts of one language with the number formats
    // of the other.
    platform::UserDefaults::standardUserDefaults()->setObject(
        platform::Value::array({platform::Value(german ? "de" : "en")}), "AppleLanguages");
    platform::Locale::overrideCurrent(german ? "de_DE" : "en_US");
  }
  bool german() const { return GetParam(); }
  ::testing::AssertionResult looksRight(const std::string& stem) {
    // The fixture has to supply a `window`; it is reached through `this` because the base depends
    // on the template parameter. Pending layout is done first, or the picture could show old
    // frames.
    this->window->layoutIfNeeded();
    return matchesReference(platform::ui::snapshotLayer(*this->window->layer(), 2)->bitmap(),
                            "screens/sharing", stem + (GetParam() ? "_de" : "_en") + ".png", 6);
  }
};

}  // namespace kv::test
