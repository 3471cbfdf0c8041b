#include <gtest/gtest.h>

#include <functional>

#include "platform/coredata/detail/change_set.h"
#include "platform/coredata/detail/pending_changes.h"
#include "platform/coredata/managed_object_context.h"
#include "platform/foundation/run_loop.h"
#include "tests/platform/coredata/test_model.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

using namespace platform;
using namespace platform::coredata;

constexpr int kListed = 50;

// A main context over a private root context over a file, as the app stacks them; the main
// context gives new objects their permanent IDs before it saves, as the app does, unless told
// to keep its temporary IDs.
struct HandoverStack {
  TempDir dir;
  std::string path = (dir / "Handover.sqlite").string();
  std::shared_ptr<ManagedObjectModel> model = makeTestModel();
  PersistentStoreCoordinatorPtr coordinator;
  ManagedObjectContextPtr root = ManagedObjectContext::create(ConcurrencyType::PrivateQueue);
  ManagedObjectContextPtr main = child(root);
  ManagedObjectPtr info;
  bool permanentIDs;

  explicit HandoverStack(bool permanentIDs = true) : permanentIDs(permanentIDs) {
    EXPECT_TRUE(model->finalize());
    coordinator = PersistentStoreCoordinator::create(model);
    EXPECT_TRUE(coordinator->addPersistentStore(StoreType::SQLite, path));
    root->setPersistentStoreCoordinator(coordinator);
    info = main->insertNewObject("LocationInfo");
    for (int i = 0; i < kListed; ++i)
      add(main, info, i);
    saveMain();
    saveRoot();
  }
  static ManagedObjectContextPtr child(const ManagedObjectContextPtr& parent) {
    auto c = ManagedObjectContext::create(ConcurrencyType::MainQueue);
    c->setParentContext(parent);
    return c;
  }
  static ManagedObjectPtr add(const ManagedObjectContextPtr& c,
                              const ManagedObjectPtr& owner,
                              int stamp,
                              size_t at = SIZE_MAX) {
    auto l = c->insertNewObject("Location");
    EXPECT_TRUE(l->setValue("unixTimestamp", Value(stamp)));
    EXPECT_TRUE(owner->insertObject("locations", l, at));
    return l;
  }
  void saveMain() {
    auto inserted = main->insertedObjects();
    if (permanentIDs && !inserted.empty()) {
      ASSERT_TRUE(main->obtainPermanentIDsForObjects(inserted));
    }
    ASSERT_TRUE(main->save());
  }
  void saveRoot() {
    Status st;
    root->performBlockAndWait([&] { st = root->save(); });
    ASSERT_TRUE(st) << st.error().localizedDescription();
  }
  // Runs on the root's queue with the root's copy of the list's owner.
  void inRoot(const std::function<void(const ManagedObjectPtr&)>& fn) {
    root->performBlockAndWait([&] {
      auto mine = root->existingObjectWithID(info->objectID());
      ASSERT_TRUE(mine);
      fn(*mine);
    });
  }
  std::vector<std::int64_t> rootStamps() {
    std::vector<std::int64_t> out;
    inRoot([&](const ManagedObjectPtr& o) { out = stampsIn(o); });
    return out;
  }
  // The list as a store opened anew reads it.
  std::vector<std::int64_t> storedStamps() {
    auto other = PersistentStoreCoordinator::create(model);
    EXPECT_TRUE(other->addPersistentStore(StoreType::SQLite, path));
    auto c = ManagedObjectContext::create(ConcurrencyType::MainQueue);
    c->setPersistentStoreCoordinator(other);
    // The child kept its temporary IDs: the root's copy names the row.
    std::string uri;
    inRoot([&](const ManagedObjectPtr& o) { uri = o->objectID().URIRepresentation(); });
    auto id = other->managedObjectIDForURIRepresentation(uri);
    EXPECT_TRUE(id);
    if (!id)
      return {};
    auto o = c->existingObjectWithID(*id);
    EXPECT_TRUE(o);
    return o ? stampsIn(*o) : std::vector<std::int64_t>();
  }
  static std::vector<std::int64_t> stampsIn(const ManagedObjectPtr& owner) {
    std::vector<std::int64_t> out;
    for (const auto& l : owner->objectsForKey("locations"))
      out.push_back(l->valueForKey("unixTimestamp").integerValue());
    return out;
  }
};

ManagedObjectPtr listed(const ManagedObjectPtr& owner, size_t at) {
  return owner->objectsForKey("locations").at(at);
}

// However the child changed a long list since its last save, the root ends up with the child's
// list, in memory and in the file, and so it does after one more member on top.
TEST(CoreDataListHandover, TheParentHoldsTheChildsListAfterEveryKindOfChange) {
  struct Case {
    const char* name;
    std::function<void(HandoverStack&)> change;
    bool permanentIDs = true;
  };
  const std::vector<Case> cases{
      {"appended", [](HandoverStack& s) {
         HandoverStack::add(s.main, s.info, 100);
         HandoverStack::add(s.main, s.info, 101);
       }},
      {"inserted in the middle",
       [](HandoverStack& s) { HandoverStack::add(s.main, s.info, 100, 25); }},
      {"removed from the middle and the end",
       [](HandoverStack& s) {
         ASSERT_TRUE(s.info->removeObject("locations", listed(s.info, 10)));
         ASSERT_TRUE(s.info->removeObject("locations", listed(s.info, kListed - 2)));
       }},
      {"moved to the front", [](HandoverStack& s) {
         ASSERT_TRUE(s.info->insertObject("locations", listed(s.info, 30), 0));
       }},
      {"emptied", [](HandoverStack& s) {
         for (const auto& l : s.info->objectsForKey("locations"))
           ASSERT_TRUE(s.info->removeObject("locations", l));
       }},
      // The child never took permanent IDs: the root knows the members by the IDs its own
      // saves gave them.
      {"appended by temporary IDs",
       [](HandoverStack& s) { HandoverStack::add(s.main, s.info, 100); }, false},
      {"a member saved before moves behind a new one",
       [](HandoverStack& s) {
         auto earlier = HandoverStack::add(s.main, s.info, 100);
         s.saveMain();
         s.saveRoot();
         ASSERT_TRUE(earlier->objectID().isTemporaryID());
         HandoverStack::add(s.main, s.info, 101);
         ASSERT_TRUE(s.info->insertObject("locations", earlier, kListed + 1));
       },
       false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    HandoverStack s(k.permanentIDs);
    k.change(s);
    const auto expected = HandoverStack::stampsIn(s.info);
    s.saveMain();
    EXPECT_EQ(s.rootStamps(), expected);
    s.saveRoot();
    EXPECT_EQ(s.storedStamps(), expected);

    HandoverStack::add(s.main, s.info, 200);
    auto more = expected;
    more.push_back(200);
    s.saveMain();
    EXPECT_EQ(s.rootStamps(), more);
    s.saveRoot();
    EXPECT_EQ(s.storedStamps(), more);
  }
}

// The parent changed the same list since the child loaded it, without saving: the child's save
// still leaves the parent with exactly the child's list, as when lists went whole.
TEST(CoreDataListHandover, TheChildsListReplacesTheParentsUnsavedChangesToIt) {
  struct Case {
    const char* name;
    std::function<void(const ManagedObjectPtr& inRoot)> parentChange;
    std::function<void(HandoverStack&)> childChange;
  };
  const std::vector<Case> cases{
      {"parent moved a member the child keeps",
       [](const ManagedObjectPtr& o) {
         ASSERT_TRUE(o->insertObject("locations", listed(o, 40), 5));
       },
       [](HandoverStack& s) { HandoverStack::add(s.main, s.info, 100); }},
      {"parent swapped the last two, the child removed them",
       [](const ManagedObjectPtr& o) {
         ASSERT_TRUE(o->insertObject("locations", listed(o, kListed - 1), kListed - 2));
       },
       [](HandoverStack& s) {
         ASSERT_TRUE(s.info->removeObject("locations", listed(s.info, kListed - 1)));
         ASSERT_TRUE(s.info->removeObject("locations", listed(s.info, kListed - 2)));
         HandoverStack::add(s.main, s.info, 100);
       }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    HandoverStack s;
    ASSERT_EQ(s.info->countForKey("locations"), static_cast<size_t>(kListed));
    s.inRoot(k.parentChange);
    k.childChange(s);
    const auto expected = HandoverStack::stampsIn(s.info);
    s.saveMain();
    EXPECT_EQ(s.rootStamps(), expected);
    s.saveRoot();
    EXPECT_EQ(s.storedStamps(), expected);
  }
}

// Two children of one parent: what the second saves must not be laid onto the list the first
// changed before it.
TEST(CoreDataListHandover, ASiblingsSaveInBetweenIsNotMistakenForTheListTheChildLoaded) {
  HandoverStack s;
  auto other = HandoverStack::child(s.root);
  auto theirs = other->existingObjectWithID(s.info->objectID());
  ASSERT_TRUE(theirs);
  ASSERT_EQ((*theirs)->countForKey("locations"), static_cast<size_t>(kListed));

  ASSERT_TRUE(s.info->insertObject("locations", listed(s.info, 40), 5));
  s.saveMain();
  HandoverStack::add(other, *theirs, 100);
  const auto expected = HandoverStack::stampsIn(*theirs);
  ASSERT_TRUE(other->save());
  EXPECT_EQ(s.rootStamps(), expected);
}

// A context merging its parent's saves sees the parent's list, however the save handed it on,
// and saves its own change to it back into the parent.
TEST(CoreDataListHandover, AChildMergingItsParentsSavesFollowsTheList) {
  HandoverStack s;
  auto below = HandoverStack::child(s.main);
  below->observeAndMergeChangesFrom(s.main);
  auto mine = below->existingObjectWithID(s.info->objectID());
  ASSERT_TRUE(mine);
  ASSERT_EQ((*mine)->countForKey("locations"), static_cast<size_t>(kListed));

  HandoverStack::add(s.main, s.info, 100);
  HandoverStack::add(s.main, s.info, 101);
  s.saveMain();
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(HandoverStack::stampsIn(*mine), HandoverStack::stampsIn(s.info));

  HandoverStack::add(below, *mine, 102);
  ASSERT_TRUE(below->save());
  EXPECT_EQ(HandoverStack::stampsIn(s.info), HandoverStack::stampsIn(*mine));
  s.saveMain();
  s.saveRoot();
  EXPECT_EQ(s.storedStamps(), HandoverStack::stampsIn(*mine));
}

// Saving one new member of a long list hands on that member, not the list: into the parent and
// in the root's report of what it stored.
TEST(CoreDataListHandover, AnAppendedMemberIsHandedOnWithoutTheRestOfTheList) {
  HandoverStack s;
  std::vector<size_t> handed;
  auto token = NotificationCenter::defaultCenter().addObserver(
      kManagedObjectContextDidSaveNotification, nullptr, [&](const Notification& n) {
        auto cs = n.userInfo[detail::kChangesKey].asObjectOf<detail::ChangeSet>();
        ASSERT_TRUE(cs);
        for (const auto& oc : cs->updated) {
          for (const auto& l : oc.lists)
            handed.push_back(l.members.size());
        }
      });
  for (int round = 0; round < 3; ++round) {
    HandoverStack::add(s.main, s.info, 100 + round);
    s.saveMain();
    s.saveRoot();
  }
  EXPECT_EQ(handed, std::vector<size_t>(6, 1u));
  EXPECT_EQ(s.storedStamps().size(), static_cast<size_t>(kListed + 3));
}

// A child deletes every row of a long list whose rows the root no longer holds: they leave the
// file with the list.
TEST(CoreDataListHandover, RowsAChildDeletesLeaveTheFileWhenTheRootHoldsNoneOfThem) {
  HandoverStack s;
  HandoverStack::add(s.main, s.info, 100);
  s.saveMain();
  s.saveRoot();
  for (const auto& l : s.info->objectsForKey("locations")) {
    ASSERT_TRUE(s.info->removeObject("locations", l));
    s.main->deleteObject(l);
  }
  s.saveMain();
  s.saveRoot();
  EXPECT_TRUE(s.storedStamps().empty());
  auto c = ManagedObjectContext::create(ConcurrencyType::MainQueue);
  c->setPersistentStoreCoordinator(s.coordinator);
  auto n = c->countForFetchRequest(FetchRequest::withEntityName("Location"));
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, 0u);
}

}  // namespace
}  // namespace kv::test
