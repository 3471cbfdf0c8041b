/*
 * Checks the persistent store mostly by writing through a context, letting that stack go, and
 * opening the same file with a new one to see what comes back. openStack builds the model,
 * coordinator and context for a path and passes on any failure, which the tests for damaged files
 * rely on. Properties the context cannot show, such as the journal mode or the text of an index,
 * are read through a direct sqlite3 connection. The remaining tests cover stores without a file,
 * model declarations and the value archive.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>

#include "platform/coredata/detail/sqlite_store.h"
#include "platform/coredata/managed_object_context.h"
#include "platform/coredata/value_archive.h"
#include "tests/platform/coredata/test_model.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

using namespace platform;
using namespace platform::coredata;

// Holds both ends of one open file. Tests put it in an inner block so that it is released before
// the file is opened again or edited directly.
struct Stack {
  std::shared_ptr<PersistentStoreCoordinator> coordinator;
  ManagedObjectContextPtr context;
};

// Without a model it makes a new test model. A failure to finalize or to open the store becomes
// the returned error and no context is made, so callers can test for refusal.
Result<Stack> openStack(const std::string& path,
                        std::shared_ptr<ManagedObjectModel> model = nullptr) {
  if (!model)
    model = makeTestModel();
  // A caller may pass a model that is finalized already; that one is used as it is.
  if (!model->isFinalized()) {
    if (auto st = model->finalize(); !st)
      return st.error();
  }
  Stack s;
  s.coordinator = PersistentStoreCoordinator::create(model);
  if (auto st = s.coordinator->addPersistentStore(StoreType::SQLite, path); !st)
    return st.error();
  s.context = ManagedObjectContext::create(ConcurrencyType::MainQueue);
  s.context->setPersistentStoreCoordinator(s.coordinator);
  return s;
}

// Reads in binary mode, so the bytes can be compared exactly. A file that cannot be opened reads
// as an empty string.
std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(CoreDataStore, EveryAttributeKindSurvivesAReopenedFile) {
  TempDir dir;
  std::string path = (dir / "Kinds.sqlite").string();
  std::string uri;
  Value transformable = Value::dictionary({{"tags", Value::array({"a", "b"})}, {"n", 3}});
  {
    auto s = openStack(path);
    ASSERT_TRUE(s) << s.error().localizedDescription();
    auto o = s->context->insertNewObject("Kinds");
    ASSERT_TRUE(o);
    // The default is in place as soon as the object is inserted, while an attribute without one
    // starts as nil.
    EXPECT_EQ(o->valueForKey("withDefault"), Value(7));
    EXPECT_TRUE(o->valueForKey("i32").isNull());
    ASSERT_TRUE(o->setValue("i16", Value(-12345)));
    ASSERT_TRUE(o->setValue("i32", Value(0)));  // zero, not nil
    // This value needs more than 32 bits, so it would not survive a narrower column or conversion.
    ASSERT_TRUE(o->setValue("i64", Value(1700000000123LL)));
    ASSERT_TRUE(o->setValue("integer", Value(-9)));
    ASSERT_TRUE(o->setValue("f", Value(1.1)));
    // Single precision would round this to 2, so reading it back exactly shows that the attribute
    // keeps a full double.
    ASSERT_TRUE(o->setValue("d", Value(2.000000000001)));
    ASSERT_TRUE(o->setValue("b", Value(true)));
    ASSERT_TRUE(o->setValue("s", Value("Grüße ' \" ; DROP")));
    ASSERT_TRUE(o->setValue("date", Value(Date(1234.5))));
    ASSERT_TRUE(o->setValue("bin", Value(Data{0, 1, 2, 255})));
    ASSERT_TRUE(o->setValue("t", transformable));
    // An explicit nil must be stored as nil. If it were treated as unset, the reopened object
    // would show the default 7 again.
    ASSERT_TRUE(o->setValue("withDefault", Value()));
    ASSERT_TRUE(s->context->save());
    // Taken after the save, when the object has a permanent ID; a new object's first ID is
    // temporary and could not find the row later.
    uri = o->objectID().URIRepresentation();
  }
  auto s = openStack(path);
  ASSERT_TRUE(s) << s.error().localizedDescription();
  // The URI is the only link between the two stacks. It is turned back into an ID by a coordinator
  // that has never seen the object.
  auto id = s->coordinator->managedObjectIDForURIRepresentation(uri);
  ASSERT_TRUE(id);
  auto o = s->context->existingObjectWithID(*id);
  ASSERT_TRUE(o);
  const auto& obj = *o;
  EXPECT_EQ(obj->valueForKey("i16"), Value(-12345));
  // Comparing with 0 alone would not say clearly that the kind survived, so the value is also
  // checked to be an integer rather than nil.
  EXPECT_TRUE(obj->valueForKey("i32").isInteger());
  EXPECT_EQ(obj->valueForKey("i32"), Value(0));
  EXPECT_EQ(obj->valueForKey("i64"), Value(1700000000123LL));
  EXPECT_EQ(obj->valueForKey("integer"), Value(-9));
  // The value was set as the double 1.1 but is kept in single precision, so it comes back as 1.1f
  // widened to double, which differs from 1.1.
  EXPECT_EQ(obj->valueForKey("f").doubleValue(), static_cast<double>(1.1f));
  EXPECT_EQ(obj->valueForKey("d").doubleValue(), 2.000000000001);
  EXPECT_EQ(obj->valueForKey("b"), Value(true));
  EXPECT_EQ(obj->valueForKey("s"), Value("Grüße ' \" ; DROP"));
  EXPECT_EQ(obj->valueForKey("date").asDate(), Date(1234.5));
  EXPECT_EQ(obj->valueForKey("bin").asData(), (Data{0, 1, 2, 255}));
  EXPECT_EQ(obj->valueForKey("t"), transformable);
  EXPECT_TRUE(obj->valueForKey("withDefault").isNull());
  // Nothing in this test sets this attribute, so its value has to come from the model.
  EXPECT_EQ(obj->valueForKey("required"), Value("x"));
}

// The typed reads give what the boxed value converts to, for every kind, edge values, nil and
// rows read back from the file.
TEST(CoreDataStore, TypedReadsOfAnAttributeEqualItsValuesConversions) {
  TempDir dir;
  std::string path = (dir / "typed.sqlite").string();
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* attribute;
    Value value;
  };
  // The values sit at the edges of the conversions: the limits of 32 and 64 bits, numbers too
  // large for an integer, infinities, NaN, negative zero, and text that is only partly a number.
  const std::vector<Case> cases = {
      {"i16", Value(-12345)},
      {"i32", Value(2147483647)},
      {"i32", Value(-2147483647LL - 1)},
      {"i32", Value(0)},
      {"i64", Value(9007199254740993LL)},  // above 2^53: a double cannot hold it
      {"i64", Value(std::numeric_limits<std::int64_t>::min())},
      {"i64", Value(std::numeric_limits<std::int64_t>::max())},
      {"integer", Value(-9)},
      {"f", Value(1.1)},
      {"f", Value(-0.0)},
      {"f", Value(nan)},
      {"f", Value(-inf)},
      {"f", Value(3.4e38)},
      {"f", Value(2147483648.5)},
      {"d", Value(1e300)},
      {"d", Value(-9.3e18)},  // saturates as an integer
      {"d", Value(inf)},
      {"d", Value(nan)},
      {"d", Value(-2.75)},
      {"b", Value(true)},
      {"b", Value(false)},
      {"date", Value(Date(1234.5))},
      {"date", Value(Date(-1e12))},
      {"s", Value("12.75abc")},
      {"s", Value("-99999999999999999999")},
      {"s", Value("")},
      {"bin", Value(Data{1, 2})},
      {"t", Value::dictionary({{"n", 3}})},
      {"withDefault", Value()},
  };
  // Comparing bytes tells -0.0 from 0.0, which == would call equal. NaN never equals itself, so
  // two NaNs count as the same whatever their bits.
  auto same = [](double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
  };
  // Compares the typed reads with the conversions of the boxed value, not with the value the case
  // set. An attribute that rounds, such as f, can therefore still pass, since both sides start
  // from what is stored.
  auto check = [&](const ManagedObjectPtr& o, const Case& c, const char* when) {
    const AttributeDescription* a = o->entity().attributeNamed(c.attribute);
    // Inside a lambda a failed ASSERT leaves only the lambda, so the remaining cases are still
    // checked.
    ASSERT_TRUE(a);
    const Value boxed = o->valueForAttribute(*a);
    EXPECT_TRUE(same(o->doubleForAttribute(*a), boxed.doubleValue()))
        << c.attribute << " " << c.value.debugDescription() << " " << when;
    EXPECT_EQ(o->integerForAttribute(*a), boxed.integerValue())
        << c.attribute << " " << c.value.debugDescription() << " " << when;
  };
  {
    auto s = openStack(path);
    ASSERT_TRUE(s) << s.error().localizedDescription();
    for (const auto& c : cases) {
      auto o = s->context->insertNewObject("Kinds");
      ASSERT_TRUE(o->setValue(c.attribute, c.value)) << c.attribute;
      // Checked once before any save, so that values held only in memory are covered as well as
      // those read from the file.
      check(o, c, "new");
    }
    ASSERT_TRUE(s->context->save());
  }
  auto s = openStack(path);
  ASSERT_TRUE(s);
  auto rows = s->context->executeFetchRequest(FetchRequest::withEntityName("Kinds"));
  ASSERT_TRUE(rows);
  // Each case inserted one object, so the counts must agree. A shortfall would otherwise leave
  // some cases quietly unchecked.
  ASSERT_EQ(rows->size(), cases.size());
  // The fetch has no sort, so a row cannot be matched to its case by position; checking every case
  // on every row avoids the need.
  for (const auto& o : *rows) {
    // Each row holds one case's attribute; the others read nil, or their default.
    for (const auto& c : cases)
      check(o, c, "reopened");
  }
  // An object without an identity reads 0 either way.
  ManagedObject detached;
  // The description is borrowed from a fetched row, because the detached object has no entity to
  // supply one.
  const AttributeDescription* f = rows->front()->entity().attributeNamed("f");
  EXPECT_EQ(detached.doubleForAttribute(*f), 0.0);
  EXPECT_EQ(detached.integerForAttribute(*f), 0);
}

// Setting a value does not convert between kinds: the text "12" is not taken for an integer, nor
// the number 3 for a date. An unknown entity yields a null object instead of an error value.
TEST(CoreDataStore, WrongKindsAndUnknownKeysAreErrors) {
  TempDir dir;
  auto s = openStack((dir / "a.sqlite").string());
  ASSERT_TRUE(s);
  auto o = s->context->insertNewObject("Kinds");
  EXPECT_FALSE(o->setValue("i32", Value("12")));
  EXPECT_FALSE(o->setValue("date", Value(3)));
  EXPECT_FALSE(o->setValue("nope", Value(1)));
  EXPECT_FALSE(s->context->insertNewObject("Nope"));
}

TEST(CoreDataStore, PermanentIdsAreStableUrisAndForeignOnesAreNil) {
  TempDir dir;
  std::string path = (dir / "ids.sqlite").string();
  std::string uri;
  std::string storeId;
  {
    auto s = openStack(path);
    ASSERT_TRUE(s);
    auto session = s->context->insertNewObject("Session");
    EXPECT_TRUE(session->objectID().isTemporaryID());
    // This replaces the temporary ID before anything is saved. The save that follows must keep the
    // same ID, or a URI noted in between would stop finding its object.
    ASSERT_TRUE(s->context->obtainPermanentIDsForObjects({session}));
    EXPECT_FALSE(session->objectID().isTemporaryID());
    uri = session->objectID().URIRepresentation();
    ASSERT_TRUE(s->context->save());
    EXPECT_EQ(session->objectID().URIRepresentation(), uri);
    storeId = s->coordinator->storeIdentifier();
    // The first key in a new file is 1, so the URI ends in p1 after the store's identifier and the
    // entity name.
    EXPECT_EQ(uri, "x-coredata://" + storeId + "/Session/p1");
  }
  auto s = openStack(path);
  ASSERT_TRUE(s);
  // The identifier belongs to the file and not to the session that made it; if it changed on
  // reopening, every URI kept elsewhere would become foreign.
  EXPECT_EQ(s->coordinator->storeIdentifier(), storeId);
  EXPECT_TRUE(s->coordinator->managedObjectIDForURIRepresentation(uri));
  // A new object never reuses a key handed out before.
  auto other = s->context->insertNewObject("Session");
  ASSERT_TRUE(s->context->save());
  EXPECT_GT(other->objectID().primaryKey(), 1);

  // Each string breaks one rule: another store, an unknown entity, a t in place of the p, trailing
  // text, key zero, a key beyond 64 bits, another scheme, or no URI at all.
  for (const std::string& bad : std::vector<std::string>{
           std::string("x-coredata://OTHER-STORE/Session/p1"),
           "x-coredata://" + storeId + "/Unknown/p1", "x-coredata://" + storeId + "/Session/t1",
           "x-coredata://" + storeId + "/Session/p1x", "x-coredata://" + storeId + "/Session/p0",
           "x-coredata://" + storeId + "/Session/p99999999999999999999", std::string("http://x/y"),
           std::string(""), std::string("garbage")}) {
    EXPECT_FALSE(s->coordinator->managedObjectIDForURIRepresentation(bad)) << bad;
  }
}

// Keys handed out one save at a time are recorded in blocks, not with a commit each, and still
// never come back after a restart, whether or not a row took them.
TEST(CoreDataStore, KeysHandedOutOneByOneAreNeverHandedOutAgain) {
  TempDir dir;
  std::string path = (dir / "keys.sqlite").string();
  // Lives across both runs, so a key of the first run that returns in the second makes the insert
  // report a duplicate.
  std::set<std::int64_t> keys;
  // The stack is dropped at the end of each pass, so the second pass opens the same file anew, as
  // after a restart.
  for (int run = 0; run < 2; ++run) {
    auto s = openStack(path);
    ASSERT_TRUE(s);
    // Read after opening, so rows written while the store was set up do not count.
    const auto before = s->coordinator->store()->rowsWritten();
    constexpr int kObjects = 100;
    for (int i = 0; i < kObjects; ++i) {
      auto session = s->context->insertNewObject("Session");
      ASSERT_TRUE(s->context->obtainPermanentIDsForObjects({session}));
      EXPECT_TRUE(keys.insert(session->objectID().primaryKey()).second) << "run " << run;
      // Objects with an odd index are saved. Those with an even index are deleted before any save,
      // so their keys are handed out but never get a row.
      if (i % 2)
        ASSERT_TRUE(s->context->save());  // half of them get rows
      else
        s->context->deleteObject(session);
    }
    // Fifty sessions are saved, one row each, and the limit is 50 + 5 = 55. That leaves at most 4
    // writes for recording keys, where one write per key would add 100.
    EXPECT_LT(s->coordinator->store()->rowsWritten() - before, kObjects / 2 + 5);
  }
}

TEST(CoreDataStore, InMemoryStoreWorksWithoutAFile) {
  auto model = makeTestModel();
  ASSERT_TRUE(model->finalize());
  auto c = PersistentStoreCoordinator::create(model);
  ASSERT_TRUE(c->addPersistentStore(StoreType::InMemory));
  auto ctx = ManagedObjectContext::create(ConcurrencyType::MainQueue);
  ctx->setPersistentStoreCoordinator(c);
  // No handle to the object is kept past this statement, so the context itself has to hold the
  // unsaved object until the save below.
  ASSERT_TRUE(ctx->insertNewObject("Session")->setValue("name", Value("m")));
  ASSERT_TRUE(ctx->save());
  auto n = ctx->countForFetchRequest(FetchRequest::withEntityName("Session"));
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, 1u);
}

TEST(CoreDataStore, StoreUsesWriteAheadLog) {
  TempDir dir;
  std::string path = (dir / "wal.sqlite").string();
  auto s = openStack(path);
  ASSERT_TRUE(s);
  s->context->insertNewObject("Session");
  ASSERT_TRUE(s->context->save());
  sqlite3* db = nullptr;
  // Write-ahead logging is recorded in the file itself, so a second, read-only connection reports
  // the mode the store chose.
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
  sqlite3_finalize(st);
  sqlite3_close(db);
}

TEST(CoreDataStore, OpeningAnOlderFileAddsWhatTheModelGained) {
  TempDir dir;
  std::string path = (dir / "mig.sqlite").string();
  {
    // The file is first made and filled under one form of the model, then opened below under the
    // other, with the row already in it.
    auto s = openStack(path, makeTestModel(false));
    ASSERT_TRUE(s);
    auto session = s->context->insertNewObject("Session");
    ASSERT_TRUE(session->setValue("name", Value("old")));
    ASSERT_TRUE(s->context->save());
  }
  auto s = openStack(path, makeTestModel(true));
  ASSERT_TRUE(s) << s.error().localizedDescription();
  auto req = FetchRequest::withEntityName("Session");
  auto rows = s->context->executeFetchRequest(req);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ((*rows)[0]->valueForKey("name"), Value("old"));
  // The row was saved before this attribute was expected and nothing here sets it, so the 42 has
  // to be supplied for existing rows too, not just for new objects.
  EXPECT_EQ((*rows)[0]->valueForKey("calories"), Value(42));
  // Saving an object of this entity shows that the file gained a table for it, not only that the
  // model knows it.
  auto extra = s->context->insertNewObject("Extra");
  ASSERT_TRUE(extra->setValue("note", Value("new entity")));
  ASSERT_TRUE(s->context->save());

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  // The master table lists the indexes of the file. A count of 1 means the index of the added
  // entity was made along with its table.
  sqlite3_prepare_v2(
      db, "SELECT count(*) FROM sqlite_master WHERE type='index' AND name='Z_Extra_note'", -1, &st,
      nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 1);
  sqlite3_finalize(st);
  sqlite3_close(db);
}

// The text of one index as the file holds it, or "" when there is none.
std::string indexSql(const std::string& path, const std::string& name) {
  sqlite3* db = nullptr;
  std::string sql;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE type='index' AND name=?", -1, &st,
                       nullptr);
    // SQLITE_TRANSIENT has SQLite make its own copy of the text.
    sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    // The sql column is null for indexes SQLite makes by itself, and a string must not be assigned
    // from a null pointer.
    if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
      sql = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  // Runs after a failed open too: SQLite usually hands back a handle even then, and closing a null
  // one does nothing.
  sqlite3_close(db);
  return sql;
}

// Rows of a series carry the key of a one-to-one (its first or last point) in one row only; the
// index of that key holds just the rows that name a target, also in a file made before, and
// lookups by it still find their row through it.
TEST(CoreDataStore, OneToOneKeysIndexOnlyTheRowsThatNameATarget) {
  TempDir dir;
  std::string path = (dir / "series.sqlite").string();
  const std::string oneToOne = "Z_Location_locationInfoLastLocation";
  {
    // Opened only so that the tables and indexes get made, and released before the index is
    // replaced by hand.
    auto s = openStack(path);
    ASSERT_TRUE(s);
  }
  {
    // As an earlier version made it: every row in the index.
    sqlite3* db = nullptr;
    // Without the CREATE flag a wrong path fails here instead of producing a new, empty database.
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // The replacement has the same name and column and differs only in lacking the WHERE clause.
    // Opening the store must therefore look at the definition; finding the name would not be
    // enough.
    ASSERT_EQ(sqlite3_exec(db,
                           ("DROP INDEX \"" + oneToOne + "\"; CREATE INDEX \"" + oneToOne +
                            "\" ON \"Location\" (\"locationInfoLastLocation\")")
                               .c_str(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  // Confirms that the replacement took effect. Otherwise the check after reopening could pass on
  // an index that was never changed.
  ASSERT_EQ(indexSql(path, oneToOne).find("WHERE"), std::string::npos);
  auto s = openStack(path);
  ASSERT_TRUE(s) << s.error().localizedDescription();
  EXPECT_NE(indexSql(path, oneToOne).find("WHERE \"locationInfoLastLocation\" IS NOT NULL"),
            std::string::npos)
      << indexSql(path, oneToOne);
  // A list's key indexes every row, as before.
  EXPECT_EQ(indexSql(path, "Z_Location_locationInfo").find("WHERE"), std::string::npos);

  auto info = s->context->insertNewObject("LocationInfo");
  ManagedObjectPtr last;
  // Each pass makes the new location the last one, which takes the key away from the row before
  // it. After four passes four rows exist and only the newest names the LocationInfo.
  for (int i = 0; i < 4; ++i) {
    last = s->context->insertNewObject("Location");
    ASSERT_TRUE(last->setValue("unixTimestamp", Value(i)));
    ASSERT_TRUE(info->addObject("locations", last));
    ASSERT_TRUE(info->setObject("lastLocation", last));
    // Saving on every pass makes the key move between rows in the file, not just in memory.
    ASSERT_TRUE(s->context->save());
  }
  auto req = FetchRequest::withEntityName("Location");
  // The predicate uses the inverse of lastLocation, which is the column under test, so the lookup
  // goes by the same key the index holds.
  req.predicate = *Predicate::parse("locationInfoLastLocation == %@", {Value(info)});
  auto found = s->context->executeFetchRequest(req);
  ASSERT_TRUE(found) << found.error().localizedDescription();
  ASSERT_EQ(found->size(), 1u);
  EXPECT_EQ((*found)[0], last);

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  // A comparison with = can never match NULL, which lets SQLite use an index limited to non-null
  // rows for this query. Only the plan is asked for, so the parameter can stay unbound.
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "EXPLAIN QUERY PLAN SELECT Z_PK FROM Location WHERE "
                               "locationInfoLastLocation = ?",
                               -1, &st, nullptr),
            SQLITE_OK);
  std::string plan;
  // The fourth column of a query plan row holds its description, which names the index if one is
  // used.
  while (sqlite3_step(st) == SQLITE_ROW)
    plan += reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
  sqlite3_finalize(st);
  // INDEXED BY makes the statement fail to prepare if the index cannot serve the query, so it
  // cannot fall back to a table scan.
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "SELECT count(*) FROM Location INDEXED BY "
                               "Z_Location_locationInfoLastLocation WHERE "
                               "locationInfoLastLocation IS NOT NULL",
                               -1, &st, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 1);
  sqlite3_finalize(st);
  sqlite3_close(db);
  EXPECT_NE(plan.find(oneToOne), std::string::npos) << plan;
}

// Every case produces a file the store must refuse with a readable message. The bytes are compared
// before and after, since an attempt to open must not overwrite data that might still be recovered
// or belongs to something else.
TEST(CoreDataStore, DamagedOrForeignFilesAreReportedAndLeftAlone) {
  TempDir dir;
  struct Case {
    std::string name;
    std::function<void(const std::string&)> make;
  };
  std::vector<Case> cases = {
      {"garbage",
       [](const std::string& p) { std::ofstream(p, std::ios::binary) << std::string(8192, 'Z'); }},
      {"truncated header",
       [](const std::string& p) {
         // The explicit length of 30 keeps the zero byte after the 15 characters of the signature;
         // without it the string would end there. The result begins like a real database and then
         // turns to rubbish.
         std::ofstream(p, std::ios::binary)
             << std::string("SQLite format 3\0garbagegarbage", 30) << std::string(4000, '\x01');
       }},
      {"other database",
       [](const std::string& p) {
         // A sound SQLite database that holds only an unrelated table, so the refusal has to come
         // from its contents and not from a read error.
         sqlite3* db = nullptr;
         sqlite3_open(p.c_str(), &db);
         sqlite3_exec(db, "CREATE TABLE people (name TEXT); INSERT INTO people VALUES ('x')",
                      nullptr, nullptr, nullptr);
         sqlite3_close(db);
       }},
      {"other model",
       [](const std::string& p) {
         // This file is written by the same store classes, so it is valid in every way except that
         // it belongs to a different model.
         auto m = ManagedObjectModel::create("SomethingElse");
         m->addEntity("Thing").addAttribute({.name = "a", .type = AttributeType::Int32});
         ASSERT_TRUE(m->finalize());
         auto c = PersistentStoreCoordinator::create(m);
         ASSERT_TRUE(c->addPersistentStore(StoreType::SQLite, p));
       }},
      {"damaged row page",
       [](const std::string& p) {
         {
           // The inner block closes the store before the file is edited. When the last connection
           // closes, SQLite moves the write-ahead log into the main file, where the search below
           // expects the rows.
           auto s = openStack(p);
           ASSERT_TRUE(s);
           for (int i = 0; i < 100; ++i) {
             // A hundred names of over 900 characters come to more than 90000 bytes, which is more
             // than the largest SQLite page, so the rows must spread over several.
             ASSERT_TRUE(s->context->insertNewObject("Session")->setValue(
                 "name", Value("row" + std::to_string(i) + std::string(900, 'n'))));
           }
           ASSERT_TRUE(s->context->save());
         }
         // The first row's page is one that opening the store never reads.
         std::string bytes = readFile(p);
         // Bytes 16 and 17 of the header hold the page size, high byte first: 0x10 and 0x00 give
         // 16 * 256 = 4096. The casts keep a byte above 127 from turning negative.
         size_t pageSize =
             (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
         // The filler right after the digit makes the match unique to row 0, since "row10" does
         // not contain "row0".
         size_t at = bytes.find("row0nnnn");
         ASSERT_NE(at, std::string::npos);
         std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
         // Rounds down to the start of the page, where its kind is stored. With pages of 4096
         // bytes, a match at 10000 gives 2 * 4096 = 8192.
         f.seekp(static_cast<std::streamoff>(at / pageSize * pageSize));
         f.put('\x00');  // no valid page kind
       }},
  };
  for (const auto& c : cases) {
    std::string path = (dir / (c.name + ".sqlite")).string();
    c.make(path);
    // Taken after the case has made its file, so any later difference comes from the attempt to
    // open it.
    std::string before = readFile(path);
    auto s = openStack(path);
    EXPECT_FALSE(s) << c.name;
    if (!s) {
      EXPECT_FALSE(s.error().localizedDescription().empty());
    }
    EXPECT_EQ(readFile(path), before) << c.name;
  }
}

TEST(CoreDataStore, ContextWithoutStoreReportsErrorsInsteadOfDroppingWrites) {
  auto model = makeTestModel();
  ASSERT_TRUE(model->finalize());
  // The coordinator is valid but has no store, so the context can take new objects and has nowhere
  // to put them.
  auto c = PersistentStoreCoordinator::create(model);  // no store added
  auto ctx = ManagedObjectContext::create(ConcurrencyType::MainQueue);
  ctx->setPersistentStoreCoordinator(c);
  ctx->insertNewObject("Session");
  EXPECT_FALSE(ctx->save());
  // After the failed save the insert is still pending, so it could be saved once a store is there.
  EXPECT_TRUE(ctx->hasChanges());
  // The fetch has to fail as well; an empty result would look like a store without sessions.
  EXPECT_FALSE(ctx->executeFetchRequest(FetchRequest::withEntityName("Session")));
}

TEST(CoreDataStore, ModelDeclarationErrorsAreReported) {
  struct Case {
    const char* what;
    // Declaring reports nothing by itself. The calls only collect entities and attributes, and
    // finalize is where a contradiction between them shows.
    std::function<void(ManagedObjectModel&)> declare;
  };
  std::vector<Case> cases = {
      {"bad name", [](ManagedObjectModel& m) { m.addEntity("A b"); }},
      {"duplicate",
       [](ManagedObjectModel& m) {
         m.addEntity("A").addAttribute({.name = "x"}).addAttribute({.name = "x"});
       }},
      {"no inverse",
       [](ManagedObjectModel& m) {
         // The relationship names B as its destination, but neither side declares the way back.
         m.addEntity("A").addRelationship({.name = "bs", .destination = "B", .toMany = true});
         m.addEntity("B");
       }},
      {"unknown parent", [](ManagedObjectModel& m) { m.addEntity("A", "Missing"); }},
      {"bad default",
       [](ManagedObjectModel& m) {
         // The default is text while the attribute is a date, so every new object would start with
         // a value of the wrong kind.
         m.addEntity("A").addAttribute(
             {.name = "x", .type = AttributeType::Date, .defaultValue = "no"});
       }},
  };
  for (const auto& c : cases) {
    // Each case gets a new model, so one faulty declaration cannot cause the failure of the next.
    auto m = ManagedObjectModel::create("M");
    c.declare(*m);
    EXPECT_FALSE(m->finalize()) << c.what;
  }
}

TEST(CoreDataStore, ModelIntrospectionAndRegistry) {
  auto m = makeTestModel();
  // The registry is reached through static functions and so is shared by the whole process; the
  // model is removed again at the end so that it does not linger for other tests.
  ASSERT_TRUE(ManagedObjectModel::registerModel(m));
  EXPECT_EQ(ManagedObjectModel::modelNamed("TestModel"), m);
  const auto* user = m->entityNamed("UserPlan");
  ASSERT_TRUE(user);
  EXPECT_TRUE(user->hasAttribute("name"));  // inherited
  EXPECT_TRUE(user->hasAttribute("userObjectId"));
  // Inheritance runs one way: the subentity has its parent's attributes, but the parent does not
  // gain those of the subentity.
  EXPECT_FALSE(m->entityNamed("Plan")->hasAttribute("userObjectId"));
  EXPECT_TRUE(user->hasRelationship("days"));
  EXPECT_EQ(user->superentity(), m->entityNamed("Plan"));
  EXPECT_EQ(m->entityNamed("LocationInfo")->relationshipNamed("locations")->ordered, true);
  ManagedObjectModel::unregisterModel("TestModel");
  EXPECT_FALSE(ManagedObjectModel::modelNamed("TestModel"));
}

TEST(CoreDataStore, ValueArchiveRoundTripsAndRejectsDamage) {
  // The sample nests an array with mixed kinds and a nil inside a dictionary. The last number is
  // 2^64 - 1, which does not fit a signed 64-bit integer, so the archive has to keep unsigned
  // values apart.
  Value v = Value::dictionary({{"a", Value::array({1, -2, 3.5, "x", Value(), true})},
                               {"d", Value(Date(5))},
                               {"u", Value(18446744073709551615ull)}});
  auto data = archiveValue(v);
  ASSERT_TRUE(data);
  auto back = unarchiveValue(*data);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, v);
  // Drops the last three bytes. The archive must be refused as a whole rather than yield the part
  // that can still be read.
  Data cut(data->begin(), data->end() - 3);
  EXPECT_FALSE(unarchiveValue(cut));
  EXPECT_FALSE(unarchiveValue(Data{1, 2, 3}));
}

}  // namespace
}  // namespace kv::test
