/*
 * Makes a blurred picture of the start screen and fades it in or out. blurOver and blurBelow both
 * get it from makeImageView, which returns it invisible and not yet in the tree, and remove fades
 * out the one held in imageView_.
 */
#include "src/screens/login/vx_start_screen_blur.h"

#include "platform/ui/layout/layout_constraint.h"
#include "src/screens/login/vx_login_tools.h"

using platform::ui::View;

std::shared_ptr<platform::ui::ImageView> VXStartScreenBlur::makeImageView(View& root) {
  // The old copy leaves the screen before the snapshot, or it would be blurred into the new one.
  if (imageView_)
    imageView_->removeFromSuperview();
  auto snapshot = VXLoginTools::snapshotOnBlack(root);
  imageView_ = std::make_shared<platform::ui::ImageView>(VXLoginTools::blurryImage(snapshot, 0.2));
  imageView_->setAlpha(0);
  return imageView_;
}

void VXStartScreenBlur::blurOver(View& root) {
  auto blurred = makeImageView(root);
  blurred->setFrame(root.bounds());
  root.addSubview(blurred);
  View::animateWithDuration(0.4, [blurred] { blurred->setAlpha(1); });
}

void VXStartScreenBlur::blurBelow(View& root,
                                  const std::vector<std::shared_ptr<View>>& hidden,
                                  const std::shared_ptr<View>& overlay) {
  std::vector<bool> wasHidden;
  // Hidden for the snapshot alone. The saved states keep a view that was hidden before from being
  // shown afterwards.
  for (const auto& v : hidden) {
    wasHidden.push_back(v && v->isHidden());
    if (v)
      v->setHidden(true);
  }
  auto blurred = makeImageView(root);
  for (size_t i = 0; i < hidden.size(); ++i)
    if (hidden[i])
      hidden[i]->setHidden(wasHidden[i]);
  blurred->setTranslatesAutoresizingMaskIntoConstraints(false);
  if (overlay)
    root.insertSubviewBelowSubview(blurred, overlay.get());
  else
    root.addSubview(blurred);
  for (const char* format : {"H:|[_blurredImageView]|", "V:|[_blurredImageView]|"})
    if (auto made = platform::ui::LayoutConstraint::constraintsWithVisualFormat(
            format, 0, {}, {{"_blurredImageView", blurred}}))
      platform::ui::addConstraints(root, *made);
  View::animateWithDuration(0.4, [blurred] { blurred->setAlpha(1); });
}

void VXStartScreenBlur::remove() {
  if (!imageView_)
    return;
  auto blurred = imageView_;
  std::weak_ptr<int> alive = alive_;
  View::animateWithDuration(
      0.2, [blurred] { blurred->setAlpha(0); },
      [this, blurred, alive](bool) {
        // Needs no member, so it runs even after the blur is destroyed. alive must be checked
        // before imageView_ is read; the comparison spares a newer copy made during the fade.
        blurred->removeFromSuperview();
        if (alive.lock() && imageView_ == blurred)
          imageView_.reset();
      });
}
