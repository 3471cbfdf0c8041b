/*
 * Times the profile form in two situations: opened from nothing up to its first drawn frame, and
 * redrawn after the weight picker has changed. Both use ShownForm, which fills a form with a fixed
 * user, puts it in a window and takes it down again when it goes out of scope. loginBenchSetUp has
 * to run before that, as it provides the fonts, the style sheet and the database.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/foundation/run_loop.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/render.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "src/database/core/vx_database.h"
#include "src/database/core/vx_database_class.h"
#include "src/database/objects/vx_database_user.h"
#include "src/screens/login/vx_login_register_view_controller.h"
#include "src/screens/login/vx_profile_form_pickers.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/user/login/vx_login_controller.h"
#include "tests/support/bundled_fonts.h"
#include "tests/support/temp_dir.h"

namespace {

// The database stack is set up inside the static initializer, so it is made once per process and
// shared by both benchmarks.
void loginBenchSetUp() {
  static kv::test::TempDir home("kv-login-bench-home");
  ::setenv("KESTRAVON_HOME", home.path().c_str(), 1);
  static const bool ready = [] {
    kv::test::useBundledFonts();
    VXStyleSheet::setGlobalStyleSheet(std::make_shared<VXKestravonStyleSheet>());
    VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed());
    return true;
  }();
  (void)ready;
}

std::shared_ptr<VXDatabaseUser> benchUser() {
  auto user = VXDatabaseUser::createTransientObject();
  user->setFirstName("Anna");
  user->setLastName("Berg");
  user->setEmail("anna@example.com");
  user->setBirthday(platform::Date(631152000));
  user->setGenderIsMale(false);
  user->setHeightInCm(172);
  user->setWeightInKg(64);
  user->setActivityLevel(3);
  return user;
}

// The profile of a phone, shown in a window of its own.
struct ShownForm {
  // User, mode and extra fields are set before the form enters the window, so the first layout
  // already works with them.
  ShownForm() {
    platform::ui::Screen::mainScreen().setSize({375, 667});
    form = std::make_shared<VXLoginRegisterViewController>();
    form->setUser(benchUser());
    form->setRegisterMode(2);
    form->setAdditionalInfo({kVXLoginAdditionalInfoHeight, kVXLoginAdditionalInfoWeight,
                             kVXLoginAdditionalInfoActivityLevel});
    window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 375, 667));
    window->setRootViewController(std::make_shared<platform::ui::NavigationController>(form));
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    platform::RunLoop::main().runUntilIdle();
  }
  // The members are destroyed only after this body, so work still waiting in the run loop finishes
  // while form and window exist.
  ~ShownForm() {
    window->setRootViewController(nullptr);
    window->setHidden(true);
    platform::RunLoop::main().runUntilIdle();
  }
  std::shared_ptr<VXLoginRegisterViewController> form;
  std::shared_ptr<platform::ui::Window> window;
};

// From a new form to its first frame at scale 2: nib, sections, cells, layout and drawing.
void BM_ProfileFormFirstFrame(benchmark::State& state) {
  loginBenchSetUp();
  for (auto _ : state) {
    // Built and destroyed in every pass, with no pause, so the time also covers draining the run
    // loop and taking the window down.
    ShownForm shown;
    auto frame = platform::ui::snapshotLayer(*shown.window->layer(), 2);
    benchmark::DoNotOptimize(frame);
  }
}
BENCHMARK(BM_ProfileFormFirstFrame)->Unit(benchmark::kMillisecond);

// A turn of the weight wheel: the value goes into the form, the table reloads every row and the
// next frame is drawn at scale 2.
void BM_ProfileFormPickerChange(benchmark::State& state) {
  loginBenchSetUp();
  ShownForm shown;
  auto table = shown.form->tableView.lock();
  // The result is dereferenced at once, which relies on the weight field that ShownForm asks for.
  const auto path = *shown.form->model().indexPathForItem(VXRegisterItemWeight);
  // The row is selected as a tap would do it, before the timing, so the loop measures only changes
  // of the value.
  shown.form->tableViewDidSelectRowAtIndexPath(*table, path);
  platform::RunLoop::main().runUntilIdle();
  double kg = 64;
  for (auto _ : state) {
    // Alternates between 64.5 and 64, starting with 64.5 because the user already weighs 64, so
    // every pass is a real change. Both values are exact in binary, which makes the == comparison
    // reliable.
    kg = kg == 64 ? 64.5 : 64;
    shown.form->pickers()->pickerViewDidChangeCurrentValue(
        *shown.form->pickers()->weightPickerView(), kg, 0);
    shown.window->layoutIfNeeded();
    auto frame = platform::ui::snapshotLayer(*shown.window->layer(), 2);
    benchmark::DoNotOptimize(frame);
  }
}
BENCHMARK(BM_ProfileFormPickerChange)->Unit(benchmark::kMillisecond);

}  // namespace
