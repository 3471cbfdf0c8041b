#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/coredata/managed_object_context.h"
#include "tests/platform/coredata/test_model.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

using namespace platform;
using namespace platform::coredata;

// An owner entity with its list of members, ordered or not.
struct ListKind {
  const char* name;
  const char* owner;
  const char* tag;  // the owner's string attribute that names it
  const char* list;
  const char* member;
  const char* inverse;
  const char* stamp;  // the member's number
};

const ListKind kOrdered{"ordered",  "LocationInfo", "sessionObjectId", "locations",
                        "Location", "locationInfo", "unixTimestamp"};
const ListKind kUnordered{"unordered",   "SessionInfo",       "userId", "sessions", "Session",
                          "sessionInfo", "startUnixTimestamp"};

// Who creates the objects and who changes them later, below a root over a file and a main
// context. The creator never asks for permanent IDs, so it keeps the temporary ones after the
// root stored the rows.
enum class Changer { Creator, LaterChildOfMain };
struct StackShape {
  const char* name;
  bool creatorIsMain;
  Changer changer;
  // Main gives what it saves permanent IDs first, as the app's main context does.
  bool mainTakesPermanentIDs = false;
};

struct KeptTemporaryStack {
  TempDir dir;
  std::string path = (dir / "Kept.sqlite").string();
  std::shared_ptr<ManagedObjectModel> model = makeTestModel();
  ManagedObjectContextPtr root = ManagedObjectContext::create(ConcurrencyType::PrivateQueue);
  ManagedObjectContextPtr main = ManagedObjectContext::create(ConcurrencyType::MainQueue);
  ManagedObjectContextPtr creator;
  ManagedObjectContextPtr changer;

  bool mainTakesPermanentIDs;

  explicit KeptTemporaryStack(const StackShape& shape)
      : mainTakesPermanentIDs(shape.mainTakesPermanentIDs) {
    EXPECT_TRUE(model->finalize());
    auto coordinator = PersistentStoreCoordinator::create(model);
    EXPECT_TRUE(coordinator->addPersistentStore(StoreType::SQLite, path));
    root->setPersistentStoreCoordinator(coordinator);
    main->setParentContext(root);
    creator = shape.creatorIsMain ? main : childOf(main);
  }
  static ManagedObjectContextPtr childOf(const ManagedObjectContextPtr& parent) {
    auto c = ManagedObjectContext::create(ConcurrencyType::MainQueue);
    c->setParentContext(parent);
    return c;
  }
  // Saves the context and every one below it, down to the file.
  void saveDown(const ManagedObjectContextPtr& from) {
    for (auto c = from; c; c = c->parentContext()) {
      Status st;
      c->performBlockAndWait([&] {
        if (c == main && mainTakesPermanentIDs)
          st = c->obtainPermanentIDsForObjects(c->insertedObjects());
        if (st)
          st = c->save();
      });
      ASSERT_TRUE(st) << st.error().localizedDescription();
    }
  }
  ManagedObjectPtr ownerIn(const ManagedObjectContextPtr& c, const ListKind& k, const char* tag) {
    FetchRequest req;
    req.entityName = k.owner;
    req.predicate = *Predicate::parse(std::string(k.tag) + " == %@", {Value(tag)});
    ManagedObjectPtr found;
    c->performBlockAndWait([&] {
      auto r = c->executeFetchRequest(req);
      ASSERT_TRUE(r);
      ASSERT_EQ(r->size(), 1u) << tag;
      found = r->front();
    });
    return found;
  }
  static std::vector<std::int64_t> stampsIn(const ManagedObjectPtr& owner, const ListKind& k) {
    std::vector<std::int64_t> out;
    for (const auto& m : owner->objectsForKey(k.list))
      out.push_back(m->valueForKey(k.stamp).integerValue());
    if (std::string(k.name) == "unordered")
      std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<std::int64_t> stampsIn(const ManagedObjectContextPtr& c,
                                     const ListKind& k,
                                     const char* tag) {
    auto owner = ownerIn(c, k, tag);
    std::vector<std::int64_t> out;
    c->performBlockAndWait([&] { out = owner ? stampsIn(owner, k) : out; });
    return out;
  }
  // The lists as a store opened anew reads them (by the members' foreign keys).
  std::vector<std::int64_t> storedStamps(const ListKind& k, const char* tag) {
    auto other = PersistentStoreCoordinator::create(model);
    EXPECT_TRUE(other->addPersistentStore(StoreType::SQLite, path));
    auto c = ManagedObjectContext::create(ConcurrencyType::MainQueue);
    c->setPersistentStoreCoordinator(other);
    return stampsIn(c, k, tag);
  }
};

// Owners "a" and "b"; "a" lists members 1, 2 and 3, "b" none. The creator saves them down to the
// file and lets go of the members, so they are read again from below.
struct Owners {
  ManagedObjectPtr a, b;
};
Owners createAndStore(KeptTemporaryStack& s, const ListKind& k) {
  Owners o;
  o.a = s.creator->insertNewObject(k.owner);
  o.b = s.creator->insertNewObject(k.owner);
  EXPECT_TRUE(o.a->setValue(k.tag, Value("a")));
  EXPECT_TRUE(o.b->setValue(k.tag, Value("b")));
  for (int i = 1; i <= 3; ++i) {
    auto m = s.creator->insertNewObject(k.member);
    EXPECT_TRUE(m->setValue(k.stamp, Value(i)));
    EXPECT_TRUE(o.a->addObject(k.list, m));
  }
  s.saveDown(s.creator);
  EXPECT_TRUE(o.a->objectID().isTemporaryID());
  return o;
}

ManagedObjectPtr memberWithStamp(const ManagedObjectPtr& owner, const ListKind& k, int stamp) {
  for (const auto& m : owner->objectsForKey(k.list)) {
    if (m->valueForKey(k.stamp).integerValue() == stamp)
      return m;
  }
  return nullptr;
}

const std::vector<StackShape> kShapes{
    {"main creates and changes", true, Changer::Creator},
    {"a child of main creates and changes", false, Changer::Creator},
    {"main creates, a child made later changes", true, Changer::LaterChildOfMain},
    {"a child of main creates, another made later changes", false, Changer::LaterChildOfMain},
    {"a child of main creates and changes, main saves by permanent IDs", false, Changer::Creator,
     true},
};

// The context that changes the stored objects, and the owners as it knows them.
Owners changerOwners(KeptTemporaryStack& s, const StackShape& shape, const ListKind& k, Owners o) {
  if (shape.changer == Changer::Creator) {
    s.changer = s.creator;
    return o;
  }
  s.changer = KeptTemporaryStack::childOf(s.main);
  return {s.ownerIn(s.changer, k, "a"), s.ownerIn(s.changer, k, "b")};
}

// A member taken out of a list, deleted, or moved to another list leaves it for good: in the
// context that changed it, in the root, and in the file, where lists are read by foreign key.
TEST(CoreDataKeptTemporaryIDs, ListChangesOfStoredRowsReachTheFile) {
  struct Op {
    const char* name;
    std::function<void(const ManagedObjectContextPtr&, const Owners&, const ListKind&)> change;
    std::vector<std::int64_t> a, b;
  };
  const std::vector<Op> ops{
      {"removed from the list",
       [](const ManagedObjectContextPtr&, const Owners& o, const ListKind& k) {
         ASSERT_TRUE(o.a->removeObject(k.list, memberWithStamp(o.a, k, 2)));
       },
       {1, 3},
       {}},
      {"deleted",
       [](const ManagedObjectContextPtr& c, const Owners& o, const ListKind& k) {
         c->deleteObject(memberWithStamp(o.a, k, 2));
       },
       {1, 3},
       {}},
      {"moved to another owner",
       [](const ManagedObjectContextPtr&, const Owners& o, const ListKind& k) {
         ASSERT_TRUE(o.b->addObject(k.list, memberWithStamp(o.a, k, 2)));
       },
       {1, 3},
       {2}},
      {"its owner set to none",
       [](const ManagedObjectContextPtr&, const Owners& o, const ListKind& k) {
         ASSERT_TRUE(memberWithStamp(o.a, k, 2)->setObject(k.inverse, nullptr));
       },
       {1, 3},
       {}},
  };
  for (const auto& shape : kShapes) {
    for (const ListKind* k : {&kOrdered, &kUnordered}) {
      for (const auto& op : ops) {
        SCOPED_TRACE(std::string(shape.name) + ", " + k->name + " list, member " + op.name);
        KeptTemporaryStack s(shape);
        auto owners = changerOwners(s, shape, *k, createAndStore(s, *k));
        s.changer->performBlockAndWait([&] { op.change(s.changer, owners, *k); });
        EXPECT_EQ(KeptTemporaryStack::stampsIn(owners.a, *k), op.a);
        EXPECT_EQ(KeptTemporaryStack::stampsIn(owners.b, *k), op.b);
        s.saveDown(s.changer);
        EXPECT_EQ(s.stampsIn(s.root, *k, "a"), op.a);
        EXPECT_EQ(s.stampsIn(s.root, *k, "b"), op.b);
        EXPECT_EQ(s.storedStamps(*k, "a"), op.a);
        EXPECT_EQ(s.storedStamps(*k, "b"), op.b);
        EXPECT_EQ(s.stampsIn(s.changer, *k, "a"), op.a);
      }
    }
  }
}

// Stored members read again name their owner as the context knows it: the same object, also
// when asked for by the stored row's ID, and found by a fetch on the relationship.
TEST(CoreDataKeptTemporaryIDs, StoredMembersNameTheOwnerTheContextHolds) {
  for (const auto& shape : kShapes) {
    for (const ListKind* k : {&kOrdered, &kUnordered}) {
      SCOPED_TRACE(std::string(shape.name) + ", " + k->name + " list");
      KeptTemporaryStack s(shape);
      auto o = changerOwners(s, shape, *k, createAndStore(s, *k));
      const ManagedObjectID storedID = s.ownerIn(s.root, *k, "a")->objectID();
      s.changer->performBlockAndWait([&] {
        // An ID from elsewhere (the root's) finds the same object.
        EXPECT_FALSE(storedID.isTemporaryID());
        EXPECT_EQ(s.changer->objectWithID(storedID), o.a);

        auto members = o.a->objectsForKey(k->list);
        ASSERT_EQ(members.size(), 3u);
        for (const auto& m : members)
          EXPECT_EQ(m->objectForKey(k->inverse), o.a);

        FetchRequest req;
        req.entityName = k->member;
        req.predicate = *Predicate::parse(std::string(k->inverse) + " == %@", {Value(o.a)});
        auto found = s.changer->executeFetchRequest(req);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->size(), 3u);
        for (const auto& m : *found)
          EXPECT_NE(std::find(members.begin(), members.end(), m), members.end());

        FetchRequest all;
        all.entityName = k->member;
        auto every = s.changer->executeFetchRequest(all);
        ASSERT_TRUE(every);
        EXPECT_EQ(every->size(), 3u);
      });
    }
  }
}

// A stored member that is the owner's to-one partner: deleting it leaves the owner without one,
// in the context and in the file.
TEST(CoreDataKeptTemporaryIDs, DeletingAStoredPartnerClearsTheOwnersToOne) {
  for (const auto& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    KeptTemporaryStack s(shape);
    auto info = s.creator->insertNewObject("LocationInfo");
    ASSERT_TRUE(info->setValue("sessionObjectId", Value("a")));
    auto last = s.creator->insertNewObject("Location");
    ASSERT_TRUE(info->setObject("lastLocation", last));
    s.saveDown(s.creator);
    last.reset();
    if (shape.changer == Changer::LaterChildOfMain) {
      s.changer = KeptTemporaryStack::childOf(s.main);
      info = s.ownerIn(s.changer, kOrdered, "a");
    } else {
      s.changer = s.creator;
    }
    s.changer->performBlockAndWait([&] {
      auto partner = info->objectForKey("lastLocation");
      ASSERT_TRUE(partner);
      EXPECT_EQ(partner->objectForKey("locationInfoLastLocation"), info);
      s.changer->deleteObject(partner);
      EXPECT_EQ(info->objectForKey("lastLocation"), nullptr);
    });
    s.saveDown(s.changer);
    auto other = PersistentStoreCoordinator::create(s.model);
    ASSERT_TRUE(other->addPersistentStore(StoreType::SQLite, s.path));
    auto fresh = ManagedObjectContext::create(ConcurrencyType::MainQueue);
    fresh->setPersistentStoreCoordinator(other);
    auto stored = s.ownerIn(fresh, kOrdered, "a");
    EXPECT_EQ(stored->objectForKey("lastLocation"), nullptr);
  }
}

// Asked for permanent IDs after the rows were stored, the context gets the stored rows' IDs,
// whether or not the contexts in between still hold the objects, and its changes reach them.
TEST(CoreDataKeptTemporaryIDs, PermanentIDsAskedForLaterNameTheStoredRows) {
  for (const auto& shape : kShapes) {
    if (shape.changer != Changer::Creator)
      continue;
    for (const ListKind* k : {&kOrdered, &kUnordered}) {
      SCOPED_TRACE(std::string(shape.name) + ", " + k->name + " list");
      KeptTemporaryStack s(shape);
      auto o = createAndStore(s, *k);
      std::vector<std::string> uris;
      s.creator->performBlockAndWait([&] {
        auto objects = o.a->objectsForKey(k->list);
        objects.push_back(o.a);
        ASSERT_TRUE(s.creator->obtainPermanentIDsForObjects(objects));
        for (const auto& m : objects) {
          EXPECT_FALSE(m->objectID().isTemporaryID());
          uris.push_back(m->objectID().URIRepresentation());
        }
        ASSERT_TRUE(o.a->removeObject(k->list, memberWithStamp(o.a, *k, 2)));
      });
      s.saveDown(s.creator);
      EXPECT_EQ(s.storedStamps(*k, "a"), (std::vector<std::int64_t>{1, 3}));

      auto other = PersistentStoreCoordinator::create(s.model);
      ASSERT_TRUE(other->addPersistentStore(StoreType::SQLite, s.path));
      auto fresh = ManagedObjectContext::create(ConcurrencyType::MainQueue);
      fresh->setPersistentStoreCoordinator(other);
      FetchRequest every;
      every.entityName = k->member;
      auto stored = fresh->executeFetchRequest(every);
      ASSERT_TRUE(stored);
      ASSERT_EQ(stored->size(), 3u);
      for (const auto& m : *stored) {
        EXPECT_NE(std::find(uris.begin(), uris.end(), m->objectID().URIRepresentation()),
                  uris.end());
      }
      EXPECT_EQ(s.ownerIn(fresh, *k, "a")->objectID().URIRepresentation(), uris.back());
    }
  }
}

}  // namespace
}  // namespace kv::test
