/*
 * Checks the profile form on a presented screen, together with its cells and pickers. Most tests
 * open a form through showForm, act on it through its table, cells, pickers or notifications,
 * settle, and then read the result from the form's model or views. Tests that go through several
 * cases close the form after each one, since they all present from the same root. The last tests
 * need no form: they call the height picker, the activity level cell and the filled image view
 * directly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/application.h"
#include "platform/ui/desktop_input.h"
#include "platform/ui/screen.h"
#include "tests/src/screens/login/login_flows_fixture.h"

namespace kv::test {
namespace {

using Sections = std::vector<std::vector<int>>;

class ProfileFormTest : public LoginFlowsTest {
 protected:
  // An aggregate, so a case lists leading values and leaves the rest at their defaults: {1, {h},
  // false} is the required-data mode with the height key and no birthday.
  struct Setup {
    int mode = 0;
    std::vector<std::string> keys;
    bool validBirthday = true;
    bool customInfo = false;
    bool editing = false;  // the coordinator built the profile screen
  };
  // A user passed in is used as it is; validBirthday matters only when the user is filled in here.
  std::shared_ptr<VXLoginRegisterViewController> showForm(
      const Setup& setup,
      std::shared_ptr<VXDatabaseUser> user = {}) {
    if (!user) {
      user = module->defaultUser();
      user->setFirstName("Anna");
      user->setLastName("Berg");
      user->setEmail("anna@example.com");
      user->setBirthday(setup.validBirthday ? std::optional(platform::Date(631152000))
                                            : std::nullopt);
    }
    // Called for its effect on the controller, before the form is created; the returned view is
    // not used.
    if (setup.editing)
      controller->loginChangeUserDataView();  // sets the coordinator's mode
    auto form = std::make_shared<VXLoginRegisterViewController>();
    form->setUser(user);
    form->setLoginController(controller);
    form->setRegisterMode(setup.mode);
    form->setAdditionalInfo(setup.keys);
    if (setup.customInfo)
      form->setCustomInfoView(
          std::make_shared<platform::ui::View>(platform::graphics::Rect(0, 0, 320, 60)));
    auto nav = std::make_shared<platform::ui::NavigationController>(form);
    root->presentViewController(nav, false);
    settle();
    return form;
  }
  // Settles after dismissing, so that the root is free to present the next form.
  void closeForm() {
    root->dismissViewControllerAnimated(false);
    settle();
  }
};

TEST_F(ProfileFormTest, SectionsFollowTheModeAndTheRequiredKeys) {
  const std::string h = kVXLoginAdditionalInfoHeight, w = kVXLoginAdditionalInfoWeight,
                    a = kVXLoginAdditionalInfoActivityLevel;
  struct Case {
    const char* name;
    Setup setup;
    Sections expected;
  };
  // Rows follow the order of the keys: {w, h} gives 9 before 7. The calorie row 11 comes with
  // height and weight together, except beside a custom view. The activity level gets a section of
  // its own wherever its key stands, and an unknown key counts as none. The birthday row 5 appears
  // in required mode when the birthday is missing or no known key is given.
  const Case cases[] = {
      {"registration", {0, {h, w, a}}, {{0, 1}, {2, 3, 4, 5}}},
      {"required, nothing", {1, {}}, {{0}, {5}}},
      {"required, invalid birthday", {1, {h}, false}, {{0}, {5, 7}}},
      {"required, height and weight", {1, {w, h}}, {{0}, {9, 7, 11}}},
      {"required, all", {1, {h, a, w}}, {{0}, {7, 9, 11}, {12}}},
      {"required, custom view", {1, {h, w}, true, true}, {{0}, {7, 9}, {13}}},
      {"required, unknown key", {1, {"kSomethingElse"}}, {{0}, {5}}},
      {"profile from the login", {2, {h, w}}, {{0, 1}, {7, 9, 11}}},
      {"profile", {2, {h, w, a}, true, false, true}, {{0, 1}, {2, 5, 7, 9, 11}, {12}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto form = showForm(c.setup);
    EXPECT_EQ(form->model().rows(), c.expected);
    // The missing birthday must stay missing in the working copy; whatever the picker starts at is
    // not written into it.
    if (!c.setup.validBirthday) {
      EXPECT_EQ(form->model().transientUser()->birthday(), module->defaultUser()->birthday());
    }
    closeForm();
  }
}

// Which fields each mode flags. Outside registration the address and password cannot be typed,
// so a stored address the check rejects, or a user without a password, still saves.
TEST_F(ProfileFormTest, CheckInputFlagsPerMode) {
  struct Case {
    const char* name;
    int mode;
    std::string first, email, password, repeat;
    std::optional<platform::Date> birthday;
    std::vector<int> errors;
  };
  const auto now = platform::Date::now().timeIntervalSince1970();
  const platform::Date young(now - 12 * 365.25 * 86400);
  // Errors are listed in ascending order. Two equal passwords of five characters raise both 3 and
  // 4, so a repeat that matches but is too short is flagged as well. A name made of one blank
  // counts as empty.
  const Case cases[] = {
      {"registration, all fine",
       0,
       "Anna",
       "anna@example.com",
       "secret-1",
       "secret-1",
       platform::Date(631152000),
       {}},
      {"registration, all wrong", 0, " ", "anna@", "abc", "abd", young, {0, 2, 3, 4, 5}},
      {"registration, 5 equal characters",
       0,
       "Anna",
       "anna@example.com",
       "abcde",
       "abcde",
       platform::Date(631152000),
       {3, 4}},
      {"profile, stored address rejected",
       2,
       "Anna",
       "anna@localhost",
       "",
       "",
       platform::Date(631152000),
       {}},
      {"required data, no address", 1, "Anna", "", "", "", platform::Date(631152000), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto user = module->defaultUser();
    user->setFirstName(c.first);
    user->setLastName("Berg");
    user->setEmail(c.email);
    user->setPassword(c.password);
    user->setLoginType(VXLoginTypeEmail);
    user->setBirthday(c.birthday);
    auto form = showForm({c.mode, {}}, user);
    // The password comes from the user, but the repeat exists only in the form, so it goes through
    // the cell's action as typed text would. Only registration has that row.
    if (c.mode == 0)
      if (auto cell = dataCell(*form, VXRegisterItemPasswordRepeat))
        cell->valueChangedAction(c.repeat, false, false);
    const bool ok = form->submission()->checkInput();
    auto errors = form->model().errors();
    // Sorted because the order in which flags are raised is not part of this test.
    std::sort(errors.begin(), errors.end());
    EXPECT_EQ(errors, c.errors);
    EXPECT_EQ(ok, c.errors.empty());
    // The controller is told of a policy failure exactly when the repeat's flag, 4, is among the
    // expected errors.
    if (c.mode == 0) {
      EXPECT_EQ(controller->passwordPolicyFailed(),
                std::find(c.errors.begin(), c.errors.end(), 4) != c.errors.end());
    }
    closeForm();
  }
}

TEST_F(ProfileFormTest, OnePickerRowAtATime) {
  auto form = showForm(
      {2, {kVXLoginAdditionalInfoHeight, kVXLoginAdditionalInfoWeight}, true, false, true});
  auto table = form->tableView.lock();
  // Taps a row as the table would: the form is asked first and may refuse or return another path,
  // and only the path it returns is selected. Paths are looked up on each call because an open
  // picker moves the rows below it. The ASSERT leaves just this lambda, not the test.
  auto select = [&](int item) {
    auto path = form->model().indexPathForItem(item);
    ASSERT_TRUE(path);
    if (auto chosen = form->tableViewWillSelectRowAtIndexPath(*table, *path)) {
      table->selectRowAtIndexPath(*chosen, false, platform::ui::TableViewScrollPosition::None);
      form->tableViewDidSelectRowAtIndexPath(*table, *chosen);
    }
    settle();
  };
  select(VXRegisterItemBirthday);
  EXPECT_EQ(form->model().rows()[1], (std::vector<int>{2, 5, 6, 7, 9, 11}));
  EXPECT_EQ(form->pickers()->shown(), form->pickers()->datePicker);
  // The birthday's picker, 6, goes away as the height's, 8, opens. The height is in row 3 when
  // tapped and in row 2 afterwards.
  select(VXRegisterItemHeight);
  EXPECT_EQ(form->model().rows()[1], (std::vector<int>{2, 5, 7, 8, 9, 11}));
  EXPECT_EQ(form->pickers()->shown(), form->pickers()->heightPicker);
  select(VXRegisterItemHeight);  // a second tap closes it
  EXPECT_EQ(form->model().rows()[1], (std::vector<int>{2, 5, 7, 9, 11}));
  select(VXRegisterItemWeight);
  EXPECT_EQ(form->model().rows()[1], (std::vector<int>{2, 5, 7, 9, 10, 11}));
  // The calorie row has no picker of its own, so selecting it just closes the weight's.
  select(VXRegisterItemCalorieInfo);
  EXPECT_EQ(form->model().rows()[1], (std::vector<int>{2, 5, 7, 9, 11}));
  EXPECT_EQ(form->pickers()->shown(), nullptr);
}

TEST_F(ProfileFormTest, ImperialHeightSwitchesTheUnitsAndTheText) {
  auto form = showForm({1, {kVXLoginAdditionalInfoHeight}});
  // Starts from metric units, so that the switch to imperial can be seen.
  form->model().transientUser()->setUsesMetricSystem(true);
  // This is 5 ft 10 in as the picker computes it in single precision, slightly under 177.8, so the
  // stored height is compared as a float.
  form->pickers()->heightPickerDidSelectHeightInCm(*form->pickers()->heightPicker,
                                                   177.79998779296875, false);
  settle();
  EXPECT_FALSE(form->model().transientUser()->usesMetricSystem());
  EXPECT_FLOAT_EQ(*form->model().transientUser()->heightInCm(), 177.8f);
  auto cell = dataCell(*form, VXRegisterItemHeight);
  ASSERT_TRUE(cell);
  // Looks for the inches only, which leaves the rest of the text free to change.
  EXPECT_NE(cell->valueText().find("10"), std::string::npos) << cell->valueText();
  EXPECT_EQ(module->defaultUser()->heightInCm(), std::nullopt);  // the stored user is untouched
}

// The keyboard's top edge reaches the table at 667 - 216; the inset follows it.
TEST_F(ProfileFormTest, KeyboardInsetStartsWhenTheKeyboardReachesTheTable) {
  auto form = showForm({0, {}});
  auto table = form->tableView.lock();
  // Posts what the form reads from a keyboard notification: the frame the keyboard ends at and how
  // long it takes to get there.
  auto post = [](const char* name, double top, double height, double duration) {
    platform::NotificationCenter::defaultCenter().post(
        name, nullptr,
        platform::Value::dictionary(
            {{platform::ui::kUIKeyboardFrameEndUserInfoKey,
              platform::ui::stringFromRect(platform::graphics::Rect(0, top, 375, height))},
             {platform::ui::kUIKeyboardAnimationDurationUserInfoKey, duration}}));
  };
  const double tableBottom = table->frame().maxY();
  const double top = table->contentInset().top;
  post(platform::ui::kUIKeyboardWillShowNotification, 667 - 216, 216, 0.25);
  // The keyboard's top is at 451, so a table that ended at 667 would be covered by 216 points.
  const double overlap = tableBottom - (667 - 216);
  // The overlap is known as soon as the notification arrives; the table's inset is checked after
  // settling, when its animation is over.
  EXPECT_DOUBLE_EQ(form->keyboardInsets()->overlap(), overlap);
  settle();
  EXPECT_DOUBLE_EQ(table->contentInset().bottom, overlap);
  EXPECT_DOUBLE_EQ(table->contentInset().top, top);
  // Taken as a new keyboard, this full-height frame would raise the overlap to the table's whole
  // bottom edge.
  post(platform::ui::kUIKeyboardWillShowNotification, 0, 667, 0.25);  // shown already: ignored
  EXPECT_DOUBLE_EQ(form->keyboardInsets()->overlap(), overlap);
  post(platform::ui::kUIKeyboardWillHideNotification, 667 - 216, 216, 0.25);
  settle();
  EXPECT_DOUBLE_EQ(table->contentInset().bottom, 0);
  // A keyboard below the table changes nothing.
  post(platform::ui::kUIKeyboardWillShowNotification, tableBottom + 10, 216, 0.25);
  // The difference would be -10 here, and it is held at 0 so that the inset cannot become
  // negative.
  EXPECT_DOUBLE_EQ(form->keyboardInsets()->overlap(), 0);
}

TEST_F(ProfileFormTest, ReturnWalksTheRegistrationFields) {
  auto form = showForm({0, {}});
  auto table = form->tableView.lock();
  // From the name, 0, to the e-mail, 2: item 1 lies between them but is passed over, having no
  // text to type.
  form->selectNextFieldFromCurrent(VXRegisterItemName);
  EXPECT_EQ(form->model().itemAt(*table->indexPathForSelectedRow()), VXRegisterItemEmail);
  // The birthday comes after the repeated password and has no text field either, so its date
  // picker opens instead.
  form->selectNextFieldFromCurrent(VXRegisterItemPasswordRepeat);
  settle();
  EXPECT_EQ(form->pickers()->shown(), form->pickers()->datePicker);
}

// A row's field takes input only once its row is selected: the desktop's Tab selects the next
// row as Return does, and judges and sends nothing on the way.
TEST_F(ProfileFormTest, TabFromARowsFieldSelectsTheNextRowAsReturnDoes) {
  auto form = showForm({0, {}});
  auto table = form->tableView.lock();
  auto rowOf = [&](int item) { return *form->model().indexPathForItem(item); };
  // Fetches the field anew on each call, so a cell the table has replaced in the meantime is not
  // used.
  auto fieldOf = [&](int item) { return dataCell(*form, item)->userDataTextField; };
  // Compared again at the end to show that moving through the fields sent no request.
  const auto sentBefore = server.requests().size();
  table->selectRowAtIndexPath(rowOf(VXRegisterItemEmail), false,
                              platform::ui::TableViewScrollPosition::None);
  form->tableViewDidSelectRowAtIndexPath(*table, rowOf(VXRegisterItemEmail));
  settle();
  ASSERT_TRUE(fieldOf(VXRegisterItemEmail)->isFirstResponder());
  // An empty e-mail is passed over as a tap on the next row would: no error bubble in the way.
  ASSERT_TRUE(platform::ui::desktop::focusNextTextInput(*window));
  settle();
  EXPECT_EQ(form->model().itemAt(*table->indexPathForSelectedRow()), VXRegisterItemPassword);
  EXPECT_TRUE(fieldOf(VXRegisterItemPassword)->isFirstResponder());
  EXPECT_FALSE(form->errorBubbles()->displayed());
  ASSERT_TRUE(platform::ui::desktop::focusNextTextInput(*window));
  settle();
  EXPECT_TRUE(fieldOf(VXRegisterItemPasswordRepeat)->isFirstResponder());
  // From the last text row on to the birthday's wheels, as Return goes.
  ASSERT_TRUE(platform::ui::desktop::focusNextTextInput(*window));
  settle();
  EXPECT_EQ(form->pickers()->shown(), form->pickers()->datePicker);
  EXPECT_EQ(server.requests().size(), sentBefore);
}

TEST_F(ProfileFormTest, ActivityLevelHeaderIsUpperCasedByUnicodeRules) {
  platform::Bundle::setMainBundle(nullptr);  // the app's bundle with its German texts
  platform::UserDefaults::standardUserDefaults()->setObject(
      platform::Value::array({platform::Value("de")}), "AppleLanguages");
  auto form = showForm({1, {kVXLoginAdditionalInfoActivityLevel}});
  auto table = form->tableView.lock();
  // Section 2 holds the activity level, after the name's section and the one for the other values.
  auto header = form->tableViewViewForHeaderInSection(*table, 2);
  // Removed once the header is built and before the ASSERTs, which could leave the test early and
  // pass German on to later tests.
  platform::UserDefaults::standardUserDefaults()->removeObjectForKey("AppleLanguages");
  ASSERT_EQ(header->subviews().size(), 1u);
  auto label = std::dynamic_pointer_cast<platform::ui::Label>(header->subviews()[0]);
  ASSERT_TRUE(label);
  // The small "ä" has to become "Ä"; upper-casing by ASCII rules would leave it as it is.
  EXPECT_EQ(label->text(), "AKTIVITÄTSGRAD");
}

// --- cells and the picker ------------------------------------------------------------------

TEST(ProfileHeightPicker, RowsForHeights) {
  struct Case {
    double cm;
    bool metric;
    std::vector<int> rows;
  };
  // Metric rows run from 120 to 220 cm, so 180 is row 60; heights outside are held at the ends,
  // and 0 gives the preset 180. Imperial rows are feet from 4 up and inches: 181.9 cm is 71.6
  // inches, which rounds to 72 and so carries over to 6 ft 0, {2, 0}. 213.4 cm would be 7 ft and
  // stays at the last pair, {2, 11}. 100 cm is below the range and gives the preset {1, 10}.
  const Case cases[] = {
      {180, true, {60}},       {0, true, {60}},        {120, true, {0}},
      {220, true, {100}},      {100, true, {0}},       {250, true, {100}},
      {177.8, false, {1, 10}}, {100, false, {1, 10}},  {213.4, false, {2, 11}},
      {181.9, false, {2, 0}},  {121.9, false, {0, 0}}, {211.0, false, {2, 11}},
      {150, false, {0, 11}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VXHeightPicker::rowsForHeight(c.cm, c.metric), c.rows) << c.cm << " " << c.metric;
}

TEST(ProfileHeightPicker, HeightsForRowsInSinglePrecision) {
  // Compared exactly, so the picker has to calculate in single precision; in double precision 5 ft
  // 10 in would not give this value.
  EXPECT_EQ(VXHeightPicker::heightForRows({1, 10}, false), 177.79998779296875);
  EXPECT_EQ(VXHeightPicker::heightForRows({0, 0}, false), static_cast<double>(4 * 30.48f));
  EXPECT_EQ(VXHeightPicker::heightForRows({60}, true), 180);
  // Both ways: every imperial row pair comes back to itself.
  for (int feet = 0; feet < 3; ++feet)
    for (int inch = 0; inch < 12; ++inch) {
      // Covers all 36 pairs. The way back has to round to the nearest inch: 177.79998 cm is just
      // under 70 inches, and cutting it off would give 69, or 5 ft 9.
      std::vector<int> rows{feet, inch};
      EXPECT_EQ(VXHeightPicker::rowsForHeight(VXHeightPicker::heightForRows(rows, false), false),
                rows);
    }
}

TEST(ProfileActivityLevel, SliderValuesRoundHalvesAwayFromZero) {
  EXPECT_EQ(VXLoginUserActivityLevelTableViewCell::levelForSliderValue(2.49), 2);
  // Rounding halves to the even number would give 2 here and 4 for 4.5.
  EXPECT_EQ(VXLoginUserActivityLevelTableViewCell::levelForSliderValue(2.5), 3);
  EXPECT_EQ(VXLoginUserActivityLevelTableViewCell::levelForSliderValue(4.5), 5);
}

TEST(ProfileFilledImageView, NeedsAnImage) {
  // Without an image there is no view, so callers have to expect null.
  EXPECT_EQ(VXLoginFilledImageView::withImage(nullptr, platform::graphics::Color::redColor()),
            nullptr);
  auto image = platform::graphics::Image::withBitmap(platform::graphics::Bitmap(4, 3, 0xff000000));
  auto view = VXLoginFilledImageView::withImage(image, platform::graphics::Color::redColor());
  ASSERT_TRUE(view);
  // The view takes its size from the image, 4 by 3, and sits at the origin.
  EXPECT_EQ(view->frame(), platform::graphics::Rect(0, 0, 4, 3));
}

}  // namespace
}  // namespace kv::test
