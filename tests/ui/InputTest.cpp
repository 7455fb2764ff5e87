/*
 * Feeds simulated mouse, key and text input into Input and checks what it reports frame by frame.
 * Events are queued first and show their effect after the next Step, so each test queues, steps
 * and then reads.
 */
#include <gtest/gtest.h>

#include "platform/Headless.h"
#include "platform/Input.h"

namespace {

class InputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Input's state is static and shared between tests, so it is cleared before it is tied to
        // this test's scene and again in TearDown.
        Input::Reset();
        Input::Install(rt.scene());
    }
    void TearDown() override { Input::Reset(); }
    HeadlessRuntime rt;
};

TEST_F(InputTest, PressHoldAndReleaseShowInTheirFrames) {
    HeadlessInput::Press({10, 20});
    rt.Step();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::mousePosition(), glm::vec2(10, 20));
    EXPECT_FALSE(Input::GetMouseButtonDown(1));
    rt.Step();
    // The down edge lasts one frame, while the held state stays until the release.
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    HeadlessInput::Release({30, 40});
    rt.Step();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::mousePosition(), glm::vec2(30, 40));
    rt.Step();
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
}

TEST_F(InputTest, PressAndReleaseInOneFrameGiveBothEdges) {
    HeadlessInput::Click({5, 5});
    rt.Step();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    // The button is already up when the frame ends, so code that reads only the held state would
    // miss this click.
    EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(InputTest, KeysGoDownOnceWhileHeld) {
    Input::QueueKeyDown(KeyCode::Escape);
    rt.Step();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::M));
    // A repeat while held is not a new press.
    Input::QueueKeyDown(KeyCode::Escape);
    rt.Step();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    // Several events queued before one Step all show in that same frame.
    Input::QueueKeyUp(KeyCode::Escape);
    HeadlessInput::Key(KeyCode::R);
    HeadlessInput::Type("1.5");
    rt.Step();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::R));
    EXPECT_EQ(Input::inputString(), "1.5");
    rt.Step();
    // Typed text is kept for one frame only.
    EXPECT_EQ(Input::inputString(), "");
}

}  // namespace
