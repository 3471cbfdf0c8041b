// kestravon: boots the app on the Linux platform and runs the main run loop.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/core/vx_app_delegate.h"
#include "app/core/vx_app_screens.h"
#include "app/core/vx_app_services.h"
#include "app/core/vx_app_start.h"
#include "app/core/vx_desktop_links.h"
#include "app/core/vx_headless_recorder.h"
#include "app/core/vx_partner_login.h"
#include "app/core/vx_simulated_sensors.h"
#include "app/core/vx_window_replay.h"
#include "platform/audio/audio_output.h"
#include "platform/bluetooth/bluetooth_options.h"
#include "platform/foundation/app_home.h"
#include "platform/foundation/app_instance.h"
#include "platform/foundation/application.h"
#include "platform/foundation/browser_opener.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/spawn_program.h"
#include "platform/graphics/color.h"
#include "platform/location/location_gpx.h"
#include "platform/location/location_manager.h"
#include "platform/location/location_options.h"
#include "platform/maps/map_settings.h"
#include "platform/maps/tile_template.h"
#include "platform/media/media_options.h"
#include "platform/sensorkit/hardware_connector.h"
#include "platform/sensorkit/simulated_traffic.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "platform/ui/window_host.h"
#include "src/database/migration/vx_migration_handler.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/metrics/vx_metrics_session_calculator.h"
#include "src/network/client/vx_network_engine_configuration.h"
#include "src/stories/vx_story_running_module.h"
#include "src/uikit/alert/vx_alert_view.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"

namespace {

std::atomic<int> g_quitSignal{0};
// A signal handler may only write to a pipe: a thread reading it asks the main loop
// to quit, so the loop sleeps until then instead of looking for the signal.
std::atomic<int> g_signalPipeWriteEnd{-1};

void onSignal(int sig) {
  g_quitSignal = sig;
  int fd = g_signalPipeWriteEnd.load();
  if (fd >= 0) {
    const char quitByte = 1;
    [[maybe_unused]] ssize_t written = write(fd, &quitByte, 1);
  }
}

// Posts `quit` to the main loop when SIGINT or SIGTERM arrives.
class SignalWatch {
 public:
  explicit SignalWatch(std::function<void()> quit) {
    if (pipe2(fds_, O_CLOEXEC) != 0) {
      std::perror("kestravon: signal pipe");
      return;
    }
    g_signalPipeWriteEnd = fds_[1];
    reader_ = std::thread([fd = fds_[0], quit = std::move(quit)] {
      for (;;) {
        char byte = 0;
        ssize_t n = read(fd, &byte, 1);
        if (n < 0 && errno == EINTR)
          continue;
        if (n <= 0 || byte == 0)
          return;  // the watch ends
        platform::RunLoop::main().post(quit);
      }
    });
  }
  ~SignalWatch() {
    if (!reader_.joinable())
      return;
    g_signalPipeWriteEnd = -1;
    const char endByte = 0;
    [[maybe_unused]] ssize_t written = write(fds_[1], &endByte, 1);
    reader_.join();
    close(fds_[0]);
    close(fds_[1]);
  }
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

 private:
  int fds_[2] = {-1, -1};
  std::thread reader_;
};

struct Options {
  std::string home;
  bool headless = false;
  bool showAlert = false;
  std::string screenshot;
  double quitAfter = -1;
  std::string mapTiles;
  std::string server;
  bool gpxSpeedMax = false;
  std::string openURL;
  std::string partnerLogin;
};

void printHelp() {
  std::puts(
      "Usage: kestravon [options]\n"
      "  --help                 show this help\n"
      "  --home DIR             use DIR as the app home (default $KESTRAVON_HOME,\n"
      "                         else $XDG_DATA_HOME/kestravon, else ~/.local/share/kestravon)\n"
      "  --headless             record one session from the GPX track without a window,\n"
      "                         print its summary and quit (with --screenshot: run the\n"
      "                         screens without a window)\n"
      "  --screenshot FILE      write the screen as a PNG file when quitting; without\n"
      "                         --quit-after the app quits once it has started\n"
      "  --quit-after SECONDS   quit after SECONDS\n"
      "  --show-alert           show the themed network alert over the first screen\n"
      "  --gpx FILE             replay FILE as the location source (default: a demo track,\n"
      "                         over and over). In the window the replay is a GPS started\n"
      "                         with the session: it shows the track's first point and\n"
      "                         stays there until a session starts, then plays; it waits\n"
      "                         while the user pauses, and its end pauses the session.\n"
      "                         The first session from FILE is dated by the track's times\n"
      "  --gpx-speed N|max      run the app's clock, and with it the replay, N times as\n"
      "                         fast (timers, durations, pace and the countdown agree\n"
      "                         with a run at 1); max (headless): as fast as the app can\n"
      "  --server URL           the maker's server, web site, terrain tiles and weather\n"
      "                         under URL (https; plain http only on this machine);\n"
      "                         weather stays off until the key weatherServiceAPIKey\n"
      "                         is in the secret store too\n"
      "  --gpsd                 read locations from the system's GPS daemon\n"
      "  --map-tiles TEMPLATE   base map tiles for this run, e.g.\n"
      "                         file:///path/{z}/{x}/{y}.png (https, http or file)\n"
      "  --open-url URL         open URL in the app once it has started; while the app\n"
      "                         runs (in the same home), hand URL to it and quit (the\n"
      "                         desktop entry opens the app's links this way)\n"
      "  --partner-login facebook|myfitnesspal|docomo  log in to the partner in the\n"
      "                         browser once the app has started");
  if (!platform::gpsdSupported())
    std::puts("                         (not in this build: it has no gpsd support)");
  std::puts(
      "  --bluetooth bluez|none the Bluetooth radio: BlueZ on the system bus (default)\n"
      "                         or none\n"
      "  --bluetooth-adapter NAME  the BlueZ adapter to use (default: the first)\n"
      "  --simulate-sensors     a simulated heart-rate strap, bike sensor and tracker\n"
      "                         instead of the radio; the strap and the sensor follow\n"
      "                         the athlete's motion as the location source gives it\n"
      "  --audio sdl|pulse|null sound output (default: PulseAudio, else SDL, else none)\n"
      "  --music-folder DIR     the music library's folder (default: the desktop's music\n"
      "                         folder, XDG_MUSIC_DIR or ~/Music)");
  std::puts(
      "\n"
      "Environment:\n"
      "  KESTRAVON_APP_SECRET   the secret that signs every server request (else the\n"
      "                         key serverAppSecret in the secret store)\n"
      "  KESTRAVON_STORY_AUDIO_SECRET  the secret key of the story-audio bucket (else the\n"
      "                         key storyAudioSecretAccessKey in the secret store; bucket\n"
      "                         and key id are the settings storyRunAudioBucket,\n"
      "                         storyRunAudioAccessKeyId)\n"
      "  KESTRAVON_TWITTER_CONSUMER_KEY, KESTRAVON_TWITTER_CONSUMER_SECRET  the app's Twitter\n"
      "                         key and secret for Twitter's sign-in and posts (else the\n"
      "                         keys SocialConsumerKey.com.apple.social.twitter and\n"
      "                         SocialConsumerSecret.com.apple.social.twitter in the\n"
      "                         secret store)\n"
      "  SSL_CERT_FILE          a PEM bundle of the certificates https trusts instead of\n"
      "                         the system's (a server with a private authority)\n"
      "  Service keys live in the secret store (the desktop keyring, else a private file\n"
      "  in the app home), service \"com.kestravon.service-keys\", never in the\n"
      "  preferences.");
  // What the server client's configuration would refuse, with the settings as
  // start-up writes them.
  setDefaultSettings();
  if (auto status = networkEngineConfigurationStatus(); !status)
    std::printf("\nServer client: %s\n", status.error().localizedDescription().c_str());
}

// Returns false (with a message) on a bad command line.
bool parse(int argc, char** argv, Options& o, bool& help) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "kestravon: %s needs a value\n", name);
        return nullptr;
      }
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--home") {
      const char* v = value("--home");
      if (!v)
        return false;
      o.home = v;
    } else if (arg == "--headless") {
      o.headless = true;
    } else if (arg == "--show-alert") {
      o.showAlert = true;
    } else if (arg == "--screenshot") {
      const char* v = value("--screenshot");
      if (!v)
        return false;
      o.screenshot = v;
    } else if (arg == "--quit-after") {
      const char* v = value("--quit-after");
      if (!v)
        return false;
      char* end = nullptr;
      o.quitAfter = std::strtod(v, &end);
      if (!end || *end != '\0' || o.quitAfter < 0) {
        std::fprintf(stderr, "kestravon: --quit-after needs a number of seconds\n");
        return false;
      }
    } else if (arg == "--map-tiles") {
      const char* v = value("--map-tiles");
      if (!v)
        return false;
      if (auto parsed = platform::maps::TileURLTemplate::parse(v); !parsed) {
        std::fprintf(stderr, "kestravon: --map-tiles: %s\n",
                     parsed.error().localizedDescription().c_str());
        return false;
      }
      o.mapTiles = v;
    } else if (arg == "--server") {
      const char* v = value("--server");
      if (!v)
        return false;
      // Refused alike headless and with a window, before anything is set up.
      if (auto usable = VXCheckServerAddress(v); !usable) {
        std::fprintf(stderr, "kestravon: %s\n", usable.error().localizedDescription().c_str());
        return false;
      }
      o.server = v;
    } else if (arg == "--open-url") {
      // Last and without a value: the desktop launched the app without a link (its %u).
      if (i + 1 < argc)
        o.openURL = argv[++i];
      if (!o.openURL.empty())
        if (auto link = platform::parseForwardedURL(o.openURL); !link) {
          std::fprintf(stderr, "kestravon: --open-url: %s\n",
                       link.error().localizedDescription().c_str());
          return false;
        }
    } else if (arg == "--partner-login") {
      const char* v = value("--partner-login");
      if (!v)
        return false;
      if (!VXIsPartnerLoginName(v)) {
        std::fprintf(stderr, "kestravon: --partner-login takes facebook, myfitnesspal or docomo\n");
        return false;
      }
      o.partnerLogin = v;
    } else if (arg == "--gpx-speed" && i + 1 < argc && std::string(argv[i + 1]) == "max") {
      o.gpxSpeedMax = true;
      ++i;
    } else if (arg == "--gpx" || arg == "--gpx-speed") {
      ++i;  // read by the location options
    } else if (arg == "--gpsd" || arg == "--simulate-sensors") {
    } else if (arg == "--bluetooth" || arg == "--bluetooth-adapter") {
      ++i;  // read by the Bluetooth options
    } else if (arg == "--audio") {
      ++i;  // read by the audio options
    } else if (arg == "--music-folder") {
      ++i;  // read by the media options
    } else {
      std::fprintf(stderr, "kestravon: unknown option %s (see --help)\n", arg.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  bool help = false;
  if (!parse(argc, argv, options, help))
    return 2;
  if (help) {
    if (!options.home.empty())
      platform::setAppHome(options.home);
    printHelp();
    return 0;
  }
  std::vector<std::string> args(argv + 1, argv + argc);
  // "max" is the recorder's own speed; the location options know numbers only.
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "--gpx-speed" && args[i + 1] == "max") {
      args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
      break;
    }
  }
  auto location = platform::parseLocationOptions(args);
  if (!location) {
    std::fprintf(stderr, "kestravon: %s\n", location.error().localizedDescription().c_str());
    return 2;
  }
  if (options.headless && options.screenshot.empty() && !options.showAlert) {
    if (location->gpsd) {
      std::fprintf(stderr, "kestravon: --headless records a GPX track, not --gpsd\n");
      return 2;
    }
    if (!options.openURL.empty() || !options.partnerLogin.empty()) {
      std::fprintf(
          stderr,
          "kestravon: --open-url and --partner-login need the app, not a headless recording\n");
      return 2;
    }
    if (!options.home.empty())
      platform::setAppHome(options.home);
    // Never two processes on one store; a recording takes no links.
    auto instance = platform::AppInstance::acquire(platform::appHome());
    if (!instance && instance.error().code == platform::kAppInstanceErrorAlreadyRunning) {
      std::fprintf(stderr, "kestravon: %s\n", instance.error().localizedDescription().c_str());
      return 1;
    }
    if (!instance)
      std::fprintf(stderr, "kestravon: %s\n", instance.error().localizedDescription().c_str());
    else
      (void)(*instance)->listen(nullptr);
    platform::installAudioOutput(platform::AudioOptions{"null"});
    VXHeadlessOptions headless;
    headless.gpxPath = location->gpxPath;
    headless.maxSpeed = options.gpxSpeedMax;
    headless.speed = location->gpxSpeed;
    headless.quitAfter = options.quitAfter;
    headless.server = options.server;
    headless.simulateSensors =
        std::find(args.begin(), args.end(), "--simulate-sensors") != args.end();
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    auto demo = std::filesystem::path(platform::Bundle::mainBundle()->resourcePath()) /
                platform::kDemoTrackResource;
    return VXRunHeadlessRecording(headless, demo, std::cout, std::cerr, &g_quitSignal);
  }
  if (options.gpxSpeedMax) {
    std::fprintf(stderr, "kestravon: --gpx-speed max needs --headless\n");
    return 2;
  }
  auto bluetooth = platform::parseBluetoothOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!bluetooth) {
    std::fprintf(stderr, "kestravon: %s\n", bluetooth.error().localizedDescription().c_str());
    return 2;
  }
  auto audio = platform::parseAudioOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!audio) {
    std::fprintf(stderr, "kestravon: %s\n", audio.error().localizedDescription().c_str());
    return 2;
  }
  auto media = platform::parseMediaOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!media) {
    std::fprintf(stderr, "kestravon: %s\n", media.error().localizedDescription().c_str());
    return 2;
  }
  if (!options.home.empty())
    platform::setAppHome(options.home);
  // One app per home: while one runs, a later start hands it its link and quits.
  auto instance = platform::AppInstance::acquire(platform::appHome());
  if (!instance && instance.error().code != platform::kAppInstanceErrorAlreadyRunning)
    std::fprintf(stderr, "kestravon: %s\n", instance.error().localizedDescription().c_str());
  if (!instance && instance.error().code == platform::kAppInstanceErrorAlreadyRunning) {
    if (options.openURL.empty()) {
      std::fprintf(stderr, "kestravon: %s\n", instance.error().localizedDescription().c_str());
      return 1;
    }
    if (auto sent = platform::AppInstance::forwardURL(platform::appHome(), options.openURL);
        !sent) {
      std::fprintf(stderr, "kestravon: %s\n", sent.error().localizedDescription().c_str());
      return 1;
    }
    std::printf("kestravon: handed the link to the app running in %s\n",
                platform::appHome().c_str());
    return 0;
  }
  // A replay sped up N times runs the app's own clock N times as fast, so every timer and
  // duration keeps step with the track; the replay itself then plays at the clock's pace. The
  // clock's date stays the real one: only a recording's own records are dated by the replay.
  if (!location->gpsd)
    platform::Clock::setCurrent(std::make_shared<platform::ScaledClock>(location->gpxSpeed));
  platform::createAppFolders();
  // A data migration drops the downloaded story catalogue so the app's own copy is read.
  VXMigrationHandler::setStoryRunCatalogueRemover(&VXStoryRunningModule::deleteOldMetaDataJsonFile);
  // The import of an old installation's sessions estimates calories and fluid loss with these.
  VXMetricsSessionCalculator::install();
  platform::map_settings::setBaseTemplateOverride(options.mapTiles);
  auto musicLibrary = platform::installMediaLibrary(*media);
  // Simulated sensors move as the location source says the athlete moves.
  auto bluetoothRadio = platform::installBluetooth(
      *bluetooth, [] { return platform::LocationServices::shared().currentSpeed(); });
  if (auto sink = platform::installAudioOutput(*audio); !sink) {
    std::fprintf(stderr, "kestravon: %s\n", sink.error().localizedDescription().c_str());
    return 1;
  }
  platform::installAudioInput();

  auto demoTrack =
      std::filesystem::path(platform::Bundle::mainBundle()->resourcePath()) / "tracks" / "demo.gpx";
  auto replayOptions = *location;
  replayOptions.gpxSpeed = 1.0;
  auto source = platform::makeLocationSource(replayOptions, demoTrack);
  if (!source) {
    std::fprintf(stderr, "kestravon: %s\n", source.error().localizedDescription().c_str());
    return 1;
  }
  platform::LocationServices::shared().setSource(*source);
  std::unique_ptr<VXWindowReplay> windowReplay;
  if (auto gpx = std::dynamic_pointer_cast<platform::GpxLocationSource>(*source))
    windowReplay = std::make_unique<VXWindowReplay>(gpx, location->gpxPath.has_value());

  std::unique_ptr<platform::ui::WindowHost> host;
  bool desktop = false;
  if (!options.headless) {
    std::string why;
    host = platform::ui::WindowHost::createDesktop(&why);
    desktop = host != nullptr;
    if (!host)
      std::fprintf(stderr, "kestravon: no window (%s), running headless\n", why.c_str());
  }
  if (!host)
    host = platform::ui::WindowHost::createOffscreen();

  auto& loop = platform::RunLoop::main();
  auto quit = [&] {
    host->stop();
    loop.stop();
  };
  if (options.quitAfter >= 0) {
    loop.postAfter(options.quitAfter, quit);
  } else if (!options.screenshot.empty()) {
    loop.post(quit);
  }
  auto signalWatch = std::make_unique<SignalWatch>(quit);
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  if (g_quitSignal)
    loop.post(quit);

  auto app = platform::Application::sharedApplication();
  // Web pages (partner logins) open in the desktop's browser; headless there is none.
  if (desktop && platform::programOnPath("xdg-open"))
    platform::installBrowserOpener(*app, platform::makeXdgBrowserOpener());
  // A page's links of other kinds (mail, another program's) go to the desktop's programs.
  if (desktop)
    platform::setDesktopLinkOpener(platform::makeXdgLinkOpener());
  if (!options.server.empty()) {
    if (auto applied = VXApplyServerAddress(options.server); !applied) {
      std::fprintf(stderr, "kestravon: %s\n", applied.error().localizedDescription().c_str());
      return 2;
    }
  }
  // The simulated strap and bike sensor join sessions as a user's own would.
  if (bluetooth->simulateSensors)
    VXEnableSimulatedSensorSettings();
  // The screens: placeholder, drawer and sections.
  VXRegisterAppScreens();
  // What the libraries need from above them, handed down before anything runs.
  auto services = VXAppServices::make();
  services->handDown();
  // The delegate brings the app up: window, theme, store, modules.
  auto delegate = std::make_shared<VXAppDelegate>();
  delegate->setServerAddress(options.server);
  delegate->setShell(services->shell);
  app->setDelegate(delegate);
  app->finishLaunching();
  std::shared_ptr<VXAlertView> alert;
  if (options.showAlert) {
    // One of the app's alerts over a plain screen, once the launch has made the window.
    loop.post([&] {
      auto window = delegate->window();
      if (!window)
        return;
      auto screen = std::make_shared<platform::ui::ViewController>();
      screen->view()->setBackgroundColor(platform::graphics::Color::whiteColor());
      window->setRootViewController(screen);
      alert = VXAlertHelper::showNetworkUnavailableAlertWithDelegate({});
    });
  }
  app->becomeActive();
  // Links from the desktop and later starts, and the partner login asked for, once started:
  // the migrations done and the modules, handlers and logins set up.
  VXDesktopLinks links(
      app, [&delegate] { return delegate->migrationDone() && delegate->appStartUpDone(); });
  if (instance)
    if (auto listening =
            (*instance)->listen([&links](const std::string& url) { links.openURL(url); });
        !listening)
      std::fprintf(stderr, "kestravon: links from later starts cannot reach this one: %s\n",
                   listening.error().localizedDescription().c_str());
  if (!options.openURL.empty())
    links.openURL(options.openURL);
  // A partner login that cannot even start says why and ends the app with status 2.
  int partnerLoginStatus = 0;
  if (!options.partnerLogin.empty())
    links.whenStarted([name = options.partnerLogin, &partnerLoginStatus, &quit] {
      VXStartPartnerLogin(
          name, [&partnerLoginStatus, &quit](VXPartnerLoginEnd end, const std::string& line) {
            if (end == VXPartnerLoginEnd::kCannotStart) {
              std::fprintf(stderr, "kestravon: %s\n", line.c_str());
              partnerLoginStatus = 2;
              quit();
              return;
            }
            std::printf("kestravon: %s\n", line.c_str());
            std::fflush(stdout);
          });
    });
  // Simulated sensors carry traffic through the sensor kit and the central, once the app has
  // started: the kit is the app's sensor listener's then, and the traffic exercises the tracker.
  std::shared_ptr<platform::SimulatedSensorTraffic> sensorTraffic;
  if (bluetooth->simulateSensors)
    links.whenStarted([&sensorTraffic] {
      VXListenToSimulatedBikeSensor();
      sensorTraffic =
          platform::SimulatedSensorTraffic::start(platform::HardwareConnector::sharedConnector());
    });

  std::printf("kestravon: running in %s (Ctrl-C to quit)\n", platform::appHome().c_str());
  std::fflush(stdout);
  host->run();

  int status = partnerLoginStatus;
  if (!options.screenshot.empty()) {
    host->step();
    if (auto written = platform::ui::writeScreenshot(options.screenshot); !written) {
      std::fprintf(stderr, "kestravon: %s\n", written.error().localizedDescription().c_str());
      status = 1;
    }
  }
  alert.reset();
  if (instance)
    instance->reset();  // later starts find no app here from now on
  platform::ui::Application::shared().setDelegateWindow(nullptr);
  signalWatch.reset();
  sensorTraffic.reset();
  platform::HardwareConnector::setSharedConnector(nullptr);
  app->terminate();
  loop.runUntilIdle();
  services->takeBack();
  windowReplay.reset();
  VXStopApp();
  std::printf("kestravon: stopped\n");
  return status;
}
