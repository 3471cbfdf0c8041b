// Logins and registrations against a server that fails in ordinary ways, driven through the
// start screen and the registration form in the app's window, in English and German: each
// failure names its cause, the spinner ends, and the form takes the next try.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/app_home.h"
#include "platform/foundation/user_defaults.h"
#include "tests/support/app_window.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_walkthrough.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

bool pathEndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The texts a user reads, in the language of the run.
struct LoginTexts {
  const char* language;
  std::vector<std::string> environment;
  std::string logIn, emailPlaceholder, passwordPlaceholder, back, joinNow, join, ok;
  std::string firstName, female, email, birthDate;
  std::string credentials, serverFailed, noConnection, notSetUp, accountExists;
};

const LoginTexts kEnglish{
    "en",
    {"LANGUAGE=en", "LANG=en_US.UTF-8"},
    "Log in",
    "name@example.com",
    "Password",
    "Back",
    "Join now",
    "Join",
    "OK",
    "First Name",
    "Female",
    "E-Mail",
    "Birth Date",
    "Please double-check your login credentials",
    "The Kestravon server is not working properly right now. Please try again later.",
    "No connection to the Kestravon server. Please check your internet connection and try again.",
    "This installation of the app is not set up to reach the Kestravon server.",
    "A user with this email address already exists."};

const LoginTexts kGerman{
    "de",
    {"LANGUAGE=de", "LANG=de_DE.UTF-8"},
    "Anmelden",
    "name@beispiel.de",
    "Passwort",
    "Zurück",
    "Jetzt registrieren",
    "Registrieren",
    "OK",
    "Vorname",
    "Weiblich",
    "E-Mail",
    "Geburtsdatum",
    "Bitte überprüfe Deine Anmeldedaten.",
    "Der Kestravon-Server funktioniert gerade nicht richtig. Bitte versuche es später erneut.",
    "Keine Verbindung zum Kestravon-Server. Bitte prüfe Deine Internetverbindung und versuche es "
    "erneut.",
    "Diese Installation der App ist nicht dafür eingerichtet, den Kestravon-Server zu erreichen.",
    "Mit dieser E-Mail-Adresse gibt es bereits ein Konto."};

// How the server double answers the account's requests.
enum class Mode { WrongPassword, Fails500, Garbage, UserLoadFails, Works, EmailTaken };

class LoginFailuresWindowTest : public ::testing::TestWithParam<const LoginTexts*> {
 protected:
  void SetUp() override {
    if (auto reason = AppWindow::unavailableReason(); !reason.empty())
      GTEST_SKIP() << reason;
    server.setFallback([this](const RecordedRequest& r) {
      Mode m;
      {
        std::lock_guard lock(mutex);
        m = mode;
      }
      const std::string data = R"({"firstName": "Anna", "lastName": "Berg", "gender": "F",
          "height": 1.7, "weight": 60, "isDefaultHeight": false, "isDefaultWeight": false})";
      if (pathEndsWith(r.path, "/auth/login")) {
        switch (m) {
          case Mode::WrongPassword:
            return Reply::withStatus(401);
          case Mode::Fails500:
            return Reply::withStatus(500);
          case Mode::Garbage:
            return Reply::text("<html>maintenance</html>");
          default:
            return Reply::json(R"({"userId": 7, "accessToken": "tok-7"})");
        }
      }
      if (pathEndsWith(r.path, "/auth/register"))
        return m == Mode::EmailTaken ? Reply::withStatus(460) : Reply::withStatus(500);
      if (pathEndsWith(r.path, "/users/7") || pathEndsWith(r.path, "/users/me"))
        return m == Mode::UserLoadFails ? Reply::withStatus(500)
                                        : Reply::json(R"({"userData": )" + data + "}");
      return Reply::withStatus(404);
    });
  }

  size_t requestsEndingWith(const std::string& path) const {
    size_t n = 0;
    for (const auto& r : server.requests())
      n += pathEndsWith(r.path, path) ? 1 : 0;
    return n;
  }
  void setMode(Mode m) {
    std::lock_guard lock(mutex);
    mode = m;
  }
  const LoginTexts& texts() const { return *GetParam(); }

  // A home that has seen the tour: the start screen shows alone.
  fs::path tourSeenHome() {
    const fs::path home = dir.path() / "home";
    platform::setAppHome(home.string());
    platform::createAppFolders();
    platform::UserDefaults::resetStandardUserDefaults();
    auto defaults = platform::UserDefaults::standardUserDefaults();
    defaults->setBool(true, "TourAlreadyShown");
    defaults->synchronize();
    platform::UserDefaults::resetStandardUserDefaults();
    platform::setAppHome({});
    return home;
  }
  std::unique_ptr<AppWindow> start(const std::string& serverAddress, bool withSecret = true) {
    std::vector<std::string> env = texts().environment;
    env.push_back("DBUS_SESSION_BUS_ADDRESS=disabled:");
    env.push_back(withSecret ? "KESTRAVON_APP_SECRET=window-test-secret" : "KESTRAVON_APP_SECRET=");
    auto app = std::make_unique<AppWindow>(
        tourSeenHome(), std::vector<std::string>{"--server", serverAddress}, env);
    EXPECT_TRUE(app->waitForWindow()) << app->process().errors();
    EXPECT_TRUE(reached(*app, "VXMainLoginViewController"));
    return app;
  }

  // The start screen's e-mail form, filled in.
  ::testing::AssertionResult openEmailFormAndType(AppWindow& app) {
    if (auto r = press(app, texts().logIn, "button"); !r)
      return r;
    if (auto r = press(app, texts().emailPlaceholder, "text-field"); !r)
      return r;
    app.type("anna@example.com");
    if (auto r = press(app, texts().passwordPlaceholder, "text-field"); !r)
      return r;
    app.type("secret-pw-1");
    return app.waitForRestOrLoop() ? ::testing::AssertionSuccess()
                                   : ::testing::AssertionFailure() << app.report();
  }
  // Logs in, then the message the bubble says once the spinner has ended (the app rests). A
  // bubble from the last try covers the Log in button: the user retries with Return in the
  // password field, which has the focus again, or taps the bubble away and then Log in.
  enum class Retry { LogInButton, ReturnKey, TapBubbleThenLogIn };
  ::testing::AssertionResult logInAndExpect(AppWindow& app,
                                            const std::string& message,
                                            Retry how = Retry::LogInButton,
                                            const std::string& shownBefore = {}) {
    const size_t sent = requestsEndingWith("/auth/login");
    if (how == Retry::ReturnKey) {
      app.key("Return");
    } else {
      if (how == Retry::TapBubbleThenLogIn) {
        if (auto r = press(app, shownBefore); !r)
          return r;
        if (app.control(shownBefore))
          return ::testing::AssertionFailure() << "the bubble stays\n" << app.report();
      }
      if (auto r = press(app, texts().logIn, "button"); !r)
        return r;
    }
    if (!app.waitUntil([&] {
          return requestsEndingWith("/auth/login") > sent || app.control(message).has_value();
        }))
      return ::testing::AssertionFailure() << "nothing happens\n" << app.report();
    app.waitUntil([&] { return app.control(message).has_value(); });
    if (!app.waitForRest())
      return ::testing::AssertionFailure() << "the spinner does not end\n" << app.report();
    if (!app.control(message)) {
      keepWalkthroughPicture(app, "login-failure-untold");
      std::string asked;
      for (const auto& r : server.requests())
        asked += " " + r.method + " " + r.path;
      return ::testing::AssertionFailure() << "not told \"" << message << "\"\n"
                                           << app.report() << "\nthe server was asked:" << asked;
    }
    if (requestsEndingWith("/auth/login") > sent + 1)
      return ::testing::AssertionFailure() << "the login was sent more than once";
    return ::testing::AssertionSuccess();
  }

  // From the start screen's "Join now", the registration form filled in by mouse and keyboard.
  ::testing::AssertionResult fillRegistration(AppWindow& app) {
    for (auto r :
         {press(app, texts().joinNow, "button"), reached(app, "VXLoginRegisterViewController"),
          press(app, texts().firstName, "text-field")}) {
      if (!r)
        return r;
    }
    app.type("Nora");
    if (auto r = pressKey(app, "Tab"); !r)
      return r;
    app.type("Lind");
    if (auto r = press(app, texts().female, "button"); !r)
      return r;
    if (auto r = press(app, texts().email, "text-field"); !r)
      return r;
    app.type("nora@example.com");
    if (auto r = pressKey(app, "Tab"); !r)
      return r;
    app.type("long-secret-7");
    if (auto r = pressKey(app, "Tab"); !r)
      return r;
    app.type("long-secret-7");
    if (auto r = pressKey(app, "Return"); !r)
      return r;
    if (!app.control(texts().birthDate, "picker")) {
      if (auto r = press(app, texts().birthDate, "cell"); !r)
        return r;
    }
    if (!app.waitForControl(texts().birthDate, "picker"))
      return ::testing::AssertionFailure() << "no birthday wheels\n" << app.report();
    // Three years back on the year wheel: past the 13-year rule.
    auto wheels = app.control(texts().birthDate, "picker");
    app.scroll(wheels->x + wheels->width * 0.85, wheels->centerY(), 3);
    return app.waitForRestOrLoop() ? ::testing::AssertionSuccess()
                                   : ::testing::AssertionFailure() << app.report();
  }
  // Join, then the alert that names the cause, closed with its button.
  ::testing::AssertionResult joinAndExpect(AppWindow& app, const std::string& message) {
    if (auto r = press(app, texts().join, "bar-button"); !r)
      return r;
    if (!app.waitUntil([&] { return app.control(message).has_value(); })) {
      keepWalkthroughPicture(app, "registration-failure-untold");
      return ::testing::AssertionFailure() << "not told \"" << message << "\"\n"
                                           << app.report() << app.process().errors();
    }
    if (auto r = press(app, texts().ok, "button"); !r)
      return r;
    if (app.control(message))
      return ::testing::AssertionFailure() << "the alert stays\n" << app.report();
    if (app.screens().find("VXLoginRegisterViewController") == std::string::npos)
      return ::testing::AssertionFailure() << "the filled form is gone\n" << app.report();
    return ::testing::AssertionSuccess();
  }

  TempDir dir;
  ServerDouble server;
  std::mutex mutex;
  Mode mode = Mode::WrongPassword;
};

// The server says no, fails, answers garbage, or lets the login through and then fails the
// user's data: each is told by its cause, and the same form then logs in.
TEST_P(LoginFailuresWindowTest, EachFailedLoginIsToldAndTheFormLogsInAfterwards) {
  auto app = start(server.url(""));
  ASSERT_TRUE(openEmailFormAndType(*app));
  struct Case {
    const char* what;
    Mode mode;
    std::string message;
    Retry how;
  };
  const Case cases[] = {
      {"401", Mode::WrongPassword, texts().credentials, Retry::LogInButton},
      {"500", Mode::Fails500, texts().serverFailed, Retry::ReturnKey},
      {"garbage", Mode::Garbage, texts().serverFailed, Retry::TapBubbleThenLogIn},
      {"user data fails", Mode::UserLoadFails, texts().serverFailed, Retry::ReturnKey},
  };
  std::string shown;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    setMode(c.mode);
    ASSERT_TRUE(logInAndExpect(*app, c.message, c.how, shown));
    EXPECT_EQ(app->screens().find("VXMainPageViewController"), std::string::npos);
    shown = c.message;
  }
  // The form takes the next try: the server works now, and the app goes on to Activity.
  setMode(Mode::Works);
  app->key("Return");
  ASSERT_TRUE(app->waitForScreen("VXMainPageViewController")) << app->report();
  app->close();
  EXPECT_EQ(app->waitForExit(), 0) << app->process().errors();
}

// Without the app's signing secret nothing can reach the server; with no server at the address
// nothing answers, to the login and to the registration. Each is told as such.
TEST_P(LoginFailuresWindowTest, ALoginWithoutSecretOrServerSaysWhy) {
  {
    auto app = start(server.url(""), false);
    ASSERT_TRUE(openEmailFormAndType(*app));
    ASSERT_TRUE(logInAndExpect(*app, texts().notSetUp));
    EXPECT_EQ(requestsEndingWith("/auth/login"), 0u) << "nothing goes out unsigned";
    app->close();
    EXPECT_EQ(app->waitForExit(), 0) << app->process().errors();
  }
  std::string nobody;
  {
    ServerDouble gone;
    nobody = gone.url("");
  }
  auto app = start(nobody);
  ASSERT_TRUE(fillRegistration(*app));
  ASSERT_TRUE(joinAndExpect(*app, texts().noConnection));
  // Back, named, to the start screen, whose login says the same.
  ASSERT_TRUE(press(*app, texts().back, "bar-button"));
  ASSERT_TRUE(reached(*app, "VXMainLoginViewController"));
  ASSERT_TRUE(openEmailFormAndType(*app));
  ASSERT_TRUE(logInAndExpect(*app, texts().noConnection));
  app->close();
  EXPECT_EQ(app->waitForExit(), 0) << app->process().errors();
}

// Registration: the address is taken, then the server fails; each alert names its cause, and
// the form stays filled for the next try. Back leads to the start screen by its title.
TEST_P(LoginFailuresWindowTest, EachFailedRegistrationIsToldAndTheFormStays) {
  auto app = start(server.url(""));
  ASSERT_TRUE(fillRegistration(*app));

  const std::pair<Mode, std::string> cases[] = {
      {Mode::EmailTaken, texts().accountExists},
      {Mode::Fails500, texts().serverFailed},
  };
  for (const auto& [m, message] : cases) {
    SCOPED_TRACE(message);
    setMode(m);
    const size_t sent = requestsEndingWith("/auth/register");
    ASSERT_TRUE(joinAndExpect(*app, message));
    EXPECT_EQ(requestsEndingWith("/auth/register"), sent + 1);
  }
  // Back, named, to the start screen.
  ASSERT_TRUE(press(*app, texts().back, "bar-button"));
  ASSERT_TRUE(app->waitForScreenGone("VXLoginRegisterViewController")) << app->report();
  ASSERT_TRUE(reached(*app, "VXMainLoginViewController"));
  app->close();
  EXPECT_EQ(app->waitForExit(), 0) << app->process().errors();
}

INSTANTIATE_TEST_SUITE_P(Languages,
                         LoginFailuresWindowTest,
                         ::testing::Values(&kEnglish, &kGerman),
                         [](const auto& info) { return std::string(info.param->language); });

}  // namespace
}  // namespace kv::test
