/*
 * Shows one tour page from a nib built in code. The constructor registers the builder, which lays
 * out the views and sets the controller's weak outlets; viewDidLoad then copies the content fields
 * into them. While the container scrolls, only the title is moved. When the next page is blocked,
 * the page locks itself and swaps its subtitle for the migration indicator.
 */
#include "src/shell/vx_tour_page_view_controller.h"

#include "platform/ui/screen.h"
#include "src/shell/vx_shell_page_support.h"
#include "src/shell/vx_tour_helper.h"
#include "src/shell/vx_tour_page_support.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::graphics::Point;
using platform::ui::LayoutAttribute;
using platform::ui::View;

namespace {

platform::ui::NibContents buildTourPageNib(const std::shared_ptr<platform::Object>& owner) {
  auto root = VXTourRoot();
  auto picture = std::make_shared<platform::ui::ImageView>();
  picture->setTranslatesAutoresizingMaskIntoConstraints(false);
  picture->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
  root->addSubview(picture);
  auto title = VXShellAddCentredLabel(*root);
  auto subtitle = VXShellAddCentredLabel(*root);
  // Wrapped at the width their margins leave on the screen.
  title->setPreferredMaxLayoutWidth(root->bounds().width() - 40);
  // The widths subtract both side margins, 2 x 20 for the title and 2 x 36 for the subtitle: on a
  // screen 320 wide they wrap at 280 and 248.
  subtitle->setPreferredMaxLayoutWidth(root->bounds().width() - 72);
  const std::map<std::string, std::shared_ptr<View>> views = {
      {"picture", picture}, {"title", title}, {"subtitle", subtitle}};
  // The vertical chain is tied to neither the top nor the bottom edge; it hangs from the picture,
  // whose place the constraints below fix.
  VXShellAddVisualFormats(*root,
                          {"H:|-(20)-[title]-(20)-|", "H:|-(36)-[subtitle]-(36)-|",
                           "V:[picture]-(28)-[title]-(12)-[subtitle]"},
                          views);
  // The picture is a square of 0.48 times the root's width, centred at 0.62 of the root's middle
  // height. On a 320 by 568 root that is 153.6 points a side, centred about 176 points down.
  platform::ui::addConstraints(
      *root,
      {VXTourConstraint(picture, LayoutAttribute::CenterX, root, LayoutAttribute::CenterX, 1, 0),
       VXTourConstraint(picture, LayoutAttribute::CenterY, root, LayoutAttribute::CenterY, 0.62, 0),
       VXTourConstraint(picture, LayoutAttribute::Width, root, LayoutAttribute::Width, 0.48, 0),
       VXTourConstraint(picture, LayoutAttribute::Height, picture, LayoutAttribute::Width, 1, 0)});
  // The outlets are weak; the root, held by the contents, is what keeps the labels and the picture
  // alive.
  if (auto c = std::dynamic_pointer_cast<VXTourPageViewController>(owner)) {
    c->titleLabel = title;
    c->subtitleLabel = subtitle;
    c->imageView = picture;
  }
  platform::ui::NibContents contents;
  contents.view = root;
  contents.outlets = {{"titleLabel", title}, {"subtitleLabel", subtitle}, {"imageView", picture}};
  return contents;
}

}  // namespace

VXTourPageViewController::VXTourPageViewController() : VXKestravonBaseViewController(kNibName) {
  // Registration has to happen before the view is first requested, because the base class has been
  // given only the nib's name.
  VXTourRegisterNib(kNibName, buildTourPageNib);
}

// Reads the content fields once, so changing titleString, subtitleString or image afterwards does
// not alter a loaded page.
void VXTourPageViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  if (auto title = titleLabel.lock()) {
    setStyleSheetFont(*title, VXTourFont(22, VXFontWeightLight));
    title->setText(titleString);
  }
  if (auto subtitle = subtitleLabel.lock()) {
    setStyleSheetFont(*subtitle, VXTourStepFont(4, VXFontWeightRegular));
    subtitle->setText(subtitleString);
  }
  if (auto picture = imageView.lock())
    picture->setImage(image);
}

void VXTourPageViewController::didAppear() {
  VXTourReportScreen(*this);
}

void VXTourPageViewController::didScrollToXPosition(double x) {
  if (auto title = titleLabel.lock()) {
    // Only x changes; the height set by layout is kept.
    Point centre = title->center();
    title->setCenter(Point{VXTourLeadPosition(x), centre.y});
  }
}

void VXTourPageViewController::showMigrationIndicator() {
  // Nothing here resets the flag, so repeated blocked attempts do not stack further labels and
  // spinners on the page.
  if (migrationIndicatorVisible_)
    return;
  migrationIndicatorVisible_ = true;
  auto root = view();  // loads the outlets
  // Touches on the page stay off from here on; this class does not turn them back on.
  root->setUserInteractionEnabled(false);
  std::vector<std::shared_ptr<View>> fade;
  if (auto subtitle = subtitleLabel.lock())
    fade.push_back(subtitle);
  VXTourHelper::showMigrationIndicatorOnView(root, std::move(fade));
}
