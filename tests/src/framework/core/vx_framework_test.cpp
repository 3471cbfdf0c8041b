/*
 * Drives a VXFramework container through start-up, injection, shutdown and the restoring of
 * states, using small modules that record the calls they get. A test hands the container a list of
 * module classes, the container builds and wires the instances, and the test then reads the shared
 * instances and a process-wide event log. The log and the shared module slots outlive a single
 * test, so the fixture empties the log before each test and shuts its container down afterwards.
 * The order of the class list matters, because a module is only given modules loaded before it.
 */
#include "src/framework/core/vx_framework.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/foundation/property_list.h"
#include "tests/support/temp_dir.h"

namespace {

using testing::ElementsAre;

// The function-local static is built on first use and shared by modules and delegates alike, so
// the order of entries is the order of calls across different objects.
std::vector<std::string>& events() {
  static std::vector<std::string> log;
  return log;
}

// Logs every lifecycle call under its class name.
class RecordingModule : public VXFrameworkModule {
 public:
  void setFramework(const std::shared_ptr<VXFramework>& f) override {
    // The base call must stay: framework() is read from the base class, and tests compare it with
    // the container.
    VXFrameworkModule::setFramework(f);
    log("setFramework");
  }
  // Keeps the pointer in this class, so a test can tell a module that was handed the delegate from
  // one that was passed over.
  void setDelegate(const std::shared_ptr<VXFrameworkDelegate>& d) override {
    delegate = d;
    log("setDelegate");
  }
  void initializeAfterDelegateHaveBeenSet() override { log("initializeAfterDelegate"); }
  // The false result must not stop start-up: the lifecycle test still expects didFinishStartup and
  // isInitialized() after it.
  bool checkForCorrectConfiguration() override {
    log("check");
    return false;  // ignored by the container
  }
  void loadState(const platform::Dictionary&) override { log("loadState"); }
  void frameworkDidFinishStartup() override { log("didFinishStartup"); }
  void shutdownModule() override { log("shutdown"); }
  // className() is virtual, so this one method writes "TestAModule.check" for one module and
  // "TestBModule.check" for another.
  void log(const std::string& what) const { events().push_back(className() + "." + what); }

  std::shared_ptr<VXFrameworkDelegate> delegate;
};

class TestAModule : public RecordingModule {
  VX_MODULE(TestAModule)
};

class TestCModule : public RecordingModule {
  VX_MODULE(TestCModule)
};

class TestEngine : public RecordingModule {
  VX_MODULE(TestEngine)
};

// Holds one property for each injection case: strong and weak pointers, optional classes, a name
// that is not matched, a scalar and a base-class type. A property takes part only if it is also
// listed in VX_MODULE.
class TestBModule : public RecordingModule {
  VX_MODULE(TestBModule,
            VX_DEPENDENCY(aModule),
            VX_DEPENDENCY(cModule),
            VX_DEPENDENCY(laterModule),
            VX_DEPENDENCY(networkEngine),
            VX_DEPENDENCY(networkEngineHelper),
            VX_DEPENDENCY(countModule),
            VX_DEPENDENCY(baseTypedModule),
            VX_DEPENDENCY(weakAModule))

 public:
  // Starts the optional properties with a non-null value, so that finding null later proves the
  // container reset them and did not merely leave them alone.
  TestBModule() {
    cModule = placeholderC();
    laterModule = placeholderC();
  }
  void setDelegate(const std::shared_ptr<VXFrameworkDelegate>& d) override {
    // Injection and registration have run by now.
    log(aModule && sharedModule().get() == this ? "wired" : "not-wired");
    RecordingModule::setDelegate(d);
  }
  // Optional modules are named by class, not by property, so this one entry covers both cModule
  // and laterModule.
  std::vector<std::string> optionalModules() const override { return {TestCModule::kClassName}; }
  // Returns the same instance on each call and never registers it. Tests can therefore recognise
  // an untouched property by pointer, and it cannot be mistaken for TestCModule::sharedModule().
  static std::shared_ptr<TestCModule> placeholderC() {
    static auto c = std::make_shared<TestCModule>();
    return c;
  }

  std::shared_ptr<TestAModule> aModule;
  std::shared_ptr<TestCModule> cModule;      // optional, loaded later: reset to null
  std::shared_ptr<TestCModule> laterModule;  // same class, also optional
  std::shared_ptr<TestEngine> networkEngine;
  std::shared_ptr<TestEngine> networkEngineHelper;  // name not injectable
  int countModule = 7;                              // scalar: skipped
  std::shared_ptr<RecordingModule> baseTypedModule;        // base class: never matched
  std::weak_ptr<TestAModule> weakAModule;
};

// A dependency that is not optional and not loaded keeps its init value.
class TestDModule : public RecordingModule {
  VX_MODULE(TestDModule, VX_DEPENDENCY(cModule))

 public:
  // Same starting value as in TestBModule, but this class does not name TestCModule as optional,
  // so the placeholder has to survive when TestCModule loads later.
  TestDModule() { cModule = TestBModule::placeholderC(); }
  std::shared_ptr<TestCModule> cModule;
};

// Declares a property inherited by TestDerivedModule, which must not be filled there.
class TestBaseWithDependency : public RecordingModule {
  VX_MODULE(TestBaseWithDependency, VX_DEPENDENCY(aModule))

 public:
  std::shared_ptr<TestAModule> aModule;
};

// Has its own class name and shared slot through its own VX_MODULE, and lists no dependency there,
// although it inherits aModule as a C++ member.
class TestDerivedModule : public TestBaseWithDependency {
  VX_MODULE(TestDerivedModule)
};

class RecordingFrameworkDelegate : public VXFrameworkDelegate {
 public:
  void configureModule(const std::shared_ptr<VXFrameworkModule>& module) override {
    events().push_back(module->className() + ".configure");
  }
};

// Gives each test a fresh container with its own state file. Members are built in declaration
// order, so dir has to stay above framework, whose initializer already uses it; on destruction the
// container goes first and the folder last.
class VXFrameworkTest : public testing::Test {
 protected:
  void SetUp() override { events().clear(); }
  // Clears the shared module slots, which would otherwise leak into the next test. Some tests have
  // already shut down by then, so a second shutdown must be harmless.
  void TearDown() override { framework->shutdown(); }

  std::shared_ptr<VXFramework> makeFramework() {
    return VXFramework::create((dir / "states.plist").string());
  }

  kv::test::TempDir dir;
  std::shared_ptr<VXFramework> framework = makeFramework();
  std::shared_ptr<RecordingFrameworkDelegate> delegate = std::make_shared<RecordingFrameworkDelegate>();
};

TEST_F(VXFrameworkTest, InjectsOnlyEarlierModulesOfTheExactDeclaredClass) {
  // The list order is the point of the test: TestAModule and TestEngine come before TestBModule
  // and can be injected, while TestCModule comes after both TestBModule and TestDModule and
  // cannot.
  framework->initializeFrameworkWithDelegate(
      delegate, {&TestAModule::moduleClass(), &TestEngine::moduleClass(),
                 &TestBModule::moduleClass(), &TestDModule::moduleClass(),
                 &TestCModule::moduleClass(), &TestDerivedModule::moduleClass()});

  auto b = TestBModule::sharedModule();
  ASSERT_TRUE(b);
  EXPECT_EQ(b->aModule, TestAModule::sharedModule());
  EXPECT_EQ(b->weakAModule.lock(), TestAModule::sharedModule());
  EXPECT_EQ(b->networkEngine, TestEngine::sharedModule());
  EXPECT_EQ(b->networkEngineHelper, nullptr);
  EXPECT_EQ(b->cModule, nullptr) << "optional and loaded later: set to null";
  EXPECT_EQ(b->laterModule, nullptr);
  EXPECT_EQ(b->countModule, 7);
  EXPECT_EQ(b->baseTypedModule, nullptr);

  auto d = TestDModule::sharedModule();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->cModule, TestBModule::placeholderC()) << "not optional: keeps its init value";

  auto derived = TestDerivedModule::sharedModule();
  ASSERT_TRUE(derived);
  EXPECT_EQ(derived->aModule, nullptr) << "inherited properties are not injected";
  // Loading a derived module leaves the slot of its base class empty, since that class was not in
  // the list itself.
  EXPECT_EQ(TestBaseWithDependency::sharedModule(), nullptr);

  // The list follows declaration order and leaves out both engine properties, even though
  // networkEngine is injected. It goes by name, not by type: the scalar countModule is in it.
  EXPECT_THAT(VXFramework::getModulePropertiesArrayForClass(TestBModule::moduleClass()),
              ElementsAre("aModule", "cModule", "laterModule", "countModule", "baseTypedModule",
                          "weakAModule"));
  EXPECT_TRUE(framework->isOptionalModule("TestCModule", *b));
  EXPECT_FALSE(framework->isOptionalModule("TestAModule", *b));
}

TEST_F(VXFrameworkTest, CallsTheLifecycleInOrder) {
  // Creation runs module by module: TestAModule gets its framework, delegate and initialize call
  // before TestBModule gets any. Configuring, checking and finishing then each run over all
  // modules before the next phase begins.
  framework->initializeFrameworkWithDelegate(delegate, vxModuleClasses<TestAModule, TestBModule>());
  EXPECT_THAT(events(),
              ElementsAre("TestAModule.setFramework", "TestAModule.setDelegate",
                          "TestAModule.initializeAfterDelegate", "TestBModule.setFramework",
                          "TestBModule.wired", "TestBModule.setDelegate",
                          "TestBModule.initializeAfterDelegate", "TestAModule.configure",
                          "TestBModule.configure", "TestAModule.check", "TestBModule.check",
                          "TestAModule.didFinishStartup", "TestBModule.didFinishStartup"));
  EXPECT_TRUE(framework->isInitialized());
  EXPECT_EQ(framework->delegate(), delegate);
  // This pointer keeps the module alive past the shutdown below, so the null sharedModule() there
  // shows that the slot was cleared, not that the object had gone.
  auto a = TestAModule::sharedModule();
  EXPECT_EQ(a->framework(), framework);
  EXPECT_EQ(a->delegate, delegate);

  events().clear();
  framework->shutdown();
  EXPECT_THAT(events(), ElementsAre("TestAModule.shutdown", "TestBModule.shutdown"));
  EXPECT_FALSE(framework->isInitialized());
  EXPECT_TRUE(framework->loadedModules().empty());
  EXPECT_TRUE(framework->loadedModulesClassDict().empty());
  EXPECT_EQ(TestAModule::sharedModule(), nullptr);
  EXPECT_EQ(TestBModule::sharedModule(), nullptr);
  EXPECT_EQ(framework->delegate(), delegate) << "the delegate stays";
}

TEST_F(VXFrameworkTest, DuplicateClassesAndSecondInitialization) {
  // The repeated class must yield a single module, so the count is 1 and not 2.
  framework->initializeFrameworkWithDelegate(
      delegate, {&TestAModule::moduleClass(), &TestAModule::moduleClass()});
  ASSERT_EQ(framework->loadedModules().size(), 1u);
  auto firstA = TestAModule::sharedModule();

  events().clear();
  // TestAModule is already loaded, so it keeps its instance and gets no second setFramework,
  // setDelegate or initialize call. The later phases run over all loaded modules, which is why it
  // is configured, checked and finished once more.
  framework->initializeFrameworkWithDelegate(
      delegate, {&TestAModule::moduleClass(), &TestCModule::moduleClass()});
  ASSERT_EQ(framework->loadedModules().size(), 2u);
  EXPECT_EQ(TestAModule::sharedModule(), firstA);
  EXPECT_THAT(events(),
              ElementsAre("TestCModule.setFramework", "TestCModule.setDelegate",
                          "TestCModule.initializeAfterDelegate", "TestAModule.configure",
                          "TestCModule.configure", "TestAModule.check", "TestCModule.check",
                          "TestAModule.didFinishStartup", "TestCModule.didFinishStartup"));
}

TEST_F(VXFrameworkTest, PreMadeInstancesAreRegisteredButNotWired) {
  auto premade = std::make_shared<TestAModule>();
  // The instance list runs parallel to the class list: premade stands for TestAModule, and the
  // null entry tells the container to create TestBModule itself.
  framework->initializeFrameworkWithDelegate(
      delegate, {&TestAModule::moduleClass(), &TestBModule::moduleClass()}, {premade, nullptr});
  EXPECT_EQ(TestAModule::sharedModule(), premade);
  EXPECT_EQ(TestBModule::sharedModule()->aModule, premade);
  // A module made by the caller skips the creation steps, so it has neither framework nor
  // delegate, yet it can be injected into others and takes part in the later phases.
  EXPECT_EQ(premade->framework(), nullptr);
  EXPECT_EQ(premade->delegate, nullptr);
  EXPECT_EQ(framework->loadedModules().size(), 2u);
  EXPECT_THAT(events(), testing::Not(testing::Contains("TestAModule.initializeAfterDelegate")));
  EXPECT_THAT(events(), testing::Contains("TestAModule.configure"));
  EXPECT_THAT(events(), testing::Contains("TestAModule.didFinishStartup"));
}

// Implements both registrations; only the preferred one may be used.
class BothRegistrations : public VXFrameworkModule {
 public:
  std::string className() const override { return "BothRegistrations"; }
  bool setSharedInstance(const std::shared_ptr<VXFrameworkModule>&) override {
    events().push_back("setSharedInstance");
    return true;
  }
  bool setSharedModule(const std::shared_ptr<VXFrameworkModule>&) override {
    events().push_back("setSharedModule");
    return true;
  }
};

// Leaves setSharedInstance to the base class, so the container has to fall back to
// setSharedModule.
class ModuleRegistrationOnly : public VXFrameworkModule {
 public:
  std::string className() const override { return "ModuleRegistrationOnly"; }
  bool setSharedModule(const std::shared_ptr<VXFrameworkModule>& m) override {
    events().push_back(m ? "setSharedModule" : "setSharedModule(null)");
    return true;
  }
};

TEST_F(VXFrameworkTest, PrefersSetSharedInstance) {
  framework->addLoadedModule(std::make_shared<BothRegistrations>());
  framework->addLoadedModule(std::make_shared<ModuleRegistrationOnly>());
  // A null module is ignored, so the count below stays at 2.
  framework->addLoadedModule(nullptr);
  EXPECT_EQ(framework->loadedModules().size(), 2u);
  framework->shutdown();
  // The first two entries come from adding the modules, the last two from shutdown, which clears
  // each registration by calling the same setter with null.
  EXPECT_THAT(events(), ElementsAre("setSharedInstance", "setSharedModule", "setSharedInstance",
                                    "setSharedModule(null)"));
}

TEST_F(VXFrameworkTest, SharedFrameworkStaysTheSameAfterShutdown) {
  auto shared = VXFramework::sharedFramework();
  // A null delegate is allowed; start-up then runs without the configure phase.
  shared->initializeFrameworkWithDelegate(nullptr, {&TestCModule::moduleClass()});
  EXPECT_TRUE(TestCModule::sharedModule());
  // The fixture only shuts down its own container, so this one must be emptied here or its module
  // would remain registered for later tests.
  shared->shutdown();
  EXPECT_EQ(VXFramework::sharedFramework(), shared);
  EXPECT_FALSE(shared->isInitialized());
  EXPECT_EQ(TestCModule::sharedModule(), nullptr);
}

TEST_F(VXFrameworkTest, ReleasingTheContainerShutsTheModulesDown) {
  {
    // Leaving the block drops the last owner of the container. This works only while modules do
    // not own their container, as a cycle would keep both alive and no shutdown would be logged.
    auto local = makeFramework();
    local->initializeFrameworkWithDelegate(nullptr, {&TestCModule::moduleClass()});
    events().clear();
  }
  EXPECT_THAT(events(), ElementsAre("TestCModule.shutdown"));
  EXPECT_EQ(TestCModule::sharedModule(), nullptr);
}

TEST_F(VXFrameworkTest, RestoresSavedStatesBetweenTheChecksAndTheEndOfStartup) {
  // The file maps each class name to the dictionary for that module. It has to be written before
  // the container is created, so the fixture's first container is replaced below.
  platform::Dictionary states;
  states["TestAModule"] = platform::Dictionary{{"saved", platform::Value(1)}};
  states["TestCModule"] = platform::Dictionary{{"saved", platform::Value(2)}};
  ASSERT_TRUE(platform::PropertyListSerialization::writePropertyListToFile(
                  platform::Value(states), (dir / "states.plist").string())
                  .ok());
  framework = makeFramework();  // reads the saved states
  framework->initializeFrameworkWithDelegate(nullptr, vxModuleClasses<TestAModule, TestCModule>());
  const std::vector<std::string> all = events();
  // With no delegate there are no configure entries, so two modules times three phases (check,
  // loadState, didFinishStartup) make up the last six events.
  const std::vector<std::string> afterCreation(all.end() - 6, all.end());
  EXPECT_THAT(afterCreation,
              ElementsAre("TestAModule.check", "TestCModule.check", "TestAModule.loadState",
                          "TestCModule.loadState", "TestAModule.didFinishStartup",
                          "TestCModule.didFinishStartup"));
}

// Containers come only from the factory, so every one can hand itself to its modules.
TEST_F(VXFrameworkTest, ContainersAreMadeOnlyByTheFactory) {
  static_assert(!std::is_constructible_v<VXFramework>);
  static_assert(!std::is_constructible_v<VXFramework, std::string>);
  auto local = VXFramework::create((dir / "other.plist").string());
  local->initializeFrameworkWithDelegate(nullptr, vxModuleClasses<TestAModule>());
  EXPECT_EQ(TestAModule::sharedModule()->framework(), local);
  local->shutdown();
}

// Left out VX_MODULE: its class name and shared instance would be those of its base.
class UndeclaredModule : public TestAModule {};

// Turns a list that vxModuleClasses rejects into a false value, so the refusal can be asserted
// instead of breaking the build.
template <typename... Modules>
concept Listable = requires {
  vxModuleClasses<Modules...>();
};

TEST_F(VXFrameworkTest, ClassListsTakeOnlyClassesDeclaredAsModules) {
  static_assert(VXDeclaredModule<TestAModule>);
  static_assert(!VXDeclaredModule<UndeclaredModule>);
  static_assert(!VXDeclaredModule<RecordingModule>);
  static_assert(!Listable<TestAModule, UndeclaredModule>);
  static_assert(Listable<TestAModule, TestCModule>);
}

TEST_F(VXFrameworkTest, ModulesPassingForTheirBaseClassStopTheProcess) {
  // In this style the dying statement runs in a child process that starts the test anew. The
  // container in this process is unchanged, which is why the final count is 1.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(framework->addLoadedModule(std::make_shared<UndeclaredModule>()),
               "UndeclaredModule would be registered as TestAModule");
  // A descriptor written by hand bypasses the compile-time check of vxModuleClasses, so
  // createModule has to compare the declared name with the real class at run time.
  const VXModuleClass handMade{
      "TestAModule", [] { return std::make_shared<UndeclaredModule>(); }, {}};
  EXPECT_DEATH(framework->createModule(handMade, nullptr), "declare it with VX_MODULE");
  // Modules without the macro that report their own name are fine.
  framework->addLoadedModule(std::make_shared<BothRegistrations>());
  EXPECT_EQ(framework->loadedModules().size(), 1u);
}

}  // namespace
