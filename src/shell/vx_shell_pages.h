#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace platform::graphics {
class Image;
}
namespace platform::ui {
class ViewController;
}

// The pages the root controller and the application delegate put before the login: the
// start-up placeholder, the onboarding tour and the try-out advantage pages.

// The window's first root screen: the launch image with a spinning indicator.
std::shared_ptr<platform::ui::ViewController> VXMakeStartupViewController();

struct VXTourPages {
  std::vector<std::shared_ptr<platform::ui::ViewController>> pages;
  std::vector<std::shared_ptr<platform::graphics::Image>> backgroundImages;
  std::vector<double> backgroundImageOffsets;  // points, one per background image
};

// The pages of a tour type (0 introduction, 1 what's new) with their background layers;
// finished is called when the what's-new page's button is tapped.
VXTourPages VXMakeTourPages(int tourType, std::function<void()> finished);

// The three advantage pages of the try-out pager.
std::vector<std::shared_ptr<platform::ui::ViewController>> VXMakeTryoutContentViewControllers();
