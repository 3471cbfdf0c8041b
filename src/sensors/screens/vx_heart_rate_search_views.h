#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/image.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/view.h"

class VXBlurredBackgroundImageView;

// The content views of the heart-rate search screen's card and the two parts of its receiver
// question. Each nib-based view fills itself from the nib of its class name; create them with
// make() (they must be shared before their nib loads).

// Instructions before a search.
class VXHeartRateSearchStartView : public platform::ui::View {
 public:
  static std::shared_ptr<VXHeartRateSearchStartView> make(const platform::graphics::Rect& frame);
  std::string className() const override { return "VXHeartRateSearchStartView"; }
  // Shows the picture at its own size.
  void setImage(const std::shared_ptr<const platform::graphics::Image>& image);

  std::shared_ptr<platform::ui::View> contentView;
  std::weak_ptr<platform::ui::Label> startViewHeadlineLabel;
  std::weak_ptr<platform::ui::Label> startViewDescriptionLabel;
  std::weak_ptr<platform::ui::ImageView> startViewIconImageView;
  std::weak_ptr<platform::ui::LayoutConstraint> imageWidthConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> imageHeightConstraint;

  static platform::ui::NibContents buildNib(const std::shared_ptr<platform::Object>& owner);

 private:
  void initializeUI();
  void styleUI();
};

// The searching animation (a heart with four rings lighting up one after the other) and the
// short success animation (the heart turns into a check mark).
class VXHeartRateSearchView : public platform::ui::View {
 public:
  static std::shared_ptr<VXHeartRateSearchView> make(const platform::graphics::Rect& frame);
  ~VXHeartRateSearchView() override;
  std::string className() const override { return "VXHeartRateSearchView"; }

  void startAnimation();
  void stopAnimation();
  void setSearchLabelText(const std::string& text);
  void setConnectedSearchLabelText(const std::string& text);
  // Hiding or showing also puts the heart, check mark and text back.
  void setHidden(bool hidden);
  // Ignored while one runs (its completion is then dropped).
  void doSuccessfullConnectedAnimation(std::function<void()> completion);

  bool successfullAnimationInProgress = false;
  bool stopAnimationFlag = false;
  std::shared_ptr<platform::ui::View> contentView;
  std::weak_ptr<platform::ui::ImageView> iconImageView;
  std::weak_ptr<platform::ui::Label> searchLabel;
  std::weak_ptr<platform::ui::ImageView> circleOne, circleTwo, circleThree, circleFour;
  std::string connectedSearchLabelText;
  std::string searchLabelText;
  std::weak_ptr<platform::ui::ImageView> checkMarkImageView;
  std::weak_ptr<platform::ui::LayoutConstraint> iconImageViewWidthConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> iconImageViewHeightConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> checkMarkWidthConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> checkMarkHeightConstraint;

  static platform::ui::NibContents buildNib(const std::shared_ptr<platform::Object>& owner);

 private:
  void initializeUI();
  void styleUI();
  void resetCircles();
  void animateCircles();
  void animateRing(const std::weak_ptr<platform::ui::ImageView>& ring, double duration);
  void animateEnd();
  void cancelPendingSteps();
  void resetSearchView();
};

// The connected device: picture, name, description and the live heart rate.
class VXHeartRateSearchSuccessfulView : public platform::ui::View {
 public:
  static std::shared_ptr<VXHeartRateSearchSuccessfulView> make(
      const platform::graphics::Rect& frame);
  std::string className() const override { return "VXHeartRateSearchSuccessfulView"; }

  // The heart pulses until a value arrives.
  void startSearchingForHeartrateAnimation();
  void stopSearchingForHeartrateAnimation();
  // Whole beats per minute; 0 or less shows "Waiting for data" while the heart pulses.
  void updateHeatrateLabelWithHeatrate(double heartRate);

  bool searchingForHeartrateAnimationRunning = false;
  std::shared_ptr<platform::ui::View> contentView;
  std::weak_ptr<platform::ui::Label> heartrateLabel;
  std::weak_ptr<platform::ui::ImageView> heartRateIconImageView;
  std::weak_ptr<platform::ui::Label> headlineLabel;
  std::weak_ptr<platform::ui::Label> descriptionLabel;
  std::weak_ptr<platform::ui::ImageView> deviceImageView;

  static platform::ui::NibContents buildNib(const std::shared_ptr<platform::Object>& owner);

 private:
  void initializeUI();
  void styleUI();
};

// Help after a failed search.
class VXHeartRateSearchErrorView : public platform::ui::View {
 public:
  static std::shared_ptr<VXHeartRateSearchErrorView> make(const platform::graphics::Rect& frame);
  std::string className() const override { return "VXHeartRateSearchErrorView"; }

  std::shared_ptr<platform::ui::View> contentView;
  std::weak_ptr<platform::ui::Label> topHelpLabel;
  std::weak_ptr<platform::ui::Label> bluetoothHelpLabel;
  std::weak_ptr<platform::ui::Label> dongleHelpLabel;
  std::weak_ptr<platform::ui::Label> headlineLabel;

  static platform::ui::NibContents buildNib(const std::shared_ptr<platform::Object>& owner);

 private:
  void initializeUI();
  void styleUI();
};

// The receiver question's header: a blurred background with the receiver's picture on top.
class VXDongleAlertHeaderView : public platform::ui::View {
 public:
  static std::shared_ptr<VXDongleAlertHeaderView> make(const platform::graphics::Rect& frame);
  std::string className() const override { return "VXDongleAlertHeaderView"; }
  void layoutSubviews() override;
  void setImage(std::shared_ptr<const platform::graphics::Image> image);
  // Resized to the view's width.
  void setBackgroundImage(const std::shared_ptr<const platform::graphics::Image>& image);

  std::shared_ptr<const platform::graphics::Image> backgroundImage;
  std::shared_ptr<const platform::graphics::Image> image;
  std::shared_ptr<VXBlurredBackgroundImageView> backgroundImageView;
  std::shared_ptr<platform::ui::ImageView> imageView;

 private:
  explicit VXDongleAlertHeaderView(const platform::graphics::Rect& frame);
};

// One answer of the receiver question: a title and a description.
class VXDongleAlertButtonView : public platform::ui::View {
 public:
  static std::shared_ptr<VXDongleAlertButtonView> make(const platform::graphics::Rect& frame);
  std::string className() const override { return "VXDongleAlertButtonView"; }
  void setFrame(const platform::graphics::Rect& frame);

  std::shared_ptr<platform::ui::View> contentView;
  std::weak_ptr<platform::ui::Label> titleLabel;
  std::weak_ptr<platform::ui::Label> descriptionLabel;

  static platform::ui::NibContents buildNib(const std::shared_ptr<platform::Object>& owner);

 private:
  void initializeUI();
};

// The unit text and the localized texts of the search views.
std::string vxHeartRateSearchLocalized(const std::string& key, const std::string& comment);
