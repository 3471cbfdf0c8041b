/*
 * Runs modules through start, save and shutdown and checks what reaches the property list file of
 * their states and what comes back from it. The file maps a class name to that module's entries:
 * the automatic ones, registered by key path in the constructor, and own ones added by saveState.
 * A start restores them, and a save avoids needless work by comparing with the file and with the
 * module's savedStateRevision. Modules are reached through sharedModule, so a test shuts one
 * framework down before it starts the next.
 */
#include "src/framework/core/vx_framework_state_storage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/app_home.h"
#include "platform/foundation/property_list.h"
#include "src/framework/core/vx_framework.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::Dictionary;
using platform::PropertyListSerialization;
using platform::Value;

class Progress {
 public:
  int currentItemIndex = 0;
};

// Saves two members automatically, one through key-path accessors, plus an own entry.
class StatefulModule : public VXFrameworkModule {
  VX_MODULE(StatefulModule)

 public:
  StatefulModule() {
    // The member itself is registered, not its present value, so a save reads what it holds then
    // and a restore writes into it.
    registerAutoSavedProperty("activeSessionObjectId", activeSessionObjectId);
    registerAutoSavedProperty("counter", counter);
    registerAutoSavedProperty(
        "progress.currentItemIndex", [this] { return Value(progress.currentItemIndex); },
        [this](const Value& v) { progress.currentItemIndex = v.intValue(); });
  }
  // A null entry is left out, so a module without one saves its automatic entries alone.
  void saveState(Dictionary& state) override {
    if (!ownEntry.isNull())
      state["own"] = ownEntry;
  }
  // What is loaded goes into a member of its own, not into ownEntry, so a restored entry isn't
  // mistaken for one the test has set. The counter tells a call without the entry from no call at
  // all.
  void loadState(const Dictionary& state) override {
    ++loadStateCalls;
    auto it = state.find("own");
    loadedOwn = it == state.end() ? Value() : it->second;
  }

  std::optional<std::string> activeSessionObjectId;
  long counter = 0;
  Progress progress;
  Value ownEntry;
  Value loadedOwn;
  int loadStateCalls = 0;
};

// Its one saved member is optional, so while that is unset the module has nothing to save. This
// makes it the case for entries that are missing from the file or have to be removed.
class QuietModule : public VXFrameworkModule {
  VX_MODULE(QuietModule)

 public:
  QuietModule() { registerAutoSavedProperty("name", name); }
  void loadState(const Dictionary&) override { ++loadStateCalls; }
  std::optional<std::string> name;
  int loadStateCalls = 0;
};

// Tells the revision of its own entries, as a module with costly entries does; can be told to
// overwrite its automatic entry.
class RevisionModule : public VXFrameworkModule {
  VX_MODULE(RevisionModule)

 public:
  RevisionModule() { registerAutoSavedProperty("count", count); }
  void saveState(Dictionary& state) override {
    ++saveStateCalls;
    state["records"] = records;
    // Replaces the automatic entry of the same key. The tests never give count a negative value,
    // so -1 in the file can come only from here.
    if (overwritesCount)
      state["count"] = Value(-1);
  }
  // Speaks for the own entries alone: a change of count needs no new revision, but a change of
  // records does, or a save goes on using the entries built earlier.
  std::uint64_t savedStateRevision() const override { return revision; }

  long count = 0;
  Value records;
  std::uint64_t revision = 1;
  bool overwritesCount = false;
  int saveStateCalls = 0;
};

class VXFrameworkStateStorageTest : public testing::Test {
 protected:
  // Each call makes a new framework from the module classes, so whatever a module holds beyond its
  // initial values after a start was read from the file.
  std::shared_ptr<VXFramework> start() {
    auto framework = VXFramework::create(path);
    framework->initializeFrameworkWithDelegate(
        nullptr, {&StatefulModule::moduleClass(), &QuietModule::moduleClass(),
                  &RevisionModule::moduleClass()});
    return framework;
  }
  // A file that is missing or can't be parsed gives a null value, which isn't a dictionary; the
  // reset test relies on that difference.
  Value readFile() {
    auto read = PropertyListSerialization::propertyListWithContentsOfFile(path);
    return read.ok() ? *read : Value();
  }

  kv::test::TempDir dir;
  std::string path = (dir / "VXFrameworkStates.plist").string();
};

TEST_F(VXFrameworkStateStorageTest, StatesSurviveARestart) {
  {
    auto framework = start();
    auto module = StatefulModule::sharedModule();
    module->activeSessionObjectId = "x-coredata://session/7";
    module->counter = 42;
    module->progress.currentItemIndex = 3;
    module->ownEntry = Value::array({"a", 1});
    framework->saveStatesForAllModules();
    framework->shutdown();
  }
  Value file = readFile();
  EXPECT_EQ(file["StatefulModule"]["counter"], Value(42));
  EXPECT_FALSE(file.contains("QuietModule")) << "nothing to save: no entry";

  auto framework = start();
  auto module = StatefulModule::sharedModule();
  EXPECT_EQ(module->activeSessionObjectId, "x-coredata://session/7");
  EXPECT_EQ(module->counter, 42);
  EXPECT_EQ(module->progress.currentItemIndex, 3);
  EXPECT_EQ(module->loadedOwn, Value::array({"a", 1}));
  EXPECT_EQ(module->loadStateCalls, 1);
  // No entry was written for this module, so its loadState isn't called, not even with an empty
  // dictionary.
  EXPECT_EQ(QuietModule::sharedModule()->loadStateCalls, 0);
  framework->shutdown();
}

TEST_F(VXFrameworkStateStorageTest, EmptyStateRemovesEntryAndUnknownClassesStay) {
  // One entry with content, one for a class that isn't registered and one that is empty; each
  // takes a different way through restore and save.
  Value seed = Value::dictionary({{"QuietModule", Value::dictionary({{"name", "old"}})},
                                  {"RetiredModule", Value::dictionary({{"k", 1}})},
                                  {"StatefulModule", Value(Dictionary())}});
  ASSERT_TRUE(PropertyListSerialization::writePropertyListToFile(seed, path).ok());

  auto framework = start();
  EXPECT_EQ(QuietModule::sharedModule()->name, "old");
  EXPECT_EQ(QuietModule::sharedModule()->loadStateCalls, 1);
  EXPECT_EQ(StatefulModule::sharedModule()->loadStateCalls, 0) << "empty entry: no loadState";

  // With the name unset there is nothing left to save, and the old entry must go from the file, or
  // the next start would bring the name back.
  QuietModule::sharedModule()->name.reset();
  framework->saveStatesForAllModules();
  Value file = readFile();
  EXPECT_FALSE(file.contains("QuietModule"));
  EXPECT_EQ(file["RetiredModule"]["k"], Value(1));
  // The stateful module saves its scalars even when zero.
  EXPECT_EQ(file["StatefulModule"]["counter"], Value(0));
  framework->shutdown();
}

TEST_F(VXFrameworkStateStorageTest, RestoreSetsOnlyStoredKeyPaths) {
  Value seed = Value::dictionary({{"StatefulModule", Value::dictionary({{"counter", 5}})}});
  ASSERT_TRUE(PropertyListSerialization::writePropertyListToFile(seed, path).ok());
  // The module's own value for a key path missing from the file stays.
  auto framework = VXFramework::create(path);
  // Making the module beforehand allows a value to be set ahead of the restore. The file holds
  // only the counter, so that becomes 5 while the index stays 9.
  auto premade = std::make_shared<StatefulModule>();
  premade->progress.currentItemIndex = 9;
  framework->initializeFrameworkWithDelegate(nullptr, {}, {premade});
  EXPECT_EQ(premade->counter, 5);
  EXPECT_EQ(premade->progress.currentItemIndex, 9);
  framework->shutdown();
}

TEST_F(VXFrameworkStateStorageTest, ValueWithoutPlistFormIsSkippedOthersAreSaved) {
  auto framework = start();
  auto module = StatefulModule::sharedModule();
  module->counter = 11;
  // A bare object can't be written to a property list. Only this one key may be lost: the counter
  // in the same module and the other module's name are still saved.
  module->ownEntry = Value(std::make_shared<platform::Object>());
  QuietModule::sharedModule()->name = "kept";
  framework->saveStatesForAllModules();
  Value file = readFile();
  EXPECT_EQ(file["StatefulModule"]["counter"], Value(11));
  EXPECT_FALSE(file["StatefulModule"].contains("own"));
  EXPECT_EQ(file["QuietModule"]["name"], Value("kept"));
  framework->shutdown();
}

TEST_F(VXFrameworkStateStorageTest, CorruptOrDeletedFileStartsEmptyAndResetWritesEmpty) {
  {
    std::ofstream out(path);
    // Breaks off inside a key, so the parser fails and the start goes on with no states; the next
    // save then replaces the broken file.
    out << "<plist><dict><key>broken";
  }
  auto framework = start();
  EXPECT_EQ(StatefulModule::sharedModule()->loadStateCalls, 0);
  EXPECT_TRUE(framework->stateStorage().stateDictionary().empty());
  StatefulModule::sharedModule()->counter = 1;
  framework->saveStatesForAllModules();
  EXPECT_EQ(readFile()["StatefulModule"]["counter"], Value(1));
  framework->resetStatesForAllModules();
  // After a reset the file is still there and holds an empty dictionary. The type is checked as
  // well because an unreadable file could also come out with nothing in it.
  EXPECT_TRUE(readFile().isDictionary());
  EXPECT_EQ(readFile().count(), 0u);
  framework->shutdown();

  std::filesystem::remove(path);
  auto again = start();
  EXPECT_EQ(StatefulModule::sharedModule()->counter, 0);
  again->shutdown();
}

// Every save asks for a write; the file is replaced only when what it would hold differs from
// what it holds.
TEST_F(VXFrameworkStateStorageTest, TheFileIsReplacedOnlyWhenItsStatesChanged) {
  // The change is made between two saves, and replaced tells whether the second of them has to
  // write the file.
  struct Case {
    const char* what;
    std::function<void(const std::string& path)> change;
    bool replaced;
  };
  const Case cases[] = {
      {"nothing changed", [](const std::string&) {}, false},
      {"a saved member changed", [](const std::string&) { ++StatefulModule::sharedModule()->counter; },
       true},
      {"an own entry turned from integer to real",
       [](const std::string&) { StatefulModule::sharedModule()->ownEntry = Value(1.0); }, true},
      {"the file was deleted", [](const std::string& p) { std::filesystem::remove(p); }, true},
      {"the file was overwritten",
       [](const std::string& p) {
         // Here the modules hold just what they held at the first save and only the file differs,
         // so a comparison with the last saved states alone would miss it.
         ASSERT_TRUE(PropertyListSerialization::writePropertyListToFile(
             Value::dictionary({{"Other", Value::dictionary({{"k", 1}})}}), p));
       },
       true},
  };
  // A replaced file shows by a new inode number, which a look at its content couldn't tell when
  // the states are equal. A missing file gives 0.
  auto inode = [&] {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts without a file, so nothing saved in the case before is restored into this
    // one.
    std::filesystem::remove(path);
    auto framework = start();
    StatefulModule::sharedModule()->ownEntry = Value(1);
    framework->saveStatesForAllModules();
    const Value before = readFile();
    const auto written = inode();
    ASSERT_NE(written, 0u);
    c.change(path);
    // Taken after the change, since a change may itself replace or delete the file. For the
    // deleted file this is 0, and the save's new file then counts as replaced.
    const auto changed = inode();
    framework->saveStatesForAllModules();
    EXPECT_EQ(inode() != changed, c.replaced);
    EXPECT_EQ(readFile()["StatefulModule"]["counter"],
              Value(static_cast<std::int64_t>(StatefulModule::sharedModule()->counter)));
    // Compares the types because 1 and 1.0 are the same number; a save that took them for equal
    // would leave the integer in the file.
    EXPECT_EQ(readFile()["StatefulModule"]["own"].type(),
              StatefulModule::sharedModule()->ownEntry.type());
    EXPECT_FALSE(readFile().contains("Other"));
    if (!c.replaced) {
      EXPECT_EQ(readFile(), before);
    }
    framework->shutdown();
  }
}

// A module's own entries are built again only when its revision changes; every save still
// writes what the module holds then.
TEST_F(VXFrameworkStateStorageTest, OwnEntriesOfAnUnchangedRevisionAreNotBuiltAgain) {
  // The count and records are what both memory and file must hold after the second save, whether
  // or not saveState was called for it.
  struct Case {
    const char* what;
    std::function<void(RevisionModule&, VXFramework&)> change;
    bool built;  // saveState was called
    long count;
    const char* records;
  };
  const Case cases[] = {
      {"nothing changed", [](RevisionModule&, VXFramework&) {}, false, 5, "first"},
      {"an automatic entry changed", [](RevisionModule& m, VXFramework&) { m.count = 6; }, false,
       6, "first"},
      {"a new revision",
       [](RevisionModule& m, VXFramework&) {
         // The new records and the new revision go together; with the revision left as it was, the
         // save would write "first" again.
         m.records = Value("second");
         ++m.revision;
       },
       true, 5, "second"},
      {"the stored entry was changed by someone else",
       [](RevisionModule&, VXFramework& f) {
         // Changes the stored entry behind the module's back. The save must put back "first" and
         // drop the stray key without calling saveState, so the built entries can't simply be
         // taken from this dictionary.
         f.stateStorage().stateDictionary()["RevisionModule"] =
             Value::dictionary({{"count", 5}, {"records", "edited"}, {"stray", 1}});
       },
       false, 5, "first"},
      {"the states were reset",
       [](RevisionModule&, VXFramework& f) { f.stateStorage().resetModuleStates(); }, false, 5,
       "first"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(path);
    auto framework = start();
    auto module = RevisionModule::sharedModule();
    module->count = 5;
    module->records = Value("first");
    framework->saveStatesForAllModules();
    // The first save has to build the entries, so the count stands at 1; after the second it is 2
    // if they were built again and still 1 if not.
    ASSERT_EQ(module->saveStateCalls, 1);
    c.change(*module, *framework);
    framework->saveStatesForAllModules();
    EXPECT_EQ(module->saveStateCalls, c.built ? 2 : 1);
    const Value expected = Value::dictionary({{"count", c.count}, {"records", c.records}});
    EXPECT_EQ(framework->stateStorage().stateDictionary().at("RevisionModule"), expected);
    EXPECT_EQ(readFile()["RevisionModule"], expected);
    framework->shutdown();
  }
}

// A module that writes over its own automatic entries is asked on every save.
TEST_F(VXFrameworkStateStorageTest, AModuleOverwritingAnAutomaticEntryIsAlwaysAsked) {
  auto framework = start();
  auto module = RevisionModule::sharedModule();
  module->overwritesCount = true;
  module->records = Value("r");
  // The revision stays the same through all three saves, yet saveState is called each time, and
  // the file gets -1 and not the 1, 2 or 3 in the member.
  for (int i = 1; i <= 3; ++i) {
    module->count = i;
    framework->saveStatesForAllModules();
    EXPECT_EQ(module->saveStateCalls, i);
    EXPECT_EQ(readFile()["RevisionModule"]["count"], Value(-1));
  }
  framework->shutdown();
}

// A file written by an earlier version in the binary format is read, and the next save writes
// the states again.
TEST_F(VXFrameworkStateStorageTest, ABinaryFileIsReadAndReplacedOnTheNextSave) {
  Value seed = Value::dictionary({{"StatefulModule", Value::dictionary({{"counter", 8}})}});
  ASSERT_TRUE(PropertyListSerialization::writePropertyListToFile(
      seed, path, platform::PropertyListFormat::Binary));
  auto framework = start();
  EXPECT_EQ(StatefulModule::sharedModule()->counter, 8);
  framework->saveStatesForAllModules();
  // Starts out as the format the file had before the save, so the XML found below must have been
  // reported by the read.
  platform::PropertyListFormat format = platform::PropertyListFormat::Binary;
  auto read = PropertyListSerialization::propertyListWithContentsOfFile(path, &format);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(format, platform::PropertyListFormat::XML);
  EXPECT_EQ((*read)["StatefulModule"]["counter"], Value(8));
  framework->shutdown();
}

TEST(VXFrameworkStateStorageDefaults, LivesInDocuments) {
  VXFrameworkStateStorage storage;
  // Only the end of the path is compared, since the part before it depends on the app home of the
  // process.
  EXPECT_TRUE(storage.storageFilePath().ends_with("/Documents/VXFrameworkStates.plist"))
      << storage.storageFilePath();
}

// The process's container keeps each app home's states in that home: started again in another
// home (as tests start the app), it reads and writes that home's file, never the first one's.
TEST(VXFrameworkStateStorageDefaults, FollowTheAppHome) {
  kv::test::TempDir first("kv-states-first"), second("kv-states-second");
  const std::string before = platform::appHome();
  // Made without a path, and the same framework serves all three runs, so it has to find the file
  // anew at each start and not hold on to the first one.
  auto framework = VXFramework::create();
  // Plays one launch in the given home. Home and folders must be set up before the start, which
  // looks for the states there. The counter is read before it is overwritten, so the result is
  // what the start restored.
  auto runIn = [&](const kv::test::TempDir& home, long counter) {
    platform::setAppHome(home.path().string());
    platform::createAppFolders();
    framework->initializeFrameworkWithDelegate(nullptr, {&StatefulModule::moduleClass()});
    const long loaded = StatefulModule::sharedModule()->counter;
    StatefulModule::sharedModule()->counter = counter;
    framework->saveStatesForAllModules();
    framework->shutdown();
    return loaded;
  };
  auto counterIn = [](const kv::test::TempDir& home) {
    auto read = PropertyListSerialization::propertyListWithContentsOfFile(
        (home / "Documents" / "VXFrameworkStates.plist").string());
    return read.ok() ? (*read)["StatefulModule"]["counter"] : Value();
  };
  // The first home starts at 0 and saves 1. The second must start at 0 too, not at 1, and saves 2.
  // Back in the first home, the 1 is found again, untouched by the run in between.
  EXPECT_EQ(runIn(first, 1), 0);
  EXPECT_EQ(runIn(second, 2), 0) << "the first home's states were read in the second";
  EXPECT_EQ(counterIn(first), Value(1));
  EXPECT_EQ(counterIn(second), Value(2));
  EXPECT_EQ(runIn(first, 3), 1);
  // The app home is process-wide; left as it is, it would still point into a temporary directory
  // of this test.
  platform::setAppHome(before);
}

}  // namespace
