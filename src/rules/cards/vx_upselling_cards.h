/*
 * Declares two card controllers that share a pattern but no common card class: a host creates one
 * with newInstance, gives it an action and shows it. The public pointers to views and constraints
 * are filled by loadView and are null before it, and they remain null if the nib cannot be loaded.
 * The heart-rate card also takes pictures and texts, which replace its built-in ones.
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/nib_registry.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

// A declaration is enough, since this header only holds a shared_ptr to it.
class VXBlurredBackgroundImageView;

// A card advertising the Tarvo tracker; its host gives the button's action.
class VXSettingsTarvoUpsellingViewController : public VXKestravonBaseViewController {
 public:
  static constexpr const char* kNibName = "VXSettingsTarvoUpsellingViewController";
  static std::shared_ptr<VXSettingsTarvoUpsellingViewController> newInstance();
  // May be set or replaced at any time, as the action is looked up at the moment of the tap.
  void setButtonAction(std::function<void()> action) { buttonAction_ = std::move(action); }
  void onActionButtonTapped();

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  std::shared_ptr<platform::ui::Label> headlineLabel;
  std::shared_ptr<platform::ui::Label> detailLabel;
  std::shared_ptr<platform::ui::Button> actionButton;
  std::shared_ptr<platform::ui::ImageView> backgroundImageView;
  // Kept as outlets because styleUI changes their constants after the nib is built.
  std::shared_ptr<platform::ui::LayoutConstraint> tarvoImageViewHeightConstraint;
  std::shared_ptr<platform::ui::LayoutConstraint> actionButtonBottomConstraint;

 private:
  static platform::ui::NibContents buildNib(const std::shared_ptr<platform::Object>& owner);
  void styleUI();
  void localizeUI();
  std::function<void()> buttonAction_;
};

// A card advertising heart-rate gear, with optional content from its host.
class VXHeartRateUpsellingViewController : public VXKestravonBaseViewController {
 public:
  static constexpr const char* kNibName = "VXHeartRateUpsellingViewController";
  static std::shared_ptr<VXHeartRateUpsellingViewController> newInstance();
  void setButtonAction(std::function<void()> action) { buttonAction_ = std::move(action); }
  void onActionButtonTapped();

  // Set these before the view loads: the main picture and the texts are read once, in viewDidLoad.
  // A null picture or an unset text selects the default.
  std::shared_ptr<platform::graphics::Image> backgroundImage;
  std::shared_ptr<platform::graphics::Image> mainImage;
  std::optional<std::string> headlineText;
  std::optional<std::string> detailText;
  std::optional<std::string> buttonText;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  std::shared_ptr<VXBlurredBackgroundImageView> blurredBackgroundImageView;
  std::shared_ptr<platform::ui::ImageView> mainImageView;
  std::shared_ptr<platform::ui::Label> headlineLabel;
  std::shared_ptr<platform::ui::Label> detailLabel;
  std::shared_ptr<platform::ui::Button> actionButton;
  std::shared_ptr<platform::ui::LayoutConstraint> imageHeightConstraint;
  std::shared_ptr<platform::ui::LayoutConstraint> imageWidthConstraint;

 private:
  static platform::ui::NibContents buildNib(const std::shared_ptr<platform::Object>& owner);
  void setupBackground();
  void styleUI();
  void localizeUI();
  std::function<void()> buttonAction_;
  // Starts at -1, which no view width equals, so the first call to setupBackground gets past its
  // width check even at width 0.
  double backgroundWidth_ = -1;  // the width the background picture was made for
};
