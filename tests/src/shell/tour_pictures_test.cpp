#include <gtest/gtest.h>

#include "src/shell/vx_tour_helper.h"
#include "src/shell/vx_tour_page_view_controller.h"
#include "tests/src/shell/shell_pages_fixture.h"

namespace kv::test {
namespace {

class TourPicturesTest : public ShellPagesTest {};

// Answers false to both of the container's questions; a plain view controller would not answer
// them at all.
class LoginPlaceStandIn : public platform::ui::ViewController,
                          public VXParallaxPageViewControllerProtocol {
 public:
  std::optional<bool> shouldShowPageControl() const override { return false; }
  std::optional<bool> shouldBeScrollable() const override { return false; }
};

// Each page of both tours in the container over its landscape, in English and German.
TEST_F(TourPicturesTest, EveryTourPageInBothLanguages) {
  for (const char* language : {"en", "de"}) {
    // Set before the pages are built, since they take their texts while being created.
    useLanguage(language);
    auto pages = *VXTourHelper::tourPagesForTourType(VXTourTypeIntroduction, nullptr, {});
    auto target = std::make_shared<platform::Object>();
    auto whatsNew = *VXTourHelper::tourPagesForTourType(VXTourTypeWhatsNew, target, [] {});
    struct Tour {
      std::vector<std::shared_ptr<platform::ui::ViewController>> pages;
      double leading;
      std::string name;
    };
    const Tour tours[] = {{pages, 0, "tour_intro"}, {whatsNew, 250, "tour_whats_new"}};
    for (const auto& tour : tours) {
      // The login start screen comes last in the app; an empty page holds its place.
      auto all = tour.pages;
      all.push_back(std::make_shared<LoginPlaceStandIn>());
      auto container = std::make_shared<VXParallaxScrollViewController>(
          all, VXTourHelper::backgroundImages(), VXTourHelper::backgroundImageOffsets(), 120,
          platform::graphics::EdgeInsets{10, 10, 10, 10});
      container->setStatusBarHidden(true);
      container->setPageControlAlpha(0.6f);
      // The trailing value is -27.5 for the introduction and -27.5 - 95 = -122.5 for What's New.
      container->setBackgroundContentXOffsetLeading(tour.leading,
                                                    (375 - 320) * -0.5 - (tour.leading ? 95 : 0));
      showOnScreen(container);
      for (size_t i = 0; i < tour.pages.size(); ++i) {
        container->scrollToPageIndex(i, false);
        settle(1);
        // Gives tour_intro_1_en.png, but tour_whats_new_de.png without a number, as that tour has
        // one page.
        std::string name = tour.name + (tour.pages.size() > 1 ? "_" + std::to_string(i + 1) : "") +
                           "_" + language + ".png";
        EXPECT_TRUE(matchesReference(picture(), "shell", name, 6)) << name;
      }
      window->setRootViewController(nullptr);
    }
  }
}

}  // namespace
}  // namespace kv::test
