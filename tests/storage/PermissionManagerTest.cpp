/*
 * Checks when PermissionManager asks for the storage permission at scene start and how it logs a
 * refusal. StartScene builds a runtime whose scene holds one manager and steps it, after which the
 * tests read the requests recorded by Permissions and the captured log. Permission settings and
 * requests are static state and the environment belongs to the process, so SetUp and TearDown
 * reset them around each test. A test has to set a permission before StartScene, because the
 * request is made while the scene starts. The last test needs no scene and checks how environment
 * and setting combine.
 */
#include "storage/PermissionManager.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>

#include "platform/Headless.h"
#include "platform/Log.h"
#include "platform/Permissions.h"

namespace {

// A scene with one PermissionManager, started and stepped a few frames, with the permissions as given.
class PermissionManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A value inherited from the shell would otherwise decide the outcome. With the variables
        // unset and both settings at nullopt, neither source denies anything and the defaults
        // apply.
        unsetenv("TALOMIR_STORAGE_PERMISSION");
        unsetenv("TALOMIR_MIC_PERMISSION");
        Permissions::SetStorage(std::nullopt);
        Permissions::SetMicrophone(std::nullopt);
        Permissions::ClearRequests();
    }
    void TearDown() override {
        // Destroys the scene first, so no component is alive while the static permission state is
        // reset.
        runtime.reset();
        Permissions::SetStorage(std::nullopt);
        Permissions::SetMicrophone(std::nullopt);
        Permissions::ClearRequests();
        unsetenv("TALOMIR_STORAGE_PERMISSION");
    }

    void StartScene() {
        // On a second call the new runtime is built before the old one is destroyed, but the old
        // scene is gone before Load creates the next manager.
        runtime = std::make_unique<HeadlessRuntime>();
        runtime->Load([&](Scene& s) {
            manager = s.CreateObject("PermissionManager")->AddComponent<PermissionManager>();
        });
        // Gives the component frames in which to run its start code, so a request is already
        // recorded when this returns.
        runtime->Step(5);
    }

    std::unique_ptr<HeadlessRuntime> runtime;
    // Points into the scene held by runtime, so it is valid only until the runtime is reset or
    // replaced.
    PermissionManager* manager = nullptr;
    LogCapture log;
};

}  // namespace

TEST_F(PermissionManagerTest, PublishesTheFirstInstanceAndClearsItWhenDestroyed) {
    StartScene();
    EXPECT_EQ(PermissionManager::main, manager);
    // The component has to take itself out of the static pointer, or main would keep pointing at a
    // destroyed object.
    runtime.reset();
    EXPECT_EQ(PermissionManager::main, nullptr);
}

TEST_F(PermissionManagerTest, AGrantedStoragePermissionMakesNoRequest) {
    StartScene();
    EXPECT_TRUE(manager->PermissionHasGranted("android.permission.WRITE_EXTERNAL_STORAGE"));
    EXPECT_TRUE(Permissions::Requests().empty());
}

// Missing, by the environment or by the setting: exactly one request per start, with request code 0, and
// nothing else happens when it stays refused.
TEST_F(PermissionManagerTest, AMissingStoragePermissionIsRequestedOncePerStart) {
    const struct {
        const char* what;
        bool byEnvironment;
    } cases[] = {{"environment", true}, {"setting", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both rounds share one fixture: the first leaves two requests behind, which would break
        // the count of the second.
        Permissions::ClearRequests();
        if (c.byEnvironment)
            setenv("TALOMIR_STORAGE_PERMISSION", "denied", 1);
        else
            Permissions::SetStorage(false);
        log.Clear();
        StartScene();
        // Further frames with the permission still missing show that the request is not repeated
        // every frame.
        runtime->Step(30);
        const auto requests = Permissions::Requests();
        // Must be an ASSERT, as the next checks index the first element.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].permissions,
                  std::vector<std::string>{"android.permission.WRITE_EXTERNAL_STORAGE"});
        EXPECT_EQ(requests[0].requestCode, 0);
        EXPECT_EQ(log.Count(LogLevel::Error), 0);
        EXPECT_FALSE(manager->PermissionHasGranted("android.permission.WRITE_EXTERNAL_STORAGE"));

        StartScene();  // the next start asks again
        // The list was not cleared in between, so one request from each start adds up to two.
        EXPECT_EQ(Permissions::Requests().size(), 2u);
        unsetenv("TALOMIR_STORAGE_PERMISSION");
        Permissions::SetStorage(std::nullopt);
    }
}

TEST_F(PermissionManagerTest, AMissingMicrophonePermissionCausesNoRequestHere) {
    Permissions::SetMicrophone(false);
    StartScene();
    EXPECT_FALSE(manager->PermissionHasGranted("android.permission.RECORD_AUDIO"));
    EXPECT_TRUE(Permissions::Requests().empty());
}

TEST_F(PermissionManagerTest, OnlyARefusedStoragePermissionWritesPermissionDenied) {
    StartScene();
    const struct {
        const char* permission;
        bool granted;
        int errors;
    } cases[] = {
        {"android.permission.WRITE_EXTERNAL_STORAGE", false, 1},
        {"android.permission.WRITE_EXTERNAL_STORAGE", true, 0},
        {"android.permission.RECORD_AUDIO", false, 0},
    };
    for (const auto& c : cases) {
        // Clearing here makes the expected error count apply to one case alone.
        log.Clear();
        manager->OnRequestPermissionsResult(c.permission, c.granted);
        EXPECT_EQ(log.Count(LogLevel::Error), c.errors) << c.permission << " " << c.granted;
        if (c.errors) {
            EXPECT_TRUE(log.Contains(LogLevel::Error, "Permission denied."));
        }
    }
    EXPECT_TRUE(Permissions::Requests().empty());
}

TEST(Permissions, StorageIsGrantedUnlessTheEnvironmentOrTheSettingDeniesIt) {
    unsetenv("TALOMIR_STORAGE_PERMISSION");
    Permissions::SetStorage(std::nullopt);
    EXPECT_STREQ(Permissions::Storage(), "granted");
    setenv("TALOMIR_STORAGE_PERMISSION", "denied", 1);
    EXPECT_STREQ(Permissions::Storage(), "denied");
    EXPECT_FALSE(Permissions::HasUserAuthorizedPermission(Permissions::kStorage));
    EXPECT_TRUE(Permissions::HasUserAuthorizedPermission(Permissions::kMicrophone));
    // The setting wins over the environment: the variable still says denied, yet the permission
    // counts as granted.
    Permissions::SetStorage(true);
    EXPECT_TRUE(Permissions::HasUserAuthorizedPermission(Permissions::kStorage));
    unsetenv("TALOMIR_STORAGE_PERMISSION");
    Permissions::SetStorage(false);
    EXPECT_STREQ(Permissions::Storage(), "denied");
    Permissions::SetStorage(std::nullopt);
    EXPECT_TRUE(Permissions::HasUserAuthorizedPermission("android.permission.CAMERA"));
}
