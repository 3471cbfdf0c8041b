/*
 * Builds the pages that advertise signing up, each with a picture, a headline and a text, and lays
 * out their view in code instead of loading a nib file. Constructing a page registers the view
 * builder under the nib name; the builder later creates the views and connects them to the page's
 * weak outlets. Content can arrive before that: the setters keep each value in a field and also
 * pass it to the outlet if it exists, and viewDidLoad applies the kept values again.
 */
#include "src/shell/tryout_content_view_controller.h"

#include "platform/graphics/context.h"
#include "platform/graphics/path.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/screen.h"
#include "src/shell/vx_shell_page_support.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::LayoutAttribute;
using platform::ui::LayoutConstraint;
using platform::ui::View;

namespace {

platform::ui::NibContents buildTryoutContentNib(const std::shared_ptr<platform::Object>& owner) {
  auto root = std::make_shared<View>(platform::ui::Screen::mainScreen().bounds());
  root->setBackgroundColor(Color::clearColor());
  auto picture = std::make_shared<platform::ui::ImageView>();
  // Without this, constraints generated from the autoresizing mask would conflict with the ones
  // added below.
  picture->setTranslatesAutoresizingMaskIntoConstraints(false);
  picture->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
  root->addSubview(picture);
  auto upper = VXShellAddCentredLabel(*root);
  auto lower = VXShellAddCentredLabel(*root);
  // Wrapped at the width their margins leave on the screen.
  upper->setPreferredMaxLayoutWidth(root->bounds().width() - 60);
  // The 60 is the sum of the two 30-point margins in the horizontal formats below and has to
  // change with them: a 320-point wide screen leaves 260 for the text.
  lower->setPreferredMaxLayoutWidth(root->bounds().width() - 60);
  const std::map<std::string, std::shared_ptr<View>> views = {
      {"picture", picture}, {"upper", upper}, {"lower", lower}};
  // The vertical format is tied to no edge of the root; the labels hang below the picture, whose
  // own constraints fix the position of the whole column.
  VXShellAddVisualFormats(*root,
                          {"H:|-(30)-[upper]-(30)-|", "H:|-(30)-[lower]-(30)-|",
                           "V:[picture]-(24)-[upper]-(8)-[lower]"},
                          views);
  auto relate = [](const std::shared_ptr<View>& a, LayoutAttribute x,
                   const std::shared_ptr<View>& b, LayoutAttribute y, double multiplier) {
    return LayoutConstraint::constraintWithItem(a.get(), x, platform::ui::LayoutRelation::Equal,
                                                b.get(), y, multiplier, 0);
  };
  // On a 320 x 480 root the picture is 204.8 wide and 153.6 high, and its centre lies at 0.7 * 240
  // = 168, above the middle, which leaves room for the labels.
  platform::ui::addConstraints(
      *root, {relate(picture, LayoutAttribute::CenterX, root, LayoutAttribute::CenterX, 1),
              relate(picture, LayoutAttribute::CenterY, root, LayoutAttribute::CenterY, 0.7),
              relate(picture, LayoutAttribute::Width, root, LayoutAttribute::Width, 0.64),
              relate(picture, LayoutAttribute::Height, picture, LayoutAttribute::Width, 0.75)});
  // The outlets are weak; the view tree under root owns the picture and labels. An owner of
  // another class skips this step and can still find them in the outlets map.
  if (auto c = std::dynamic_pointer_cast<TryoutContentViewController>(owner)) {
    c->imageView = picture;
    c->upperLabel = upper;
    c->lowerLabel = lower;
  }
  platform::ui::NibContents contents;
  contents.view = root;
  contents.outlets = {{"imageView", picture}, {"upperLabel", upper}, {"lowerLabel", lower}};
  return contents;
}

}  // namespace

TryoutContentViewController::TryoutContentViewController() : ViewController(kNibName) {
  auto& registry = platform::ui::NibRegistry::shared();
  // Every page runs this constructor, but the builder is registered only when the name is not yet
  // taken.
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, buildTryoutContentNib);
}

// The radius is in the image's own units, so the corners scale with the picture: a 400-point wide
// image shown 200 wide turns a radius of 12 into 6.
std::shared_ptr<const platform::graphics::Image>
TryoutContentViewController::imageWithRoundedCornerRadius(
    double radius,
    const std::shared_ptr<const platform::graphics::Image>& image) {
  if (!image)
    return nullptr;
  const platform::graphics::Size size = image->size();
  auto ctx = platform::graphics::Context::createImageContext(
      size, platform::ui::Screen::mainScreen().scale(), false);
  if (!ctx)
    return nullptr;
  const Rect all(0, 0, size.width, size.height);
  ctx->addPath(platform::graphics::Path::withRoundedRect(all, radius));
  // Clipping affects only what is drawn afterwards, so it has to come before drawImage.
  ctx->clip();
  ctx->drawImage(all, *image);
  return ctx->makeImage();
}

std::vector<VXTryoutAdvantage> TryoutContentViewController::randomAdvantagesArray() {
  struct Row {
    const char* text;
    const char* image;
    const char* label;
  };
  static const Row rows[] = {
      {"Sign up is free! Enjoy the supportive Kestravon community plus loads of additional "
       "features.",
       "img_advantage_1.jpg", "1.reg_for_free_community"},
      {"kestravon.com provides the detailed analysis you need to monitor progress & reach goals.",
       "img_advantage_2.jpg", "2.analyze_your_progress"},
      {"One single account syncs with all your Kestravon apps. Fitness tracking made easy!",
       "img_advantage_3.jpg", "3.one_account_all_apps"},
  };
  std::vector<VXTryoutAdvantage> out;
  // Texts are looked up and pictures redrawn on each call; only the literals in the table are
  // kept. The English text serves as its own lookup key, so editing it here also changes the key.
  for (const auto& row : rows)
    out.push_back(
        {VXShellLocalizedText(row.text, row.text),
         imageWithRoundedCornerRadius(12, platform::graphics::Image::imageNamed(row.image)),
         row.label});
  return out;
}

std::vector<std::shared_ptr<TryoutContentViewController>>
TryoutContentViewController::makeAdvantagePages() {
  std::vector<std::shared_ptr<TryoutContentViewController>> pages;
  for (auto& advantage : randomAdvantagesArray()) {
    auto page = std::make_shared<TryoutContentViewController>();
    page->fillWithAdvantage(advantage);
    pages.push_back(page);
  }
  return pages;
}

void TryoutContentViewController::fillWithAdvantage(const VXTryoutAdvantage& advantage) {
  const char* upper = "Don't miss out! Join Kestravon.";
  setUpperLabelText(VXShellLocalizedText(upper, upper));
  setLowerLabelText(advantage.text);
  setImageViewImage(advantage.image);
  setTrackLabel(advantage.trackingLabel);
}

// Before the view loads the outlet is empty and the image is only kept in the field.
void TryoutContentViewController::setImageViewImage(
    std::shared_ptr<const platform::graphics::Image> image) {
  imageViewImage_ = std::move(image);
  if (auto view = imageView.lock())
    view->setImage(imageViewImage_);
}

void TryoutContentViewController::setUpperLabelText(std::string text) {
  upperLabelText_ = std::move(text);
  if (auto label = upperLabel.lock())
    label->setText(upperLabelText_);
}

void TryoutContentViewController::setLowerLabelText(std::string text) {
  lowerLabelText_ = std::move(text);
  if (auto label = lowerLabel.lock())
    label->setText(lowerLabelText_);
}

void TryoutContentViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  auto sheet = VXStyleSheet::globalStyleSheet();
  // Without a style sheet the labels keep their default font; a sheet without a white of its own
  // falls back to the plain white.
  for (const auto& weak : {upperLabel, lowerLabel})
    if (auto label = weak.lock(); label && sheet)
      setStyleSheetFont(
          *label, sheet->fontH2WithColor(sheet->fontColorWhite().value_or(Color::whiteColor())));
  // Replays what was set before loading. The setters take their argument by value, so passing the
  // field hands over a copy and moving it back leaves the content unchanged.
  setImageViewImage(imageViewImage_);
  setUpperLabelText(upperLabelText_);
  setLowerLabelText(lowerLabelText_);
}
