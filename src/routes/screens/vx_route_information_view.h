#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/view.h"

// What an empty or unavailable route list shows instead of rows.
enum VXRouteInformationViewType : unsigned {
  VXRouteInformationViewTypeFlagged = 0,
  VXRouteInformationViewTypeCompleted = 1,
  VXRouteInformationViewTypeCreated = 2,
  VXRouteInformationViewTypeRouteChooser = 3,
  VXRouteInformationViewTypeSearchNoResults = 4,
  VXRouteInformationViewTypeNoInternet = 5,
  VXRouteInformationViewTypeNotLoggedIn = 6,
};

// The full-width message of an empty route list: a picture, a head text, an optional
// description and an optional big button. The user of the view decides what the button does;
// only the create-a-route kind brings its own action (the web portal's landing page).
class VXRouteInformationView : public platform::ui::View {
 public:
  static constexpr const char* kNibName = "VXRouteInformationView";
  // The create-a-route button.
  static constexpr int kCreateRouteButtonTag = 1;
  using ButtonActionHandler = std::function<void(platform::ui::Button&)>;

  // Loaded from its nib, styled, showing the kind.
  static std::shared_ptr<VXRouteInformationView> routeInformationViewWithType(unsigned type);
  // The main screen is 480 points high.
  static bool isRetina3dot5InchIPhoneSize();
  static void registerNib();

  VXRouteInformationView();
  std::string className() const override { return "VXRouteInformationView"; }

  std::weak_ptr<platform::ui::ImageView> routeInfoImageView;
  std::weak_ptr<platform::ui::Label> routeInfoDescriptionLabel;
  std::weak_ptr<platform::ui::Label> routeInfoHeadLabel;
  std::weak_ptr<platform::ui::Button> routeInfoButton;
  std::weak_ptr<platform::ui::LayoutConstraint> verticalConstraintBetweenLabelAndButton;
  std::weak_ptr<platform::ui::LayoutConstraint> verticalButtonBottomConstraint;

  unsigned type() const { return type_; }
  void setType(unsigned type);
  void updateUI();
  const ButtonActionHandler& routeInformationButtonActionHandler() const { return handler_; }
  void setRouteInformationButtonActionHandler(ButtonActionHandler handler) {
    handler_ = std::move(handler);
  }
  void onRouteInfoButtonTapped(platform::ui::Button& button);
  void awakeFromNib();
  void layoutSubviews() override;

 private:
  ButtonActionHandler handler_;
  unsigned type_ = VXRouteInformationViewTypeFlagged;
  // The nib's views, kept by their superview; these keep the constraints alive.
  std::shared_ptr<platform::ui::LayoutConstraint> betweenConstraint_, bottomConstraint_;
};

// The route card of the search results map: name, sport type, distance, elevation gain and
// community rating. It styles its parts; its user fills them.
class VXStarRatingView;
class VXRouteSmallInfoView : public platform::ui::View {
 public:
  static constexpr const char* kNibName = "VXRouteSmallInfoView";
  static std::shared_ptr<VXRouteSmallInfoView> loadFromNib();
  static void registerNib();

  VXRouteSmallInfoView();
  std::string className() const override { return "VXRouteSmallInfoView"; }

  std::weak_ptr<platform::ui::Label> nameLabel;
  std::weak_ptr<platform::ui::Label> elevationLabel;
  std::weak_ptr<platform::ui::Label> separatorBetweenElevationAndDistance;
  std::weak_ptr<platform::ui::Label> distanceLabel;
  std::weak_ptr<platform::ui::ImageView> sportTypeImageView;
  std::weak_ptr<platform::ui::ImageView> elevationImageView;
  std::weak_ptr<VXStarRatingView> ratingView;

  void awakeFromNib();
};
