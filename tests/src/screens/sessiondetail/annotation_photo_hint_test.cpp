// The take-photo hint of the pictures tab alone: which openings of the tab show it, and only
// while the session has no photo.
#include "src/screens/sessiondetail/vx_annotation_photo_hint.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "src/database/objects/vx_database_geo_image.h"
#include "src/screens/sessiondetail/vx_annotation_editor.h"
#include "tests/src/screens/sessiondetail/after_session_fixture.h"

namespace kv::test {
namespace {

class AnnotationPhotoHintTest : public AfterSessionTest {
 protected:
  void SetUp() override {
    AfterSessionTest::SetUp();
    auto page = std::make_shared<platform::ui::ViewController>();
    window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 375, 667));
    window->setRootViewController(page);
    window->makeKeyAndVisible();
    platform::ui::Application::shared().setDelegateWindow(window);
    settle();
    strip = std::make_shared<platform::ui::View>(platform::graphics::Rect(0, 0, 375, 180));
    page->view()->addSubview(strip);
    hint = std::make_shared<VXAnnotationPhotoHint>(editor);
    hint->strip = strip;
  }
  void TearDown() override {
    hint.reset();
    editor->hidePhotoHint();
    AfterSessionTest::TearDown();
  }
  // Opens the tab `count` times; the openings (from 1) that showed the hint, each put away
  // before the next.
  std::set<int> openings(int count) {
    std::set<int> shown;
    for (int opening = 1; opening <= count; ++opening) {
      VXRuleEngine::defaultEngine()->reportEvent(kSessionDetailOpenedAdditionalInfosEvent);
      settle();
      if (editor->photoHint())
        shown.insert(opening);
      hint->hide();
      settle();
    }
    return shown;
  }

  std::shared_ptr<VXAnnotationEditor> editor =
      std::make_shared<VXAnnotationEditor>(std::weak_ptr<VXAnnotationEditorHost>());
  std::shared_ptr<platform::ui::View> strip;
  std::shared_ptr<VXAnnotationPhotoHint> hint;
};

// First opening, then every tenth: 1, 11, 21.
TEST_F(AnnotationPhotoHintTest, ShowsOnTheFirstOpeningAndEveryTenthAfter) {
  hint->session = finishedRun();
  hint->addRule();
  EXPECT_EQ(openings(22), (std::set<int>{1, 11, 21}));
}

// The hint carries its tag, and shows only while there is a strip to point into.
TEST_F(AnnotationPhotoHintTest, ShowsTaggedOnlyWithAStrip) {
  hint->session = finishedRun();
  hint->show();
  ASSERT_TRUE(editor->photoHint());
  EXPECT_EQ(editor->photoHint()->tag(), VXAnnotationPhotoHint::kTag);
  hint->strip.reset();
  hint->hide();
  settle();
  hint->show();
  EXPECT_FALSE(editor->photoHint()) << "no strip, nothing to point at";
}

// A session with a photo, or none at all, never shows it.
TEST_F(AnnotationPhotoHintTest, NeverWithAPhotoOrWithoutASession) {
  struct Case {
    bool photo;
    bool session;
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.photo);
    VXRuleEngine::resetDefaultEngine();
    removeRuleStoreFiles();
    auto session = finishedRun();
    if (c.photo) {
      auto image = VXDatabaseGeoImage::createObject();
      session->geoImageInfo()->addGeoImage(*image);
      ASSERT_TRUE(image->save());
      ASSERT_TRUE(session->save());
    }
    hint->session = c.session ? session : nullptr;
    hint->addRule();
    EXPECT_EQ(openings(11), std::set<int>{});
    hint = std::make_shared<VXAnnotationPhotoHint>(editor);
    hint->strip = strip;
  }
}

}  // namespace
}  // namespace kv::test
