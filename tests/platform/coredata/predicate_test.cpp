/*
 * Checks predicate formats from three sides: parsing into a tree that prints as one canonical
 * text, evaluation against a dictionary in memory, and execution as a fetch over a SQLite file.
 * The plain tests need only Predicate::parse, while those on the fixture start from four sessions
 * saved to a file. There a format passes through parse, a fetch request and the context, and comes
 * back as names ordered by start time, so the expected lists pin order as well as membership.
 */
#include <gtest/gtest.h>

#include "platform/coredata/managed_object_context.h"
#include "platform/coredata/predicate.h"
#include "tests/platform/coredata/test_model.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

using namespace platform;
using namespace platform::coredata;

// Comparing the printed tree shows how the input was understood: && and AND print alike, = becomes
// ==, <> becomes !=, quotes become double, and a leading self. is dropped from a path. Parentheses
// come back only where precedence needs them, so the OR under an AND keeps its pair and NOT (a !=
// 'x') loses it.
TEST(CoreDataPredicate, ParsesTheAppsFormatsIntoTrees) {
  struct Case {
    const char* format;
    // Placeholders take these from left to right. For "%K == %@" the first argument becomes the
    // key path typeEnum and the second the value 3.
    std::vector<Value> args;
    const char* canonical;
  };
  std::vector<Case> cases = {
      {"sessionObjectId == %@",
       {"x-coredata://S/Session/p1"},
       "sessionObjectId == \"x-coredata://S/Session/p1\""},
      {"ruleName == %@ && event.identifier == %@",
       {"r", "e"},
       "ruleName == \"r\" AND event.identifier == \"e\""},
      {"startUnixTimestamp >= %f && self.sessionInfo.userId == %@",
       {1.5, "u"},
       "startUnixTimestamp >= 1.5 AND sessionInfo.userId == \"u\""},
      {"self IN %@", {Value::array({"a"})}, "SELF IN {\"a\"}"},
      {"name BEGINSWITH[cd] %@", {"é"}, "name BEGINSWITH[cd] \"é\""},
      {"bookmarkedAt == nil AND ownedAt == nil AND usedAt == nil AND searchResult == NO AND "
       "userObjectId == %@",
       {"u"},
       "bookmarkedAt == nil AND ownedAt == nil AND usedAt == nil AND searchResult == NO AND "
       "userObjectId == \"u\""},
      {"deletedUnixTimestamp = nil && sessionInfo.userId == %@",
       {"u"},
       "deletedUnixTimestamp == nil AND sessionInfo.userId == \"u\""},
      {"startUnixTimestamp >= %lld && startUnixTimestamp < %lld",
       {10, 20},
       "startUnixTimestamp >= 10 AND startUnixTimestamp < 20"},
      {"workoutTypeEnum == %d && (measurementSystemEnum == %d || measurementSystemEnum == %d)",
       {100, 1, 2},
       "workoutTypeEnum == 100 AND (measurementSystemEnum == 1 OR measurementSystemEnum == 2)"},
      {"NOT (a != 'x') OR !(b <> 2)", {}, "NOT a != \"x\" OR NOT b != 2"},
      {"%K == %@", {"typeEnum", 3}, "typeEnum == 3"},
  };
  for (const auto& c : cases) {
    auto p = Predicate::parse(c.format, c.args);
    // The lines after this dereference p, so a format that fails to parse ends the test here, with
    // its message, and later cases do not run.
    ASSERT_TRUE(p) << c.format << ": " << p.error().localizedDescription();
    EXPECT_EQ(p->format(), c.canonical) << c.format;
  }
}

// The inputs cover empty text, an operand missing on either side, an unclosed parenthesis or
// quote, an unknown operator or flag, and an empty step in a key path. "a == %@" is malformed only
// because no argument is passed for its placeholder.
TEST(CoreDataPredicate, MalformedFormatsAreErrors) {
  for (const char* bad : {"", "a ==", "== 3", "a == %@", "(a == 1", "a == 'open", "a ~ 1",
                          "a == 1 AND", "a BEGINSWITH[z] 'x'", "a.. == 1"}) {
    auto p = Predicate::parse(bad, {});
    EXPECT_FALSE(p) << bad;
    // The error is read only when there is one, so a format that is wrongly accepted fails above
    // and the loop goes on to the next.
    if (!p) {
      EXPECT_EQ(p.error().code, kPredicateParseError);
    }
  }
  // %K puts its argument where a key path stands, so the parser has to check that text too and
  // refuse one with a semicolon and spaces.
  EXPECT_FALSE(Predicate::parse("%K == 1", {"a; DROP TABLE x"}));
}

TEST(CoreDataPredicate, EvaluatesInMemory) {
  // The name starts with an accented capital, so "ecl" matches only when [cd] ignores both case
  // and accents. The key none is present but holds nil.
  Value obj = Value::dictionary({{"name", "Éclair"},
                                 {"n", 5},
                                 {"tags", Value::array({"a", "b"})},
                                 {"sub", Value::dictionary({{"id", "u1"}})},
                                 {"none", Value()}});
  struct Case {
    const char* format;
    std::vector<Value> args;
    bool expected;
  };
  // A nil value counts as different from 3, yet an ordering comparison with it is false: none != 3
  // holds while none < 3 does not. n is 5, which is in {1, 5} but outside the range 1 to 4.
  std::vector<Case> cases = {
      {"name BEGINSWITH[cd] %@", {"ecl"}, true},
      {"name BEGINSWITH %@", {"ecl"}, false},
      {"name CONTAINS[c] 'LAI'", {}, true},
      {"name LIKE 'É*r'", {}, true},
      {"name MATCHES %@", {"É.*"}, true},
      {"n IN %@", {Value::array({1, 5})}, true},
      {"n BETWEEN {1, 4}", {}, false},
      {"tags CONTAINS 'b'", {}, true},
      {"ANY tags == 'a'", {}, true},
      {"sub.id == %@", {"u1"}, true},
      {"none == nil", {}, true},
      {"none != 3", {}, true},
      {"none < 3", {}, false},
      {"n > 4.5 AND n < %d", {6}, true},
      {"tags.@count == 2", {}, true},
  };
  for (const auto& c : cases) {
    auto p = Predicate::parse(c.format, c.args);
    ASSERT_TRUE(p) << c.format;
    EXPECT_EQ(p->evaluate(obj), c.expected) << c.format;
  }
}

TEST(CoreDataPredicate, KeyPathsCanBeRewritten) {
  auto p = Predicate::parse("filePath == %@ AND (fileSize > 3 OR sub.filePath == nil)", {"a"});
  ASSERT_TRUE(p);
  // The callback receives each key path whole, not step by step. "sub.filePath" is therefore not
  // equal to "filePath" and keeps its name.
  auto mapped = p->mapKeyPaths([](const std::string& k) {
    if (k == "filePath")
      return std::string("fileName");
    if (k == "fileSize")
      return std::string("imageSizeInBytes");
    // What the callback returns replaces the path, so paths that need no change must be handed
    // back as they came.
    return k;
  });
  EXPECT_EQ(mapped.format(), "fileName == \"a\" AND (imageSizeInBytes > 3 OR sub.filePath == nil)");
  std::vector<std::string> seen;
  // Visiting the rewritten tree yields the new names, in the order they stand in the format,
  // including the one inside the parentheses.
  mapped.visitKeyPaths([&](const std::string& k) { seen.push_back(k); });
  EXPECT_EQ(seen, (std::vector<std::string>{"fileName", "imageSizeInBytes", "sub.filePath"}));
}

class CoreDataFetchPredicate : public ::testing::Test {
 protected:
  // Runs before each test on a new fixture object, so every test has its own directory and file
  // and cannot see another's changes. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    auto model = makeTestModel();
    ASSERT_TRUE(model->finalize());
    coordinator_ = PersistentStoreCoordinator::create(model);
    ASSERT_TRUE(coordinator_->addPersistentStore(StoreType::SQLite, (dir_ / "p.sqlite").string()));
    ctx_ = ManagedObjectContext::create(ConcurrencyType::MainQueue);
    ctx_->setPersistentStoreCoordinator(coordinator_);
    auto mine = ctx_->insertNewObject("SessionInfo");
    ASSERT_TRUE(mine->setValue("userId", Value("u1")));
    auto other = ctx_->insertNewObject("SessionInfo");
    ASSERT_TRUE(other->setValue("userId", Value("u2")));
    // The last name would change the meaning of a statement if it were pasted into SQL text, and
    // it is the only one without a small n.
    const char* names[] = {"Évora run", "evening", "Morning", "x' OR '1'='1"};
    // Start times run from 1000 to 4000. The first three sessions belong to u1; the fourth belongs
    // to u2 and alone has a deletedUnixTimestamp.
    for (int i = 0; i < 4; ++i) {
      auto s = ctx_->insertNewObject("Session");
      ASSERT_TRUE(s->setValue("startUnixTimestamp", Value(1000 * (i + 1))));
      ASSERT_TRUE(s->setValue("name", Value(names[i])));
      if (i == 3) {
        ASSERT_TRUE(s->setValue("deletedUnixTimestamp", Value(5)));
      }
      ASSERT_TRUE(s->setObject("sessionInfo", i < 3 ? mine : other));
      sessions_.push_back(s);
    }
    ASSERT_TRUE(ctx_->save());
  }

  // Takes a format through parse and fetch and returns the names found. It uses EXPECT because
  // ASSERT cannot be used in a function that returns a value.
  std::vector<std::string> names(const std::string& format, std::vector<Value> args) {
    auto req = FetchRequest::withEntityName("Session");
    auto p = Predicate::parse(format, args);
    EXPECT_TRUE(p) << format;
    req.predicate = *p;
    // Without a sort the order of the rows would be open, and the tests compare whole lists.
    req.sortDescriptors = {{"startUnixTimestamp", true}};
    auto r = ctx_->executeFetchRequest(req);
    EXPECT_TRUE(r) << format << (r ? "" : r.error().localizedDescription());
    std::vector<std::string> out;
    if (r) {
      for (auto& o : *r)
        out.push_back(o->valueForKey("name").asString());
    }
    return out;
  }

  // Members are destroyed in reverse order, so the directory outlives the context and the
  // coordinator whose file lies in it.
  TempDir dir_;
  PersistentStoreCoordinatorPtr coordinator_;
  ManagedObjectContextPtr ctx_;
  std::vector<ManagedObjectPtr> sessions_;
};

TEST_F(CoreDataFetchPredicate, StoreAnswersThePredicatesOfTheApp) {
  using V = std::vector<std::string>;
  EXPECT_EQ(names("name BEGINSWITH[cd] %@", {"ev"}), (V{"Évora run", "evening"}));
  // Three sessions start at 2000 or later, but the one at 4000 belongs to u2, so two remain.
  EXPECT_EQ(names("startUnixTimestamp >= %f && self.sessionInfo.userId == %@", {2000.0, "u1"}),
            (V{"evening", "Morning"}));
  EXPECT_EQ(names("deletedUnixTimestamp = nil && sessionInfo.userId == %@", {"u2"}), V{});
  EXPECT_EQ(names("deletedUnixTimestamp != nil", {}), V{"x' OR '1'='1"});
  // The array names the third session before the first; the result still follows the start time.
  EXPECT_EQ(names("self IN %@", {Value::array({Value(sessions_[2]), Value(sessions_[0])})}),
            (V{"Évora run", "Morning"}));
  EXPECT_EQ(names("sessionInfo == %@", {Value(sessions_[3]->objectForKey("sessionInfo"))}),
            V{"x' OR '1'='1"});
  EXPECT_EQ(names("startUnixTimestamp IN %@", {Value::array({1000, 4000})}),
            (V{"Évora run", "x' OR '1'='1"}));
  // Only the fourth name lacks a small n, so NOT selects that one, and the second condition adds
  // the session at 1000.
  EXPECT_EQ(names("NOT (name CONTAINS 'n') OR startUnixTimestamp == 1000", {}),
            (V{"Évora run", "x' OR '1'='1"}));
}

TEST_F(CoreDataFetchPredicate, ArgumentsHoldingSqlStayData) {
  using V = std::vector<std::string>;
  EXPECT_EQ(names("name == %@", {"x' OR '1'='1"}), V{"x' OR '1'='1"});
  EXPECT_EQ(names("name == %@", {"' OR 1=1 --"}), V{});
  EXPECT_EQ(names("sessionInfo.userId == %@", {"u1\"; DROP TABLE \"Session\"; --"}), V{});
  // In a SQL LIKE pattern a percent sign matches any text. Taken literally it begins none of the
  // names, so the result is empty.
  EXPECT_EQ(names("name BEGINSWITH %@", {"%"}), V{});
  // All four rows are still there after the argument that spells out DROP TABLE.
  EXPECT_EQ(names("TRUEPREDICATE", {}).size(), 4u);
}

TEST_F(CoreDataFetchPredicate, UnsavedChangesJoinTheResults) {
  using V = std::vector<std::string>;
  // Nothing is saved in this test, so the file still holds "evening". The fetch has to return the
  // new name from the context, and the session inserted at 500 has to sort ahead of it.
  ASSERT_TRUE(sessions_[1]->setValue("name", Value("Evensong")));
  ctx_->deleteObject(sessions_[0]);
  auto added = ctx_->insertNewObject("Session");
  ASSERT_TRUE(added->setValue("name", Value("eve")));
  ASSERT_TRUE(added->setValue("startUnixTimestamp", Value(500)));
  EXPECT_EQ(names("name BEGINSWITH[c] %@", {"eve"}), (V{"eve", "Evensong"}));
}

TEST_F(CoreDataFetchPredicate, UnknownKeysAreErrors) {
  auto req = FetchRequest::withEntityName("Session");
  // Parsing knows nothing of the model and accepts the key; the fetch is where it fails.
  req.predicate = *Predicate::parse("nosuchkey == 1");
  EXPECT_FALSE(ctx_->executeFetchRequest(req));
  // The bad predicate is cleared first, so that the second failure can come only from the entity
  // name.
  req.predicate.reset();
  req.entityName = "Nope";
  EXPECT_FALSE(ctx_->executeFetchRequest(req));
}

}  // namespace
}  // namespace kv::test
