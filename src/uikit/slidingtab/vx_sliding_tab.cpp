/*
 * Builds the tab models and the strip entries that draw them. A model is plain data put together
 * by chained factories. An entry view is constructed first and set up second: its set-up registers
 * the nibs, loads the one named by its class and takes in the content the builder made, reaching
 * the parts through weak outlets. After that each setter stores a value for one look and touches
 * the screen only when that look is the current one, and setSelected swaps between the two stored
 * looks.
 */
#include "src/uikit/slidingtab/vx_sliding_tab.h"

#include "platform/ui/nib_registry.h"
#include "src/uikit/views/vx_layout_helpers.h"
#include "src/uikit/views/vx_small_views.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::ImageView;
using platform::ui::Label;
using platform::ui::LayoutAttribute;
using platform::ui::LayoutConstraint;
using platform::ui::NibContents;
using platform::ui::View;

// --- the tab model ---

std::shared_ptr<VXSlidingTab> VXSlidingTab::tabWithImage(VXTabImage image,
                                                         VXTabImage selectedImage) {
  // What is not passed keeps the model's defaults: no page, no title, black title colours and no
  // background.
  auto tab = std::make_shared<VXSlidingTab>();
  tab->image = std::move(image);
  tab->selectedImage = std::move(selectedImage);
  return tab;
}

std::shared_ptr<VXSlidingTab> VXSlidingTab::tabWithViewController(
    std::shared_ptr<platform::ui::ViewController> viewController,
    VXTabImage image,
    VXTabImage selectedImage) {
  auto tab = tabWithImage(std::move(image), std::move(selectedImage));
  tab->viewController = std::move(viewController);
  return tab;
}

// This overload and the next both take five arguments and are told apart by the type of the
// fourth, a colour or a string. A bare std::nullopt there fits both and does not compile.
std::shared_ptr<VXSlidingTab> VXSlidingTab::tabWithViewController(
    std::shared_ptr<platform::ui::ViewController> viewController,
    VXTabImage image,
    VXTabImage selectedImage,
    VXTabColor backgroundColor,
    VXTabColor selectedBackgroundColor) {
  auto tab =
      tabWithViewController(std::move(viewController), std::move(image), std::move(selectedImage));
  tab->backgroundColor = backgroundColor;
  tab->selectedBackgroundColor = selectedBackgroundColor;
  return tab;
}

std::shared_ptr<VXSlidingTab> VXSlidingTab::tabWithViewController(
    std::shared_ptr<platform::ui::ViewController> viewController,
    VXTabImage image,
    VXTabImage selectedImage,
    std::optional<std::string> title,
    VXTabColor titleColor) {
  auto tab =
      tabWithViewController(std::move(viewController), std::move(image), std::move(selectedImage));
  tab->title = std::move(title);
  // This replaces the default black, even with nullopt. selectedTitleColor is not touched and
  // stays black here.
  tab->titleColor = titleColor;
  return tab;
}

std::shared_ptr<VXSlidingTab> VXSlidingTab::tabWithViewController(
    std::shared_ptr<platform::ui::ViewController> viewController,
    VXTabImage image,
    VXTabImage selectedImage,
    std::optional<std::string> title,
    VXTabColor titleColor,
    VXTabColor selectedTitleColor) {
  auto tab = tabWithViewController(std::move(viewController), std::move(image),
                                   std::move(selectedImage), std::move(title), titleColor);
  tab->selectedTitleColor = selectedTitleColor;
  return tab;
}

// The number of arguments decides what the sixth one means: with six it is the selected title
// colour, with seven the normal background. Adding or dropping an argument at a call can therefore
// change the meaning of a colour without an error.
std::shared_ptr<VXSlidingTab> VXSlidingTab::tabWithViewController(
    std::shared_ptr<platform::ui::ViewController> viewController,
    VXTabImage image,
    VXTabImage selectedImage,
    std::optional<std::string> title,
    VXTabColor titleColor,
    VXTabColor backgroundColor,
    VXTabColor selectedBackgroundColor) {
  auto tab = tabWithViewController(std::move(viewController), std::move(image),
                                   std::move(selectedImage), std::move(title), titleColor);
  tab->backgroundColor = backgroundColor;
  tab->selectedBackgroundColor = selectedBackgroundColor;
  return tab;
}

std::shared_ptr<VXSlidingTab> VXSlidingTab::tabWithViewController(
    std::shared_ptr<platform::ui::ViewController> viewController,
    VXTabImage image,
    VXTabImage selectedImage,
    std::optional<std::string> title,
    VXTabColor titleColor,
    VXTabColor selectedTitleColor,
    VXTabColor backgroundColor,
    VXTabColor selectedBackgroundColor) {
  auto tab =
      tabWithViewController(std::move(viewController), std::move(image), std::move(selectedImage),
                            std::move(title), titleColor, selectedTitleColor);
  tab->backgroundColor = backgroundColor;
  tab->selectedBackgroundColor = selectedBackgroundColor;
  return tab;
}

// With no image set, the strip picks the layout that shows the title alone.
std::shared_ptr<VXSlidingTab> VXSlidingTab::tabWithViewController(
    std::shared_ptr<platform::ui::ViewController> viewController,
    std::optional<std::string> title) {
  auto tab = std::make_shared<VXSlidingTab>();
  tab->viewController = std::move(viewController);
  tab->title = std::move(title);
  return tab;
}

// --- the tab views' interfaces ---

namespace {

// These names must equal the className() of the three view classes, since setUp looks its nib up
// by that name.
constexpr const char* kImageTabNib = "VXSlidingTabImageTabView";
constexpr const char* kTextImageTabNib = "VXSlidingTabTextImageTabView";
constexpr const char* kTextTabNib = "VXSlidingTabTextTabView";

// The three layouts: an icon in the middle; an icon over a title; a title alone.
enum class TabLayout { Image, TextImage, Text };

// Builds the content at a design size of 100 by 44 for one of the layouts; setUp later gives it
// the real size. The outlets are set on the owner directly when it is one of the tab views, and
// are also returned by name.
NibContents buildTabNib(TabLayout layout, const std::shared_ptr<platform::Object>& owner) {
  auto content = std::make_shared<View>(Rect(0, 0, 100, 44));
  content->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                               platform::ui::kAutoresizingFlexibleHeight);
  // The image view is made for the title-only layout too, so that the code shared by the three
  // classes finds the same outlets in each of them.
  auto image = std::make_shared<ImageView>();
  image->setTranslatesAutoresizingMaskIntoConstraints(false);
  image->setContentMode(platform::ui::ContentMode::Center);
  content->addSubview(image);
  // One point wide at x 99 of 100, so it touches the right edge. The flexible left margin keeps it
  // there: in a tab 80 wide it sits at x 79.
  auto separator = std::make_shared<VXHairlineView>(Rect(99, 0, 1, 44));
  separator->setAutoresizingMask(platform::ui::kAutoresizingFlexibleLeftMargin |
                                 platform::ui::kAutoresizingFlexibleHeight);
  content->addSubview(separator);
  auto* c = content.get();
  // Both start at 0 and are handed out as outlets, because showImage writes the size of the
  // current picture into them.
  auto width = vxFixed(image.get(), LayoutAttribute::Width, 0);
  auto height = vxFixed(image.get(), LayoutAttribute::Height, 0);
  std::vector<std::shared_ptr<LayoutConstraint>> constraints = {
      width, height, vxPin(image.get(), LayoutAttribute::CenterX, c, LayoutAttribute::CenterX)};
  std::shared_ptr<Label> title;
  if (layout != TabLayout::Image) {
    title = std::make_shared<Label>();
    title->setTranslatesAutoresizingMaskIntoConstraints(false);
    title->setTextAlignment(platform::graphics::TextAlignment::Center);
    title->setFont(platform::graphics::Font::systemFontOfSize(12));
    content->addSubview(title);
    // The trailing pin names the content first, so that the same positive 4 is an inset on both
    // sides: in a content 100 wide the title runs from 4 to 96.
    constraints.push_back(
        vxPin(title.get(), LayoutAttribute::Leading, c, LayoutAttribute::Leading, 4));
    constraints.push_back(
        vxPin(c, LayoutAttribute::Trailing, title.get(), LayoutAttribute::Trailing, 4));
  }
  // Only the vertical placement differs between the layouts. The title is null for Image, so that
  // case must not use it.
  switch (layout) {
    case TabLayout::Image:
      constraints.push_back(
          vxPin(image.get(), LayoutAttribute::CenterY, c, LayoutAttribute::CenterY));
      break;
    case TabLayout::TextImage:
      // The icon hangs from the top and the title stands on the bottom. Nothing ties one to the
      // other, so the strip's height has to leave room for both.
      constraints.push_back(vxPin(image.get(), LayoutAttribute::Top, c, LayoutAttribute::Top, 4));
      constraints.push_back(
          vxPin(c, LayoutAttribute::Bottom, title.get(), LayoutAttribute::Bottom, 3));
      break;
    case TabLayout::Text:
      image->setHidden(true);
      constraints.push_back(vxPin(image.get(), LayoutAttribute::Top, c, LayoutAttribute::Top));
      constraints.push_back(
          vxPin(title.get(), LayoutAttribute::CenterY, c, LayoutAttribute::CenterY));
      break;
  }
  // Added last, when the image and the title are already inside the content the constraints relate
  // them to.
  platform::ui::addConstraints(*content, constraints);
  if (auto v = std::dynamic_pointer_cast<VXSlidingTabImageTabView>(owner)) {
    v->contentView = content;
    v->imageView = image;
    v->separatorView = separator;
    v->imageViewWidthConstraint = width;
    v->imageViewHeightConstraint = height;
  }
  // The title-only view passes this cast too, since it derives from the icon-and-title one. For
  // the plain image view the cast fails and there is no title to set.
  if (auto v = std::dynamic_pointer_cast<VXSlidingTabTextImageTabView>(owner))
    v->titleView = title;
  NibContents contents;
  contents.view = content;
  contents.outlets = {{"contentView", content},
                      {"imageView", image},
                      {"separatorView", separator},
                      {"imageViewWidthConstraint", width},
                      {"imageViewHeightConstraint", height}};
  if (title)
    contents.outlets["titleView"] = title;
  return contents;
}

// Runs at the set-up of each tab view. The hasNib checks make repeats harmless and leave a nib
// already registered under the name in place.
void registerTabNibs() {
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(kImageTabNib))
    registry.registerNib(kImageTabNib,
                         [](const auto& owner) { return buildTabNib(TabLayout::Image, owner); });
  if (!registry.hasNib(kTextImageTabNib))
    registry.registerNib(kTextImageTabNib, [](const auto& owner) {
      return buildTabNib(TabLayout::TextImage, owner);
    });
  if (!registry.hasNib(kTextTabNib))
    registry.registerNib(kTextTabNib,
                         [](const auto& owner) { return buildTabNib(TabLayout::Text, owner); });
}

// The constructors are protected, so a local subclass is used to reach them. setUp has to wait
// until make_shared is done: it calls shared_from_this, which needs an owning pointer, and the
// virtual className, which inside the base constructor would not yet name the derived class.
template <typename T>
std::shared_ptr<T> makeTabView(const Rect& frame) {
  struct Made : T {
    explicit Made(const Rect& f) : T(f) {}
  };
  auto view = std::make_shared<Made>(frame);
  view->setUp();
  return view;
}

}  // namespace

// --- the image tab view ---

VXSlidingTabImageTabView::VXSlidingTabImageTabView(const Rect& frame) : View(frame) {}

std::shared_ptr<VXSlidingTabImageTabView> VXSlidingTabImageTabView::create(const Rect& frame) {
  return makeTabView<VXSlidingTabImageTabView>(frame);
}

void VXSlidingTabImageTabView::setUp() {
  registerTabNibs();
  // The result is held to the end of the method although it is not read. The outlets are weak, and
  // the content has no parent before addSubview below.
  auto nib = platform::ui::NibRegistry::shared().loadNib(className(), shared_from_this());
  auto content = contentView.lock();
  // Without a content the view stays empty, but the setters still work, as they check their
  // outlets and keep the values.
  if (!content)
    return;
  content->setFrame(bounds());
  if (auto sep = separatorView.lock()) {
    // Keeps the separator's x and width and replaces the rest: in a tab 44 high it runs from -1 to
    // 43.
    Rect f = sep->frame();
    sep->setFrame(Rect(f.minX(), -1, f.width(), bounds().height()));
  }
  addSubview(content);
}

// Shows a picture at its own size by copying that size into the two constraints: a 24 by 20 icon
// gives width 24 and height 20. A null image empties the view and shrinks it to 0 by 0.
void VXSlidingTabImageTabView::showImage(const VXTabImage& image) {
  if (auto v = imageView.lock())
    v->setImage(image);
  double w = image ? image->size().width : 0, h = image ? image->size().height : 0;
  if (auto c = imageViewWidthConstraint.lock())
    c->setConstant(w);
  if (auto c = imageViewHeightConstraint.lock())
    c->setConstant(h);
}

// In the normal look a null image clears the picture at once, whereas setSelected skips a null
// one.
void VXSlidingTabImageTabView::setNormalImage(VXTabImage image) {
  normalImage_ = std::move(image);
  if (!selected_)
    showImage(normalImage_);
}

void VXSlidingTabImageTabView::setSelectedImage(VXTabImage image) {
  selectedImage_ = std::move(image);
  if (selected_)
    showImage(selectedImage_);
}

// An empty colour is passed on as it is when this look is current, so it replaces the background
// shown.
void VXSlidingTabImageTabView::setNormalBackgroundColor(VXTabColor c) {
  normalBackground_ = c;
  if (!selected_)
    setBackgroundColor(c);
}

void VXSlidingTabImageTabView::setSelectedBackgroundColor(VXTabColor c) {
  selectedBackground_ = c;
  if (selected_)
    setBackgroundColor(c);
}

// The separator has no selected look, so its colour applies at once.
void VXSlidingTabImageTabView::setSeparatorColor(VXTabColor c) {
  separatorColor_ = c;
  if (auto sep = separatorView.lock())
    sep->setBackgroundColor(c);
}

void VXSlidingTabImageTabView::setSeparatorHidden(bool hidden) {
  separatorHidden_ = hidden;
  if (auto sep = separatorView.lock())
    sep->setHidden(hidden);
}

// Applies the stored look even when the state does not change, so a repeated call is a refresh. A
// tab with a normal image but no selected one keeps its normal icon in both states.
void VXSlidingTabImageTabView::setSelected(bool selected) {
  selected_ = selected;
  // A missing image or colour leaves what is shown.
  const VXTabImage& image = selected ? selectedImage_ : normalImage_;
  if (image)
    showImage(image);
  const VXTabColor& background = selected ? selectedBackground_ : normalBackground_;
  if (background)
    setBackgroundColor(background);
}

// The content view covers this view, so both must get the colour. The explicit View:: is needed,
// as a plain call would come back to this method.
void VXSlidingTabImageTabView::setBackgroundColor(VXTabColor c) {
  View::setBackgroundColor(c);
  if (auto content = contentView.lock())
    content->setBackgroundColor(c);
}

// --- the title kinds ---

std::shared_ptr<VXSlidingTabTextImageTabView> VXSlidingTabTextImageTabView::create(
    const Rect& frame) {
  return makeTabView<VXSlidingTabTextImageTabView>(frame);
}

// An empty colour shows black now but is stored as empty, so a later setSelected(false) leaves the
// label in whatever colour it then has.
void VXSlidingTabTextImageTabView::setNormalTitleColor(VXTabColor c) {
  normalTitleColor_ = c;
  if (!selected())
    if (auto label = titleView.lock())
      label->setTextColor(c.value_or(Color::blackColor()));
}

void VXSlidingTabTextImageTabView::setSelectedTitleColor(VXTabColor c) {
  selectedTitleColor_ = c;
  if (selected())
    if (auto label = titleView.lock())
      label->setTextColor(c.value_or(Color::blackColor()));
}

// Without a title the label keeps its old text, while title() returns nothing.
void VXSlidingTabTextImageTabView::setTitle(std::optional<std::string> title) {
  title_ = std::move(title);
  if (title_)
    if (auto label = titleView.lock())
      label->setText(*title_);
}

// The base switches the state, icon and background; only the title colour is added here. An empty
// colour leaves the label as it is.
void VXSlidingTabTextImageTabView::setSelected(bool selected) {
  VXSlidingTabImageTabView::setSelected(selected);
  const VXTabColor& c = selected ? selectedTitleColor_ : normalTitleColor_;
  if (c)
    if (auto label = titleView.lock())
      label->setTextColor(*c);
}

// Behaves as its base class does; the different className alone makes setUp load the title-only
// nib.
std::shared_ptr<VXSlidingTabTextTabView> VXSlidingTabTextTabView::create(const Rect& frame) {
  return makeTabView<VXSlidingTabTextTabView>(frame);
}
