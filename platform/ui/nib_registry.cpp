/*
 * Builds views and controllers from functions registered under a name. NibRegistry keeps the
 * functions; a Storyboard works on its own copy of a description and marks each controller it
 * makes with itself and the scene's identifier. performSegueWithIdentifier() reads that mark back
 * to find the segue, which comes with a new destination, lets the source prepare it and then runs
 * it.
 */
#include "platform/ui/nib_registry.h"

#include "platform/ui/navigation_controller.h"

namespace platform::ui {

NibRegistry& NibRegistry::shared() {
  static NibRegistry r;
  return r;
}

// Registering a name again replaces its builder.
void NibRegistry::registerNib(const std::string& name, Builder builder) {
  nibs_[name] = std::move(builder);
}

bool NibRegistry::hasNib(const std::string& name) const {
  return nibs_.count(name) > 0;
}

std::optional<NibContents> NibRegistry::loadNib(const std::string& name,
                                                const std::shared_ptr<Object>& owner) const {
  auto it = nibs_.find(name);
  if (it == nibs_.end())
    return std::nullopt;
  return it->second(owner);
}

void NibRegistry::registerStoryboard(const std::string& name, StoryboardDescription d) {
  storyboards_[name] = std::move(d);
}

bool NibRegistry::hasStoryboard(const std::string& name) const {
  return storyboards_.count(name) > 0;
}

std::optional<StoryboardDescription> NibRegistry::storyboard(const std::string& name) const {
  auto it = storyboards_.find(name);
  if (it == storyboards_.end())
    return std::nullopt;
  return it->second;
}

// Storyboards already created go on working, as each holds its own copy of the description.
void NibRegistry::unregisterAll() {
  nibs_.clear();
  storyboards_.clear();
}

// --- storyboards ---

std::shared_ptr<Storyboard> Storyboard::storyboardWithName(const std::string& name) {
  auto d = NibRegistry::shared().storyboard(name);
  if (!d)
    return nullptr;
  return std::make_shared<Storyboard>(name, std::move(*d));
}

Storyboard::Storyboard(std::string name, StoryboardDescription d)
    : name_(std::move(name)), description_(std::move(d)) {}

std::shared_ptr<ViewController> Storyboard::instantiateInitialViewController() {
  return instantiateViewControllerWithIdentifier(description_.initialScene);
}

// An unknown identifier, an empty function and a function that returns null all give null. The
// mark set here is what lets segue() match sourceScene later.
std::shared_ptr<ViewController> Storyboard::instantiateViewControllerWithIdentifier(
    const std::string& id) {
  auto it = description_.scenes.find(id);
  if (it == description_.scenes.end() || !it->second)
    return nullptr;
  auto vc = it->second();
  if (vc)
    vc->setStoryboard(sharedAs<Storyboard>(), id);
  return vc;
}

std::shared_ptr<StoryboardSegue> Storyboard::segue(const std::string& identifier,
                                                   const std::shared_ptr<ViewController>& source) {
  // The first segue that matches both identifier and source scene decides: if its destination
  // cannot be built the answer is null, and later matches are not tried.
  for (auto& s : description_.segues) {
    if (s.identifier != identifier || s.sourceScene != source->storyboardIdentifier())
      continue;
    auto destination = instantiateViewControllerWithIdentifier(s.destinationScene);
    if (!destination)
      return nullptr;
    return std::make_shared<StoryboardSegue>(identifier, source, destination, s.kind);
  }
  return nullptr;
}

void StoryboardSegue::perform() {
  switch (kind_) {
    case SegueKind::Show:
      if (auto* nav = source_->navigationController()) {
        nav->pushViewController(destination_, true);
        return;
      }
      source_->presentViewController(destination_, true);
      return;
    case SegueKind::Present:
      source_->presentViewController(destination_, true);
      return;
    // The child is added before its view goes in and told didMove after, the order a container has
    // to keep.
    case SegueKind::Embed: {
      source_->addChildViewController(destination_);
      auto v = destination_->view();
      v->setFrame(source_->view()->bounds());
      v->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
      source_->view()->addSubview(v);
      destination_->didMoveToParentViewController(source_.get());
      return;
    }
    case SegueKind::Custom:
      // Storyboard::segue() leaves customPerform unset, so prepareForSegue() is the place to set
      // it; without one nothing is shown.
      if (customPerform)
        customPerform(*this);
      return;
  }
}

bool ViewController::performSegueWithIdentifier(const std::string& identifier,
                                                const std::shared_ptr<Object>& sender) {
  auto sb = storyboard();
  if (!sb)
    return false;
  if (!shouldPerformSegueWithIdentifier(identifier, sender))
    return false;
  auto segue = sb->segue(identifier, sharedController());
  if (!segue)
    return false;
  // The destination exists but is not shown yet, so the source can hand it data here.
  prepareForSegue(*segue, sender);
  segue->perform();
  return true;
}

}  // namespace platform::ui
