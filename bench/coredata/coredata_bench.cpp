#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/coredata/managed_object_context.h"

namespace {

using namespace platform;
using namespace platform::coredata;

std::shared_ptr<ManagedObjectModel> locationModel() {
  auto m = ManagedObjectModel::create("BenchLocations");
  m->addEntity("LocationInfo")
      .addAttribute({.name = "sessionObjectId", .type = AttributeType::String, .indexed = true})
      .addRelationship({.name = "locations",
                        .destination = "Location",
                        .inverse = "locationInfo",
                        .toMany = true,
                        .ordered = true,
                        .deleteRule = DeleteRule::Cascade});
  auto& loc = m->addEntity("Location");
  for (const char* n :
       {"latitude", "longitude", "elevation", "speed", "gpsHorizontalAccuracy",
        "gpsVerticalAccuracy", "sessionDistance", "sessionElevationGain", "sessionElevationLoss"}) {
    loc.addAttribute({.name = n, .type = AttributeType::Float});
  }
  loc.addAttribute({.name = "unixTimestamp", .type = AttributeType::Int64, .indexed = true})
      .addAttribute({.name = "gpsUnixTimestamp", .type = AttributeType::Int64})
      .addAttribute({.name = "speedType", .type = AttributeType::Integer})
      .addAttribute({.name = "sessionDuration", .type = AttributeType::Int32})
      .addRelationship(
          {.name = "locationInfo", .destination = "LocationInfo", .inverse = "locations"});
  (void)m->finalize();
  return m;
}

struct Fixture {
  std::string path;
  PersistentStoreCoordinatorPtr coordinator;
  ManagedObjectContextPtr context;
  ManagedObjectPtr info;

  explicit Fixture(const std::string& name) {
    path = (std::filesystem::temp_directory_path() / ("kv-bench-" + name + ".sqlite")).string();
    PersistentStoreCoordinator::destroyPersistentStoreAtPath(path);
    coordinator = PersistentStoreCoordinator::create(locationModel());
    if (!coordinator->addPersistentStore(StoreType::SQLite, path))
      std::abort();
    context = ManagedObjectContext::create(ConcurrencyType::MainQueue);
    context->setPersistentStoreCoordinator(coordinator);
    info = context->insertNewObject("LocationInfo");
    (void)info->setValue("sessionObjectId", Value("session"));
  }
  ~Fixture() { PersistentStoreCoordinator::destroyPersistentStoreAtPath(path); }

  ManagedObjectPtr addRow(std::int64_t i) {
    auto l = context->insertNewObject("Location");
    (void)l->setValue("unixTimestamp", Value(1700000000000LL + i * 1000));
    (void)l->setValue("latitude", Value(48.1 + i * 1e-5));
    (void)l->setValue("longitude", Value(11.5 + i * 1e-5));
    (void)l->setValue("speed", Value(3.2));
    (void)l->setValue("sessionDuration", Value(static_cast<int>(i * 1000)));
    (void)info->addObject("locations", l);
    return l;
  }
};

// The running session's save: three new rows on a relationship of 10,000.
void BM_SaveAfterAppendingThreeRows(benchmark::State& state) {
  Fixture f("append");
  std::vector<ManagedObjectPtr> rows;
  for (int i = 0; i < 10000; ++i)
    rows.push_back(f.addRow(i));
  if (!f.context->save())
    std::abort();
  std::int64_t n = 10000;
  for (auto _ : state) {
    state.PauseTiming();
    for (int k = 0; k < 3; ++k)
      rows.push_back(f.addRow(n++));
    state.ResumeTiming();
    if (!f.context->save())
      std::abort();
  }
}
BENCHMARK(BM_SaveAfterAppendingThreeRows)->Unit(benchmark::kMillisecond);

void BM_InsertTenThousandRowsInOneSave(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Fixture f("insert");
    for (int i = 0; i < 10000; ++i)
      f.addRow(i);
    state.ResumeTiming();
    if (!f.context->save())
      std::abort();
  }
}
BENCHMARK(BM_InsertTenThousandRowsInOneSave)->Unit(benchmark::kMillisecond);

void BM_FetchByIndexedAttribute(benchmark::State& state) {
  Fixture f("fetch");
  for (int i = 0; i < 10000; ++i)
    f.addRow(i);
  if (!f.context->save())
    std::abort();
  auto req = FetchRequest::withEntityName("Location");
  std::int64_t i = 0;
  for (auto _ : state) {
    req.predicate =
        *Predicate::parse("unixTimestamp == %lld", {1700000000000LL + (i++ % 10000) * 1000});
    auto r = f.context->executeFetchRequest(req);
    if (!r || r->size() != 1)
      std::abort();
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_FetchByIndexedAttribute)->Unit(benchmark::kMicrosecond);

// Opening a store of 100,000 rows, with its integrity check.
void BM_OpenStoreOfOneHundredThousandRows(benchmark::State& state) {
  std::string path;
  {
    Fixture f("open");
    for (int i = 0; i < 100000; ++i)
      f.addRow(i);
    if (!f.context->save())
      std::abort();
    f.info.reset();
    f.context.reset();
    f.coordinator.reset();  // closed: the log is in the file
    path = f.path + ".copy";
    std::filesystem::copy_file(f.path, path, std::filesystem::copy_options::overwrite_existing);
  }
  auto model = locationModel();
  for (auto _ : state) {
    auto coordinator = PersistentStoreCoordinator::create(model);
    if (!coordinator->addPersistentStore(StoreType::SQLite, path))
      std::abort();
    benchmark::DoNotOptimize(coordinator);
  }
  state.counters["file_mb"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
  PersistentStoreCoordinator::destroyPersistentStoreAtPath(path);
}
BENCHMARK(BM_OpenStoreOfOneHundredThousandRows)->Unit(benchmark::kMillisecond);

// Heap bytes per row of the session's relationship loaded into a fresh context.
void BM_MemoryPerLoadedRow(benchmark::State& state) {
  Fixture f("memory");
  for (int i = 0; i < 10000; ++i)
    f.addRow(i);
  if (!f.context->save())
    std::abort();
  std::string uri = f.info->objectID().URIRepresentation();
  for (auto _ : state) {
    auto ctx = ManagedObjectContext::create(ConcurrencyType::MainQueue);
    ctx->setPersistentStoreCoordinator(f.coordinator);
    auto info = ctx->existingObjectWithID(*f.coordinator->managedObjectIDForURIRepresentation(uri));
    size_t before = mallinfo2().uordblks;
    auto rows = (*info)->objectsForKey("locations");
    size_t after = mallinfo2().uordblks;
    state.counters["bytes_per_row"] =
        static_cast<double>(after - before) / static_cast<double>(rows.size());
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_MemoryPerLoadedRow)->Unit(benchmark::kMillisecond)->Iterations(3);

// The app's stack while it records: a main context over a private root context, three ordered
// lists of a session growing by a row each between saves, new rows given their permanent IDs
// first, saved through both contexts. The lists' length is the argument.
// CPU seconds of every thread of the process: the root context saves on a worker thread.
double processCpu() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct SessionStack {
  std::string path;
  PersistentStoreCoordinatorPtr coordinator;
  ManagedObjectContextPtr root = ManagedObjectContext::create(ConcurrencyType::PrivateQueue);
  ManagedObjectContextPtr main = ManagedObjectContext::create(ConcurrencyType::MainQueue);
  std::vector<ManagedObjectPtr> infos;
  std::int64_t next = 0;

  explicit SessionStack(const std::string& name) {
    path = (std::filesystem::temp_directory_path() / ("kv-bench-" + name + ".sqlite")).string();
    PersistentStoreCoordinator::destroyPersistentStoreAtPath(path);
    coordinator = PersistentStoreCoordinator::create(locationModel());
    if (!coordinator->addPersistentStore(StoreType::SQLite, path))
      std::abort();
    root->setPersistentStoreCoordinator(coordinator);
    main->setParentContext(root);
    for (int i = 0; i < 3; ++i)
      infos.push_back(main->insertNewObject("LocationInfo"));
  }
  ~SessionStack() {
    infos.clear();
    main.reset();
    root.reset();
    coordinator.reset();
    PersistentStoreCoordinator::destroyPersistentStoreAtPath(path);
  }
  void addRows() {
    for (const auto& info : infos) {
      auto l = main->insertNewObject("Location");
      (void)l->setValue("unixTimestamp", Value(1700000000000LL + next * 1000));
      (void)l->setValue("latitude", Value(48.1 + static_cast<double>(next) * 1e-5));
      (void)info->addObject("locations", l);
    }
    ++next;
  }
  static void saveOne(const ManagedObjectContextPtr& c) {
    c->performBlockAndWait([&] {
      auto inserted = c->insertedObjects();
      if (!inserted.empty() && !c->obtainPermanentIDsForObjects(inserted))
        std::abort();
      if (!c->save())
        std::abort();
    });
  }
  void save() {
    saveOne(main);
    saveOne(root);
  }
};

void BM_AppStackSaveOfThreeGrowingLists(benchmark::State& state) {
  SessionStack s("stack");
  for (std::int64_t i = 0; i < state.range(0); ++i)
    s.addRows();
  s.save();
  const double cpu = processCpu();
  for (auto _ : state) {
    s.addRows();
    s.save();
  }
  state.counters["process_cpu_us"] =
      (processCpu() - cpu) * 1e6 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AppStackSaveOfThreeGrowingLists)
    ->Arg(100)
    ->Arg(5400)
    ->Unit(benchmark::kMicrosecond);

// The end of a long recording: the main context detaches and deletes the rows of the three lists
// (the root no longer holds them) and both contexts save.
void BM_AppStackSaveOfDeletedLists(benchmark::State& state) {
  std::unique_ptr<SessionStack> s;
  double cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    s.reset();
    s = std::make_unique<SessionStack>("delete");
    for (std::int64_t i = 0; i < state.range(0); ++i) {
      s->addRows();
      if (i % 3 == 2)
        s->save();
    }
    s->save();
    state.ResumeTiming();
    const double start = processCpu();
    s->main->performBlockAndWait([&] {
      for (const auto& info : s->infos) {
        auto rows = info->objectsForKey("locations");
        for (auto row = rows.rbegin(); row != rows.rend(); ++row)
          (void)info->removeObject("locations", *row);
        for (const auto& row : rows)
          s->main->deleteObject(row);
      }
    });
    s->save();
    cpu += processCpu() - start;
  }
  state.counters["process_cpu_ms"] = cpu * 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AppStackSaveOfDeletedLists)->Arg(5400)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
