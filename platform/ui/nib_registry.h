#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {

// What loading a nib gives: its main view, its named outlets and its top-level objects.
struct NibContents {
  std::shared_ptr<View> view;
  std::map<std::string, std::shared_ptr<Object>> outlets;
  std::vector<std::shared_ptr<Object>> topLevelObjects;

  template <typename T>
  std::shared_ptr<T> outlet(const std::string& name) const {
    auto it = outlets.find(name);
    return it == outlets.end() ? nullptr : std::dynamic_pointer_cast<T>(it->second);
  }
};

class Storyboard;

enum class SegueKind { Show, Present, Embed, Custom };

// A segue of a storyboard scene; perform() shows the destination.
class StoryboardSegue : public Object {
 public:
  StoryboardSegue(std::string identifier,
                  std::shared_ptr<ViewController> source,
                  std::shared_ptr<ViewController> destination,
                  SegueKind kind)
      : identifier_(std::move(identifier)),
        source_(std::move(source)),
        destination_(std::move(destination)),
        kind_(kind) {}
  const std::string& identifier() const { return identifier_; }
  std::shared_ptr<ViewController> sourceViewController() const { return source_; }
  std::shared_ptr<ViewController> destinationViewController() const { return destination_; }
  SegueKind kind() const { return kind_; }
  // Show: push on the source's navigation controller (else present); Present;
  // Embed: add as a child filling the source's view; Custom: the given function.
  virtual void perform();
  std::function<void(StoryboardSegue&)> customPerform;

 private:
  std::string identifier_;
  std::shared_ptr<ViewController> source_;
  std::shared_ptr<ViewController> destination_;
  SegueKind kind_;
};

// A storyboard as code: scenes by identifier (each builds its controller) and
// segues between them.
struct StoryboardDescription {
  struct Segue {
    std::string identifier;
    std::string sourceScene;
    std::string destinationScene;
    SegueKind kind = SegueKind::Show;
  };
  std::string initialScene;
  std::map<std::string, std::function<std::shared_ptr<ViewController>()>> scenes;
  std::vector<Segue> segues;
};

class Storyboard : public Object {
 public:
  // nullptr when no storyboard has the name.
  static std::shared_ptr<Storyboard> storyboardWithName(const std::string& name);
  explicit Storyboard(std::string name, StoryboardDescription description);

  const std::string& name() const { return name_; }
  std::shared_ptr<ViewController> instantiateInitialViewController();
  std::shared_ptr<ViewController> instantiateViewControllerWithIdentifier(const std::string& id);
  // The segue from a controller's scene, with a fresh destination; nullptr when none.
  std::shared_ptr<StoryboardSegue> segue(const std::string& identifier,
                                         const std::shared_ptr<ViewController>& source);

 private:
  std::string name_;
  StoryboardDescription description_;
};

// View hierarchies of nibs and storyboards, built by code registered under the
// file's name. A nib builder gets the owner (the File's Owner, may be null) and
// sets its outlets.
class NibRegistry {
 public:
  using Builder = std::function<NibContents(const std::shared_ptr<Object>& owner)>;

  static NibRegistry& shared();
  void registerNib(const std::string& name, Builder builder);
  bool hasNib(const std::string& name) const;
  // nullopt when no nib has the name.
  std::optional<NibContents> loadNib(const std::string& name,
                                     const std::shared_ptr<Object>& owner = nullptr) const;

  void registerStoryboard(const std::string& name, StoryboardDescription description);
  bool hasStoryboard(const std::string& name) const;
  std::optional<StoryboardDescription> storyboard(const std::string& name) const;

  void unregisterAll();

 private:
  std::map<std::string, Builder> nibs_;
  std::map<std::string, StoryboardDescription> storyboards_;
};

}  // namespace platform::ui
