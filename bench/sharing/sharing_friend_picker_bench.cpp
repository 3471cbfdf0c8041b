// The friend picker with 5,000 friends at scale 2: the first frame (the picker made, the list
// given and drawn; kept under 100 ms) and one scroll step of the list (kept under 8 ms).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/facebook/facebook.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/render.h"
#include "platform/ui/window.h"
#include "src/sharing/invite/vxs_invite_friends_picker_view_controller.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "tests/support/bundled_fonts.h"
#include "tests/support/temp_dir.h"

namespace {

void pickerBenchSetUp() {
  static kv::test::TempDir home("kv-friend-picker-bench-home");
  ::setenv("KESTRAVON_HOME", home.path().c_str(), 1);
  static const bool ready = [] {
    kv::test::useBundledFonts();
    VXStyleSheet::setGlobalStyleSheet(std::make_shared<VXKestravonStyleSheet>());
    // The picker's own friends request goes nowhere (a closed loopback port).
    platform::UserDefaults::standardUserDefaults()->setObject(
        platform::Value("http://127.0.0.1:9"), platform::facebook::kGraphBaseURLSettingKey);
    return true;
  }();
  (void)ready;
}

std::vector<std::shared_ptr<VXSFacebookFriend>> friends(int count) {
  std::vector<std::shared_ptr<VXSFacebookFriend>> out;
  for (int i = 0; i < count; ++i) {
    auto f = std::make_shared<VXSFacebookFriend>();
    f->identifier = platform::Value(std::to_string(100000 + i));
    f->firstName = "Friend";
    f->lastName = "Number " + std::to_string(i);
    f->name = f->firstName + " " + f->lastName;
    f->picture.isSilhouette = true;
    out.push_back(std::move(f));
  }
  return VXSFacebookFriend::orderFacebookFriends(out);
}

std::shared_ptr<VXSInviteFriendsPickerViewController> shownPicker(
    platform::ui::Window& window,
    const std::vector<std::shared_ptr<VXSFacebookFriend>>& list) {
  auto picker = VXSInviteFriendsPickerViewController::initWithTitle(
      "Kestravon", "Run with me", "Pick the friends to invite", "Skip?", "Later.", VXSAccount("t"));
  window.setRootViewController(picker);
  window.makeKeyAndVisible();
  picker->friends = list;
  picker->tableView.lock()->reloadData();
  window.layoutIfNeeded();
  return picker;
}

void BM_FriendPickerFirstFrame5000(benchmark::State& state) {
  pickerBenchSetUp();
  const auto list = friends(5000);
  for (auto _ : state) {
    auto window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 375, 667));
    auto picker = shownPicker(*window, list);
    benchmark::DoNotOptimize(platform::ui::snapshotLayer(*window->layer(), 2));
    window->setRootViewController(nullptr);
  }
}
BENCHMARK(BM_FriendPickerFirstFrame5000)->Unit(benchmark::kMillisecond);

void BM_FriendPickerScrollFrame5000(benchmark::State& state) {
  pickerBenchSetUp();
  const auto list = friends(5000);
  auto window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 375, 667));
  auto picker = shownPicker(*window, list);
  auto table = picker->tableView.lock();
  double y = 0;
  for (auto _ : state) {
    y = y > 250000 ? 0 : y + 41;
    table->setContentOffset({0, y});
    window->layoutIfNeeded();
    benchmark::DoNotOptimize(platform::ui::snapshotLayer(*window->layer(), 2));
  }
}
BENCHMARK(BM_FriendPickerScrollFrame5000)->Unit(benchmark::kMillisecond);

}  // namespace
