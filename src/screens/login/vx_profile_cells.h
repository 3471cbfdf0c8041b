/*
 * Declares the table cells of a profile form, and a view that draws an image in a single colour.
 * The form creates the cells through factories it registers with its table. Cells that take input
 * keep the current value in a private member and report changes through a public std::function, so
 * they need no knowledge of the user object behind them. The two text cells act as delegates of
 * text fields, which is how typing reaches them before it goes on to valueChangedAction.
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/image.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/text_field.h"
#include "platform/ui/controls/value_controls.h"
#include "platform/ui/lists/table_view_cell.h"

// The photo with first and last name; every edit goes to the callback.
class VXLoginUserNameTableViewCell : public platform::ui::TableViewCell,
                                     public platform::ui::TextFieldDelegate {
 public:
  using ValueChanged = std::function<void(const std::string& first,
                                          const std::string& last,
                                          bool returnOnFirst,
                                          bool returnOnLast)>;
  explicit VXLoginUserNameTableViewCell(const std::string& reuseIdentifier);
  std::string className() const override { return "VXLoginUserNameTableViewCell"; }
  // The form's cell factory calls this right after construction, before the table gets the cell. A
  // new place that creates this cell has to do the same.
  void setUp();

  void setFirstName(const std::string& name);
  void setLastName(const std::string& name);
  // Returns a reference into the cell, so a caller that keeps the name beyond the next change has
  // to copy it.
  const std::string& firstName() const { return firstName_; }
  const std::string& lastName() const { return lastName_; }
  // nullptr keeps the picture shown.
  void setUserImage(std::shared_ptr<const platform::graphics::Image> image);
  void setAsFirstResponder();
  void showErrorButtonForFirstName(std::shared_ptr<platform::ui::Button> button);
  void showErrorButtonForLastName(std::shared_ptr<platform::ui::Button> button);
  void onUserImageTapped();
  void prepareForReuse() override;
  void layoutSubviews() override;

  // Calling an empty std::function throws, so the code that fires this has to test it first or
  // rely on the form having set it.
  std::function<void()> imageButtonTouchAction;
  // Carries both names on every call, so the receiver can store the pair without asking which
  // field was edited.
  ValueChanged valueChangedAction;
  std::shared_ptr<platform::ui::ImageView> userImageView;
  std::shared_ptr<platform::ui::TextField> firstNameTextField, lastNameTextField;

  void textFieldDidBeginEditing(platform::ui::TextField& field) override;
  // The field asks this before its own text changes. The text after the edit therefore has to be
  // worked out from the old text, the range and the replacement, not read from the field.
  bool textFieldShouldChangeCharactersInRange(platform::ui::TextField& field,
                                              platform::ui::TextRange range,
                                              const std::string& replacement) override;
  bool textFieldShouldReturn(platform::ui::TextField& field) override;

 private:
  std::string firstName_, lastName_;
  std::shared_ptr<const platform::graphics::Image> userImage_;
};

// One labelled value: e-mail, passwords, birthday, height or weight.
class VXLoginUserDataTableViewCell : public platform::ui::TableViewCell,
                                     public platform::ui::TextFieldDelegate {
 public:
  using ValueChanged = std::function<void(const std::string& text, bool finished, bool returned)>;
  explicit VXLoginUserDataTableViewCell(const std::string& reuseIdentifier);
  std::string className() const override { return "VXLoginUserDataTableViewCell"; }
  // Called by the form's factory directly after construction, as for the name cell.
  void setUp();

  void setDescriptionText(const std::string& text);
  void setPlaceholderText(const std::string& text);
  void setValueText(const std::string& text);
  const std::string& valueText() const { return valueText_; }
  void setKeyboardType(platform::ui::KeyboardType type);
  bool isEditable() const { return editable_; }
  // Only stores the flag. It neither touches the text field nor ends an edit that has already
  // begun.
  void setEditable(bool editable) { editable_ = editable; }
  bool isSecureTextEntry() const;
  void setSecureTextEntry(bool secure);
  void showErrorButton(std::shared_ptr<platform::ui::Button> button);
  void setSelected(bool selected, bool animated) override;
  void prepareForReuse() override;
  void layoutSubviews() override;

  // The form's dataCellChanged takes the same three values with the item number in front, since
  // one cell class serves many kinds of row and cannot tell which one it shows.
  ValueChanged valueChangedAction;
  std::shared_ptr<platform::ui::Label> userTitleLabel;
  std::shared_ptr<platform::ui::TextField> userDataTextField;

  // The field asks this before it takes the keyboard; returning false keeps the keyboard away.
  bool textFieldShouldBeginEditing(platform::ui::TextField& field) override;
  void textFieldDidBeginEditing(platform::ui::TextField& field) override;
  bool textFieldShouldChangeCharactersInRange(platform::ui::TextField& field,
                                              platform::ui::TextRange range,
                                              const std::string& replacement) override;
  bool textFieldShouldReturn(platform::ui::TextField& field) override;
  void textFieldDidEndEditing(platform::ui::TextField& field) override;

 private:
  std::string valueText_;
  // A new cell accepts input until it is told otherwise.
  bool editable_ = true;
};

// Male or female.
class VXLoginUserGenderTableViewCell : public platform::ui::TableViewCell {
 public:
  explicit VXLoginUserGenderTableViewCell(const std::string& reuseIdentifier);
  std::string className() const override { return "VXLoginUserGenderTableViewCell"; }
  bool isUserMale() const { return isUserMale_; }
  void setIsUserMale(bool male);
  void onValueChange(bool maleTapped);
  void layoutSubviews() override;

  // This class declares no prepareForReuse of its own, so a recycled cell still holds the earlier
  // callback and gender. Whoever fills the cell has to set both again.
  std::function<void(bool male)> valueChangedAction;
  std::shared_ptr<platform::ui::Button> maleButton, femaleButton;

 private:
  // Starts as true, so isUserMale() answers true even before anyone has set a value.
  bool isUserMale_ = true;
};

// Five activity levels on a slider, each with a picture, a headline and an explanation.
class VXLoginUserActivityLevelTableViewCell : public platform::ui::TableViewCell {
 public:
  explicit VXLoginUserActivityLevelTableViewCell(const std::string& reuseIdentifier);
  std::string className() const override { return "VXLoginUserActivityLevelTableViewCell"; }
  void setUp();
  // Empty until a level has been set, which keeps "not chosen yet" apart from every real number,
  // zero included.
  std::optional<std::int64_t> activityLevel() const { return activityLevel_; }
  // Passes true for sliderUpdate. A caller whose change began at the slider can use the overload
  // to pass false.
  void setActivityLevel(std::int64_t level) { setActivityLevel(level, true); }
  void setActivityLevel(std::int64_t level, bool sliderUpdate);
  void sliderValueChanged();
  void sliderTouchEnded();
  // The level a slider value stands for: the nearest whole number, halves away from zero.
  static std::int64_t levelForSliderValue(double value);
  void layoutSubviews() override;

  std::function<void(std::int64_t level)> valueChangedAction;
  std::shared_ptr<platform::ui::ImageView> activityImageView;
  std::shared_ptr<platform::ui::Label> headerLabel, infoLabel;
  std::shared_ptr<platform::ui::Slider> slider;

 private:
  std::optional<std::int64_t> activityLevel_;
};

// Why the form asks for more data.
class VXLoginUserCalorieInfoTableViewCell : public platform::ui::TableViewCell {
 public:
  explicit VXLoginUserCalorieInfoTableViewCell(const std::string& reuseIdentifier);
  std::string className() const override { return "VXLoginUserCalorieInfoTableViewCell"; }
  void layoutSubviews() override;
  std::shared_ptr<platform::ui::ImageView> iconImageView;
  std::shared_ptr<platform::ui::Label> infoLabel;
};

// An image drawn as a silhouette in one colour.
class VXLoginFilledImageView : public platform::ui::View {
 public:
  // nullptr without an image.
  static std::shared_ptr<VXLoginFilledImageView> withImage(
      std::shared_ptr<const platform::graphics::Image> image,
      std::optional<platform::graphics::Color> fillColor);
  static std::shared_ptr<VXLoginFilledImageView> withImageName(
      const std::string& name,
      std::optional<platform::graphics::Color> fillColor);
  std::string className() const override { return "VXLoginFilledImageView"; }
  void setImage(std::shared_ptr<const platform::graphics::Image> image);
  // Stores the colour without asking for a redraw, so a view that is already drawn can show it at
  // its next draw at the earliest.
  void setFillColor(std::optional<platform::graphics::Color> color) { fillColor_ = color; }
  const std::shared_ptr<const platform::graphics::Image>& image() const { return image_; }
  std::shared_ptr<platform::graphics::Image> imageOfView();
  void drawRect(const platform::graphics::Rect& rect) override;

 private:
  // Shared and const: others may hold the same image, and this view cannot alter it.
  std::shared_ptr<const platform::graphics::Image> image_;
  // Having no colour is a permitted state, so drawing code has to check before it reads the value.
  std::optional<platform::graphics::Color> fillColor_;
};
