/*
 * Builds the rows of a profile form: name and picture, a titled value, gender, activity level and
 * a calorie hint, plus a view that draws an image as a one-coloured shape. The constructors create
 * the subviews and style them from the global style sheet, and layoutSubviews later fits frames to
 * the content width. The owner fills a row through its setters and, for the rows with text fields,
 * calls setUp once the row exists so that typing reaches it. What the user changes goes back
 * through valueChangedAction, which may be unset. Whether an input is wrong is decided by the
 * owner, which hands in an error button to show inside the text field.
 */
#include "src/screens/login/vx_profile_cells.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/context.h"
#include "platform/graphics/image_context.h"
#include "platform/ui/render.h"
#include "src/screens/login/vx_login_tools.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_readable_color.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/user/vx_login_data_validator.h"

using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::Rect;
using platform::ui::TextFieldViewMode;

namespace {

// Asked for anew at each use and possibly null, so callers check it and have to work without
// styling. The constructors read it once: a sheet that changes later does not restyle a row that
// already exists, apart from the title colour that the data cell sets on selection.
std::shared_ptr<VXStyleSheet> profileSheet() {
  return VXStyleSheet::globalStyleSheet();
}

// Falls back to 12 both without a sheet and with a sheet that sets no minimum padding. The
// constructor frames are drawn up for this value.
double profilePadding() {
  auto sheet = profileSheet();
  return sheet ? sheet->minimumPadding().value_or(12) : 12;
}

// Without a font the field keeps both its font and its text colour, since the colour comes from
// the same font entry.
void styleProfileField(platform::ui::TextField& field,
                       const std::optional<VXStyleSheetFont>& font) {
  if (!font)
    return;
  field.setFont(font->font());
  field.setTextColor(font->fontColor());
}

// Gives the text as it will read once the field accepts an edit. The range is cut to the text,
// because std::string::replace throws when the position lies past the end: "Anna" with location 1,
// length 10 and replacement "x" becomes "Ax", and a location of 9 appends at the end.
std::string replacedText(const std::string& text,
                         platform::ui::TextRange range,
                         const std::string& replacement) {
  std::string out = text;
  const size_t at = std::min(range.location, out.size());
  out.replace(at, std::min(range.length, out.size() - at), replacement);
  return out;
}

// A placeholder in the card's font, grey.
platform::graphics::AttributedString profilePlaceholder(const std::string& text) {
  // Without a sheet the attributes stay at their defaults; the grey fallback applies only to a
  // sheet that names no grey.
  platform::graphics::TextAttributes attributes;
  if (auto sheet = profileSheet()) {
    if (auto font = sheet->cardContentFont())
      attributes.font = font->font();
    attributes.foregroundColor = sheet->fontColorGrey().value_or(Color::grayColor());
  }
  return platform::graphics::AttributedString(text, attributes);
}

}  // namespace

// --- name cell -----------------------------------------------------------------------------

VXLoginUserNameTableViewCell::VXLoginUserNameTableViewCell(const std::string& reuseIdentifier)
    : TableViewCell(platform::ui::TableViewCellStyle::Default, reuseIdentifier) {
  setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
  userImageView = std::make_shared<platform::ui::ImageView>(Rect(12, 13, 64, 64));
  firstNameTextField = std::make_shared<platform::ui::TextField>(Rect(88, 6, 200, 38));
  lastNameTextField = std::make_shared<platform::ui::TextField>(Rect(88, 46, 200, 38));
  firstNameTextField->setAutocapitalizationType(platform::ui::AutocapitalizationType::Words);
  lastNameTextField->setAutocapitalizationType(platform::ui::AutocapitalizationType::Words);
  // An invisible button over the picture takes the taps. It must be added after the picture to lie
  // above it, and no member keeps it: the content view does.
  auto imageButton = std::make_shared<platform::ui::Button>(userImageView->frame());
  for (const auto& v : std::initializer_list<std::shared_ptr<platform::ui::View>>{
           userImageView, imageButton, firstNameTextField, lastNameTextField})
    contentView()->addSubview(v);
  // The button has to stay exactly over the picture. layoutSubviews moves neither of them, so
  // nothing else may resize the button.
  imageButton->setAutoresizingMask(0);
  imageButton->addTarget([this](auto&, auto) { onUserImageTapped(); },
                         platform::ui::kControlEventTouchUpInside);
  auto sheet = profileSheet();
  auto placeholder = [&](const std::string& key, const std::string& comment) {
    return profilePlaceholder(VXLoginTools::localized(key, comment));
  };
  firstNameTextField->setAttributedPlaceholder(placeholder(
      "First Name", "First Name, placeholder text where the user enters his first name"));
  lastNameTextField->setAttributedPlaceholder(
      placeholder("Last Name", "Last Name, placeholder text where the user enters his last name"));
  // Named by what they take, also once typed in; the picture button by what it does.
  firstNameTextField->setAccessibilityLabel(VXLoginTools::localized(
      "First Name", "First Name, placeholder text where the user enters his first name"));
  lastNameTextField->setAccessibilityLabel(VXLoginTools::localized(
      "Last Name", "Last Name, placeholder text where the user enters his last name"));
  imageButton->setAccessibilityLabel(VXLoginTools::localized("Profile Picture", "profile picture"));
  setAccessibilityLabel(VXLoginTools::localized("Name", "the row of the first and last name"));
  if (sheet) {
    contentView()->setBackgroundColor(sheet->cardBgColor());
    styleProfileField(*firstNameTextField, sheet->cardContentFont());
    styleProfileField(*lastNameTextField, sheet->cardContentFont());
  }
  setSeparatorInset({0, 0, 0, 0});
  // Half the width of the square picture, 64 / 2 = 32, rounds it to a circle. The radius shows on
  // the image only because clipping is turned on as well, and a new picture size needs a new
  // radius.
  userImageView->layer()->setCornerRadius(userImageView->bounds().width() / 2);
  userImageView->setClipsToBounds(true);
  userImageView->setContentMode(platform::ui::ContentMode::ScaleAspectFill);
}

// Hands the cell to its fields as a shared pointer to itself, which cannot exist while the
// constructor runs; hence the separate call after creation. Until then typing does not reach the
// delegate methods below, and valueChangedAction hears nothing of it.
void VXLoginUserNameTableViewCell::setUp() {
  auto self = std::static_pointer_cast<platform::ui::TextFieldDelegate>(
      sharedAs<VXLoginUserNameTableViewCell>());
  firstNameTextField->setDelegate(self);
  lastNameTextField->setDelegate(self);
}

// firstName_ holds the name last set here. The delegate methods below do not write typed text back
// to it; they pass that on through valueChangedAction.
void VXLoginUserNameTableViewCell::setFirstName(const std::string& name) {
  firstName_ = name;
  firstNameTextField->setText(name);
}

void VXLoginUserNameTableViewCell::setLastName(const std::string& name) {
  lastName_ = name;
  lastNameTextField->setText(name);
}

// Null leaves the present picture in place, so this cannot be used to clear it.
void VXLoginUserNameTableViewCell::setUserImage(std::shared_ptr<const Image> image) {
  if (!image)
    return;
  userImage_ = image;
  userImageView->setImage(std::move(image));
}

// Puts the cursor where input is still needed: a valid first name sends it on to the last name,
// even when that one is already filled in. The check reads the field and not firstName_, so typed
// text counts.
void VXLoginUserNameTableViewCell::setAsFirstResponder() {
  if (VXLoginDataValidator::isFirstNameValid(firstNameTextField->text()))
    lastNameTextField->becomeFirstResponder();
  else
    firstNameTextField->becomeFirstResponder();
}

namespace {
// Shared by the name and data cells; a null button removes the error mark. The mode has to be
// chosen first, as the button is moved away on the next line and would then test as null.
void showProfileErrorButton(platform::ui::TextField& field,
                            std::shared_ptr<platform::ui::Button> button) {
  field.setRightViewMode(button ? TextFieldViewMode::Always : TextFieldViewMode::Never);
  field.setRightView(std::move(button));
}
}  // namespace

void VXLoginUserNameTableViewCell::showErrorButtonForFirstName(
    std::shared_ptr<platform::ui::Button> button) {
  showProfileErrorButton(*firstNameTextField, std::move(button));
}

void VXLoginUserNameTableViewCell::showErrorButtonForLastName(
    std::shared_ptr<platform::ui::Button> button) {
  showProfileErrorButton(*lastNameTextField, std::move(button));
}

void VXLoginUserNameTableViewCell::onUserImageTapped() {
  if (imageButtonTouchAction)
    imageButtonTouchAction();
}

void VXLoginUserNameTableViewCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  firstNameTextField->setText("");
  lastNameTextField->setText("");
  // Null takes the error marks off, so a reused row does not show the errors of the one before.
  showErrorButtonForFirstName(nullptr);
  showErrorButtonForLastName(nullptr);
}

// Reports the present names as soon as editing starts, with both return flags false, so the owner
// learns that this row is in use before a letter is typed.
void VXLoginUserNameTableViewCell::textFieldDidBeginEditing(platform::ui::TextField&) {
  if (valueChangedAction)
    valueChangedAction(firstNameTextField->text(), lastNameTextField->text(), false, false);
}

// Runs before the field takes the change, so field.text() is still the old text and the new one is
// worked out first: "Ann" with "a" inserted at 3 is reported as "Anna". The other name is read
// from its field as it stands.
bool VXLoginUserNameTableViewCell::textFieldShouldChangeCharactersInRange(
    platform::ui::TextField& field,
    platform::ui::TextRange range,
    const std::string& replacement) {
  if (!valueChangedAction)
    return true;
  const std::string text = replacedText(field.text(), range, replacement);
  if (&field == firstNameTextField.get()) {
    valueChangedAction(text, lastNameTextField->text(), false, false);
    // Comes after the action, so an error button that the action shows for this same field during
    // the call is taken off again. The data cell does it the other way round.
    showErrorButtonForFirstName(nullptr);
  } else {
    valueChangedAction(firstNameTextField->text(), text, false, false);
    showErrorButtonForLastName(nullptr);
  }
  return true;
}

// The two flags tell where return was pressed: true, false for the first name and false, true for
// the last. The cell moves no focus itself and answers false; the next step is up to the action.
bool VXLoginUserNameTableViewCell::textFieldShouldReturn(platform::ui::TextField& field) {
  if (valueChangedAction)
    valueChangedAction(firstNameTextField->text(), lastNameTextField->text(),
                       &field == firstNameTextField.get(), &field == lastNameTextField.get());
  return false;
}

// --- data cell -----------------------------------------------------------------------------

VXLoginUserDataTableViewCell::VXLoginUserDataTableViewCell(const std::string& reuseIdentifier)
    : TableViewCell(platform::ui::TableViewCellStyle::Default, reuseIdentifier) {
  setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
  userTitleLabel = std::make_shared<platform::ui::Label>(Rect(22, 0, 110, 44));
  userDataTextField = std::make_shared<platform::ui::TextField>(Rect(132, 0, 176, 44));
  userDataTextField->setTextAlignment(platform::graphics::TextAlignment::Right);
  // The field is off until setSelected turns it on, so editing starts by selecting the row and not
  // by touching the field.
  userDataTextField->setEnabled(false);
  contentView()->addSubview(userTitleLabel);
  contentView()->addSubview(userDataTextField);
  auto sheet = profileSheet();
  // The separator starts where the title does. layoutSubviews uses the same formula, so change
  // both together: a padding of 12 gives 22, one of 30 gives 30.
  const double left = std::max(profilePadding(), 22.0);
  setSeparatorInset({0, left, 0, 0});
  if (sheet) {
    contentView()->setBackgroundColor(sheet->cardBgColor());
    styleProfileField(*userDataTextField, sheet->tableCellLabelFont());
    setStyleSheetFont(*userTitleLabel, sheet->loginCellTitleFont());
    userTitleLabel->setTextColor(sheet->colorGreyDark().value_or(Color::darkGrayColor()));
  }
}

// Needs the cell to be held by a shared pointer already, as in the name cell. The begin, change,
// return and end handlers below depend on it, and with them the step that turns the field off
// again.
void VXLoginUserDataTableViewCell::setUp() {
  userDataTextField->setDelegate(std::static_pointer_cast<platform::ui::TextFieldDelegate>(
      sharedAs<VXLoginUserDataTableViewCell>()));
}

void VXLoginUserDataTableViewCell::setDescriptionText(const std::string& text) {
  userTitleLabel->setText(text);
  // The field is found by its row's name, whatever is typed in it.
  userDataTextField->setAccessibilityLabel(text);
}

void VXLoginUserDataTableViewCell::setPlaceholderText(const std::string& text) {
  userDataTextField->setAttributedPlaceholder(profilePlaceholder(text));
}

void VXLoginUserDataTableViewCell::setValueText(const std::string& text) {
  valueText_ = text;
  userDataTextField->setText(text);
}

void VXLoginUserDataTableViewCell::setKeyboardType(platform::ui::KeyboardType type) {
  userDataTextField->setKeyboardType(type);
}

bool VXLoginUserDataTableViewCell::isSecureTextEntry() const {
  return userDataTextField->isSecureTextEntry();
}

void VXLoginUserDataTableViewCell::setSecureTextEntry(bool secure) {
  userDataTextField->setSecureTextEntry(secure);
}

void VXLoginUserDataTableViewCell::showErrorButton(std::shared_ptr<platform::ui::Button> button) {
  showProfileErrorButton(*userDataTextField, std::move(button));
}

// Selecting an editable row starts editing. The field must be enabled before it is asked to take
// focus, since a disabled one would refuse. Deselecting does not disable it;
// textFieldDidEndEditing does. The title colour follows the selection for rows that cannot be
// edited too.
void VXLoginUserDataTableViewCell::setSelected(bool selected, bool animated) {
  TableViewCell::setSelected(selected, animated);
  if (selected && editable_) {
    userDataTextField->setEnabled(true);
    userDataTextField->becomeFirstResponder();
    // A row with an error mark behaves as if the mark itself had been tapped. The cast gives null
    // when there is no right view or when it is not a button, and then nothing is sent.
    if (auto button =
            std::dynamic_pointer_cast<platform::ui::Button>(userDataTextField->rightView()))
      button->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  }
  auto sheet = profileSheet();
  if (sheet)
    userTitleLabel->setTextColor(selected
                                     ? sheet->tintColor().value_or(Color::blueColor())
                                     : sheet->colorGreyDark().value_or(Color::darkGrayColor()));
}

// Drops what the previous use left behind, so whoever reuses the row must set the texts, keyboard,
// secure entry and action again. The action is removed so that later edits cannot reach the
// previous owner, and editable_ goes back to true, which means a read-only row has to be marked as
// such each time.
void VXLoginUserDataTableViewCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  setDescriptionText("");
  setPlaceholderText("");
  setValueText("");
  setSecureTextEntry(false);
  valueChangedAction = nullptr;
  editable_ = true;
  setKeyboardType(platform::ui::KeyboardType::Default);
  showErrorButton(nullptr);
}

// A second guard beside setSelected: a read-only row also refuses focus that comes by another way
// than selecting it.
bool VXLoginUserDataTableViewCell::textFieldShouldBeginEditing(platform::ui::TextField&) {
  return editable_;
}

void VXLoginUserDataTableViewCell::textFieldDidBeginEditing(platform::ui::TextField& field) {
  setHighlighted(true, false);
  if (valueChangedAction)
    valueChangedAction(field.text(), false, false);
}

// As in the name cell, the new text is computed because the field still holds the old one. The
// return value is always true: wrong input is let in, and judging it is left to the action.
bool VXLoginUserDataTableViewCell::textFieldShouldChangeCharactersInRange(
    platform::ui::TextField& field,
    platform::ui::TextRange range,
    const std::string& replacement) {
  // Cleared before the action runs, so an error button that the action shows for the new text
  // stays.
  showErrorButton(nullptr);
  if (valueChangedAction)
    valueChangedAction(replacedText(field.text(), range, replacement), false, false);
  return true;
}

// The first flag says that the input is finished, the second that the return key finished it.
// Typing reports false, false, the end of editing true, false and return true, true. An action may
// therefore get the same text twice, once for return and once when editing ends, and must cope
// with that.
bool VXLoginUserDataTableViewCell::textFieldShouldReturn(platform::ui::TextField& field) {
  if (valueChangedAction)
    valueChangedAction(field.text(), true, true);
  return true;
}

void VXLoginUserDataTableViewCell::textFieldDidEndEditing(platform::ui::TextField& field) {
  if (valueChangedAction)
    valueChangedAction(field.text(), true, false);
  // Back to the resting state set by the constructor; the next edit has to go through setSelected
  // again.
  userDataTextField->setEnabled(false);
}

// --- gender cell ---------------------------------------------------------------------------

VXLoginUserGenderTableViewCell::VXLoginUserGenderTableViewCell(const std::string& reuseIdentifier)
    : TableViewCell(platform::ui::TableViewCellStyle::Default, reuseIdentifier) {
  setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
  maleButton = std::make_shared<platform::ui::Button>(Rect(0, 0, 160, 44));
  femaleButton = std::make_shared<platform::ui::Button>(Rect(160, 0, 160, 44));
  contentView()->addSubview(maleButton);
  contentView()->addSubview(femaleButton);
  maleButton->addTarget([this](auto&, auto) { onValueChange(true); },
                        platform::ui::kControlEventTouchUpInside);
  femaleButton->addTarget([this](auto&, auto) { onValueChange(false); },
                          platform::ui::kControlEventTouchUpInside);
  auto sheet = profileSheet();
  if (sheet) {
    contentView()->setBackgroundColor(sheet->cardBgColor());
    // The icon uses the light grey and the plain gender colour, while the titles get a darker grey
    // and a shade readable on the card, as text needs more contrast than a picture.
    const Color grey = sheet->colorGreyLight().value_or(Color::lightGrayColor());
    // The titles are choices to read: the grey and the gender colours as readable shades.
    const Color card = sheet->cardBgColor().value_or(Color::whiteColor());
    const Color greyTitle = sheet->fontColorGrey().value_or(Color::darkGrayColor());
    // One row per button, so both get the same treatment in the loop and differ only in icon and
    // selected colour.
    const struct {
      std::shared_ptr<platform::ui::Button> button;
      const char* icon;
      Color selected;
    } looks[] = {
        {maleButton, "ic_male", sheet->loginMaleColor().value_or(Color::blueColor())},
        {femaleButton, "ic_female", sheet->loginFemaleColor().value_or(Color::redColor())}};
    for (const auto& look : looks) {
      setStyleSheetFont(*look.button, sheet->tableCellLabelFont());
      look.button->setImage(imageNamed(look.icon, grey), platform::ui::kControlStateNormal);
      look.button->setTitleColor(greyTitle, platform::ui::kControlStateNormal);
      look.button->setImage(imageNamed(look.icon, look.selected),
                            platform::ui::kControlStateSelected);
      look.button->setTitleColor(VXStyleReadableShade(look.selected, card),
                                 platform::ui::kControlStateSelected);
      // The negative left inset lets the icon reach out to the left, away from the title.
      look.button->setImageEdgeInsets({0, -8, 0, 0});
    }
  }
  // Set outside the sheet branch, so the buttons can be read even without a style sheet.
  maleButton->setTitle(VXLoginTools::localized("Male", "Male"), platform::ui::kControlStateNormal);
  femaleButton->setTitle(VXLoginTools::localized("Female", "Female"),
                         platform::ui::kControlStateNormal);
}

// Selects exactly one of the two buttons and does not call valueChangedAction. The constructor
// selects neither, so a row shows no choice until this is called or a button is tapped.
void VXLoginUserGenderTableViewCell::setIsUserMale(bool male) {
  isUserMale_ = male;
  maleButton->setSelected(male);
  femaleButton->setSelected(!male);
}

// The owner is told first and the buttons are set afterwards, so they end up showing the tapped
// choice even if the action calls setIsUserMale in between. Tapping the button that is already
// selected reports it again.
void VXLoginUserGenderTableViewCell::onValueChange(bool maleTapped) {
  if (valueChangedAction)
    valueChangedAction(maleTapped);
  maleButton->setSelected(maleTapped);
  femaleButton->setSelected(!maleTapped);
}

// --- activity level ------------------------------------------------------------------------

namespace {
struct ActivityLevelLook {
  const char* picture;
  const char* headline;
  const char* explanation;
};
// Indexed by level - 1, so the order runs from the least active to the most active and must stay
// that way. The number of entries has to match the slider range of 1 to 5 and the check in
// setActivityLevel. The English texts serve as lookup keys as well, so rewording one here also
// changes the key of its translation.
const ActivityLevelLook kActivityLevelLooks[] = {
    {"Login_activity_level_lying", "Relatively inactive",
     "Whether during leisure time or work hours, you spend most of your time sitting or lying "
     "down. Often includes: the elderly or those with physical disabilities."},
    {"Login_activity_level_sitting", "Occasionally active",
     "You are slightly active during your leisure time and at work; however, still spending most "
     "of the day sitting. Often includes: employees in an office environment, students, and so "
     "on."},
    {"Login_activity_level_standing", "Moderately active",
     "You are moderately active and regularly opt for moving or standing activities. Also "
     "includes folks who exercise regularly despite having a desk job. Often includes: assembly "
     "line workers, craftsmen and so on."},
    {"Login_activity_level_walking", "Quite active",
     "You are constantly on the go in your spare time and/or find yourself on your feet the "
     "entire day at work. Often includes: service industry employees, sales representatives and "
     "nursing employees."},
    {"Login_activity_level_running", "Very active",
     "Both your leisure time and your career are filled with physically demanding activity. "
     "Often includes: construction workers, farmers, professional athletes and so on."},
};
}  // namespace

VXLoginUserActivityLevelTableViewCell::VXLoginUserActivityLevelTableViewCell(
    const std::string& reuseIdentifier)
    : TableViewCell(platform::ui::TableViewCellStyle::Default, reuseIdentifier) {
  setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
  activityImageView = std::make_shared<platform::ui::ImageView>(Rect(12, 12, 50, 50));
  activityImageView->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
  headerLabel = std::make_shared<platform::ui::Label>(Rect(74, 12, 234, 24));
  infoLabel = std::make_shared<platform::ui::Label>(Rect(74, 38, 234, 110));
  infoLabel->setNumberOfLines(0);
  slider = std::make_shared<platform::ui::Slider>(Rect(12, 152, 296, 36));
  // The ends of the range are the first and last level of kActivityLevelLooks.
  slider->setMinimumValue(1);
  slider->setMaximumValue(5);
  for (const auto& v : std::initializer_list<std::shared_ptr<platform::ui::View>>{
           activityImageView, headerLabel, infoLabel, slider})
    contentView()->addSubview(v);
  slider->addTarget([this](auto&, auto) { sliderValueChanged(); },
                    platform::ui::kControlEventValueChanged);
  // Both kinds of release count: a finger often slides off the narrow track before it lifts, and
  // the knob should settle on a whole level then as well.
  slider->addTarget(
      [this](auto&, auto) { sliderTouchEnded(); },
      platform::ui::kControlEventTouchUpInside | platform::ui::kControlEventTouchUpOutside);
  if (auto sheet = profileSheet()) {
    contentView()->setBackgroundColor(sheet->cardBgColor());
    setStyleSheetFont(*headerLabel, sheet->cardHeaderFont());
    setStyleSheetFont(*infoLabel, sheet->cardContentFont());
  }
  // Fills picture and texts from the slider's starting value. It has to come after the range is
  // set and the labels exist. No owner can have set valueChangedAction yet, so this first level is
  // not reported.
  sliderValueChanged();
}

// Nothing is left to connect here: the row has no text field, and the slider is wired in the
// constructor.
void VXLoginUserActivityLevelTableViewCell::setUp() {}

// Rounds to the nearest level, halves upwards: 2.4 gives 2, 2.5 gives 3.
std::int64_t VXLoginUserActivityLevelTableViewCell::levelForSliderValue(double value) {
  return static_cast<std::int64_t>(std::round(value));
}

// Used by the owner and by the slider alike, and reports to valueChangedAction in both cases. With
// update the knob glides to the whole number; during a drag it is left out so the knob stays under
// the finger. A level outside 1 to 5, say 0, is still stored and reported, but picture and texts
// keep their last state.
void VXLoginUserActivityLevelTableViewCell::setActivityLevel(std::int64_t level, bool update) {
  // Stored before the slider moves and the action runs, so a sliderValueChanged for the same level
  // finds nothing new and stops there.
  activityLevel_ = level;
  if (level >= 1 && level <= 5) {
    const auto& look = kActivityLevelLooks[level - 1];
    activityImageView->setImage(Image::imageNamed(look.picture));
    headerLabel->setText(VXLoginTools::localized(look.headline, look.headline));
    infoLabel->setText(VXLoginTools::localized(look.explanation, look.explanation));
  }
  if (update) {
    // The animation block holds the slider itself and not the cell, so it does not depend on the
    // cell still being there.
    auto s = slider;
    const float value = static_cast<float>(level);
    platform::ui::View::animateWithDuration(0.2, [s, value] { s->setValue(value, true); });
  }
  if (valueChangedAction)
    valueChangedAction(level);
}

// A drag sends many values, but only a new level goes further: from 2.1 to 2.4 nothing happens, at
// 2.5 level 3 is set. An empty activityLevel_ counts as 0, which is no level on the slider, so the
// first value gets through.
void VXLoginUserActivityLevelTableViewCell::sliderValueChanged() {
  const auto level = levelForSliderValue(slider->value());
  if (level != activityLevel_.value_or(0))
    setActivityLevel(level, false);
}

// Snaps the knob: let go at 3.6, it moves to 4. Level 4 was already reported during the drag and
// is reported once more here.
void VXLoginUserActivityLevelTableViewCell::sliderTouchEnded() {
  setActivityLevel(levelForSliderValue(slider->value()), true);
}

VXLoginUserCalorieInfoTableViewCell::VXLoginUserCalorieInfoTableViewCell(
    const std::string& reuseIdentifier)
    : TableViewCell(platform::ui::TableViewCellStyle::Default, reuseIdentifier) {
  setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
  iconImageView = std::make_shared<platform::ui::ImageView>(Rect(12, 23, 33, 33));
  infoLabel = std::make_shared<platform::ui::Label>(Rect(57, 8, 251, 64));
  infoLabel->setNumberOfLines(0);
  contentView()->addSubview(iconImageView);
  contentView()->addSubview(infoLabel);
  // An inset far wider than the row pushes the separator out of sight.
  setSeparatorInset({0, 10000, 0, 0});
  if (auto sheet = profileSheet()) {
    contentView()->setBackgroundColor(sheet->cardBgColor());
    setStyleSheetFont(*infoLabel, sheet->fontH2());
    iconImageView->setImage(
        imageNamed("ic_values_calories", sheet->colorBlue().value_or(Color::blueColor())));
  }
  infoLabel->setText(VXLoginTools::localized(
      "Help us help you! With a bit more info, we can calculate calories burned more accurately.",
      "Help us help you! With a bit more info, we can calculate calories burned more accurately."));
}

// --- filled image view ---------------------------------------------------------------------

std::shared_ptr<VXLoginFilledImageView> VXLoginFilledImageView::withImage(
    std::shared_ptr<const Image> image,
    std::optional<Color> fillColor) {
  // Without an image there is no size to build the view from, so the result is null and callers
  // must check it.
  if (!image)
    return nullptr;
  auto view = std::make_shared<VXLoginFilledImageView>();
  view->setFrame(Rect(0, 0, image->size().width, image->size().height));
  // The tinting in drawRect works on what is already drawn; an opaque background would be coloured
  // too and turn the shape into a full rectangle.
  view->setBackgroundColor(Color::clearColor());
  view->image_ = std::move(image);
  view->fillColor_ = fillColor;
  return view;
}

// A name that yields no image gives null, as in withImage.
std::shared_ptr<VXLoginFilledImageView> VXLoginFilledImageView::withImageName(
    const std::string& name,
    std::optional<Color> fillColor) {
  return withImage(Image::imageNamed(name), fillColor);
}

// The frame keeps the size it had, so an image of another size is drawn into the old bounds unless
// the caller sets a new frame.
void VXLoginFilledImageView::setImage(std::shared_ptr<const Image> image) {
  image_ = std::move(image);
  setNeedsDisplay();
}

void VXLoginFilledImageView::drawRect(const Rect& rect) {
  auto context = platform::graphics::currentContext();
  if (!context)
    return;
  // Saved and restored so that the fill colour and above all the blend mode do not carry over into
  // later drawing in the same context.
  context->saveGState();
  if (image_ && fillColor_) {
    context->setFillColor(*fillColor_);
    context->drawImage(rect, *image_);
    // From here on a fill lands only where the image has left something, weighted by its opacity:
    // a half transparent pixel gets the fill colour at half strength, an empty one stays empty.
    // The image must therefore be drawn before this line and the fill come after it.
    context->setBlendMode(platform::graphics::BlendMode::SourceIn);
    context->fillRect(bounds());
  }
  context->restoreGState();
}

// Draws the view into a bitmap at the screen's scale, not opaque, so the parts around the shape
// stay transparent. The image has to be fetched before the context is ended, and each begin needs
// its end, or later drawing would go to the wrong context.
std::shared_ptr<Image> VXLoginFilledImageView::imageOfView() {
  platform::graphics::beginImageContextWithOptions(bounds().size, false,
                                                   platform::graphics::mainScreenScale());
  platform::ui::renderLayer(*platform::graphics::currentContext(), *layer(), false);
  auto image = platform::graphics::imageFromCurrentImageContext();
  platform::graphics::endImageContext();
  return image;
}

// --- layout --------------------------------------------------------------------------------
// Frames follow the content width; a frame that is already right is left alone.

namespace {
void placeProfileView(platform::ui::View& v, const Rect& r) {
  if (v.frame() != r)
    v.setFrame(r);
}
}  // namespace

// The fields start behind the 64 wide picture and a gap of 12. With padding 12 and a width of 320,
// x is 88 and each field gets 320 - 88 - 12 = 220. The base class goes first, as the content
// view's size is read right after it; a very narrow row gives width 0 instead of a negative one.
void VXLoginUserNameTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const double w = contentView()->bounds().width();
  const double pad = profilePadding();
  const double x = pad + 64 + 12;
  placeProfileView(*firstNameTextField, Rect(x, 6, std::max(0.0, w - x - pad), 38));
  placeProfileView(*lastNameTextField, Rect(x, 46, std::max(0.0, w - x - pad), 38));
}

void VXLoginUserDataTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const double w = contentView()->bounds().width();
  const double h = contentView()->bounds().height();
  const double left = std::max(profilePadding(), 22.0);
  // The title gets at most 130 and never reaches past the middle of the row: at a width of 320 and
  // left 22 it is min(130, 138) = 130, at 280 it is min(130, 118) = 118. The field takes the rest
  // after a gap of 8.
  const double titleWidth = std::min(130.0, w / 2 - left);
  placeProfileView(*userTitleLabel, Rect(left, 0, titleWidth, h));
  const double x = left + titleWidth + 8;
  placeProfileView(*userDataTextField, Rect(x, 0, std::max(0.0, w - x - profilePadding()), h));
}

void VXLoginUserGenderTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const double w = contentView()->bounds().width();
  const double h = contentView()->bounds().height();
  placeProfileView(*maleButton, Rect(0, 0, w / 2, h));
  placeProfileView(*femaleButton, Rect(w / 2, 0, w / 2, h));
}

// Only the widths follow the row; the vertical places are fixed. The explanation ends at 38 + 110
// = 148, just above the slider at 152, which ends at 188. Longer texts need a taller label, a
// lower slider and a higher row together.
void VXLoginUserActivityLevelTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const double w = contentView()->bounds().width();
  const double pad = profilePadding();
  const double x = pad + 50 + 12;
  placeProfileView(*headerLabel, Rect(x, 12, std::max(0.0, w - x - pad), 24));
  placeProfileView(*infoLabel, Rect(x, 38, std::max(0.0, w - x - pad), 110));
  placeProfileView(*slider, Rect(pad, 152, std::max(0.0, w - 2 * pad), 36));
}

void VXLoginUserCalorieInfoTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const double w = contentView()->bounds().width();
  // Room for the 33 wide icon and a gap of 12: with padding 12 the text starts at 57 and is 320 -
  // 57 - 12 = 251 wide in a row of 320, as in the constructor.
  const double x = profilePadding() + 33 + 12;
  placeProfileView(*infoLabel, Rect(x, 8, std::max(0.0, w - x - profilePadding()), 64));
}
