/*
 * Keeps one process-wide table of factories, which the register calls fill and the make calls
 * read. One mutex guards the whole table. Each make call copies its factory under the lock and
 * runs the copy after releasing it, returning null when the slot is empty.
 */
#include "src/shell/vx_shell_screens.h"

#include <mutex>

namespace {

struct ShellScreenTable {
  std::mutex mutex;
  std::map<std::string, VXShellScreens::Factory> screens;
  VXShellScreens::NewsfeedFactory newsfeed;
  VXShellScreens::WidgetFactory widget;
};

// Built on first use, so registering during static initialization works too.
ShellScreenTable& shellScreenTable() {
  static ShellScreenTable table;
  return table;
}

}  // namespace

void VXShellScreens::registerScreen(const std::string& name, Factory factory) {
  auto& t = shellScreenTable();
  std::lock_guard lock(t.mutex);
  // A second registration under the same name replaces the first.
  t.screens[name] = std::move(factory);
}

void VXShellScreens::registerNewsfeed(NewsfeedFactory factory) {
  auto& t = shellScreenTable();
  std::lock_guard lock(t.mutex);
  t.newsfeed = std::move(factory);
}

void VXShellScreens::registerWidgetWriter(WidgetFactory factory) {
  auto& t = shellScreenTable();
  std::lock_guard lock(t.mutex);
  t.widget = std::move(factory);
}

void VXShellScreens::unregisterAll() {
  auto& t = shellScreenTable();
  std::lock_guard lock(t.mutex);
  t.screens.clear();
  t.newsfeed = {};
  t.widget = {};
}

std::shared_ptr<platform::ui::ViewController> VXShellScreens::makeScreen(const std::string& name) {
  // The copy outlives the lock: a factory may itself call this class without deadlocking on the
  // non-recursive mutex, and a concurrent unregisterAll cannot destroy it while it runs.
  Factory factory;
  {
    auto& t = shellScreenTable();
    std::lock_guard lock(t.mutex);
    if (auto it = t.screens.find(name); it != t.screens.end())
      factory = it->second;
  }
  return factory ? factory() : nullptr;
}

std::shared_ptr<platform::ui::ViewController> VXShellScreens::makeNewsfeed(
    std::weak_ptr<VXNewsfeedViewControllerDelegate> delegate,
    bool needsLogin) {
  NewsfeedFactory factory;
  {
    auto& t = shellScreenTable();
    std::lock_guard lock(t.mutex);
    factory = t.newsfeed;
  }
  return factory ? factory(std::move(delegate), needsLogin) : nullptr;
}

std::shared_ptr<VXWidgetWriter> VXShellScreens::makeWidgetWriter() {
  WidgetFactory factory;
  {
    auto& t = shellScreenTable();
    std::lock_guard lock(t.mutex);
    factory = t.widget;
  }
  return factory ? factory() : nullptr;
}
