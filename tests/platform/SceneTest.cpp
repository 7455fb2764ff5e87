/*
 * Runs scenes without a display and checks the order of component hooks, activation, the object
 * tree, deferred destruction, templates, statics and references. HookProbe components append to
 * one shared list, which the tests clear between phases so that an expectation covers just the
 * calls since then. The usual path is Load to build the objects, Step to run frames, then a
 * comparison with the recorded order. Objects destroyed during a test go away at the end of a
 * frame, so raw pointers to them must not be followed after the next Step. The later tests use
 * several runtimes to check what one scene leaves behind for the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/Headless.h"
#include "platform/Log.h"

namespace {

// One list for all probes, since the order between components is what the tests compare. It
// outlives the individual tests, so the fixture empties it in SetUp.
std::vector<std::string> g_calls;

// Writes every hook it gets into g_calls as "tag:Hook".
class HookProbe : public Component {
  public:
    explicit HookProbe(std::string tag) : tag(std::move(tag)) {}
    std::string tag;
    // Work to do inside the next Update, set by a test to act in the middle of a frame. The tests
    // count on one run per assignment.
    std::function<void()> onUpdate;

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void OnDisable() override { Note("OnDisable"); }
    void Start() override { Note("Start"); }
    void Update() override {
        Note("Update");
        if (onUpdate) {
            // Calling through a local lets the callback assign onUpdate again without replacing
            // the function that is being executed.
            auto f = std::move(onUpdate);
            f();
        }
    }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnApplicationQuit() override { Note("OnApplicationQuit"); }
    void OnDestroy() override { Note("OnDestroy"); }

  private:
    void Note(const char* hook) { g_calls.push_back(tag + ":" + hook); }
};

class SceneRuntime : public ::testing::Test {
  protected:
    void SetUp() override { g_calls.clear(); }
    // A fresh runtime for each test, with frames of 0.1 s. It is built before SetUp runs, so the
    // list is cleared after the scene exists and before the test loads anything.
    HeadlessRuntime rt{0.1f};
};

}  // namespace

TEST_F(SceneRuntime, CallsHooksInCreationOrderForObjectsMadeAtLoad) {
    rt.Load([](Scene& s) {
        auto* a = s.CreateObject("A");
        a->AddComponent<HookProbe>("a");
        auto* b = s.CreateObject("B", a);
        b->AddComponent<HookProbe>("b");
        // Nothing is called while the scene is being built.
        EXPECT_TRUE(g_calls.empty());
    });
    // Awake and OnEnable run as a pair for one component before the next component gets its turn,
    // and both have happened by the time Load returns.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a:Awake", "a:OnEnable", "b:Awake", "b:OnEnable"}));
    g_calls.clear();
    rt.Step();
    // The frame hooks run in phases instead: Start for both components, then Update for both, then
    // LateUpdate for both.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a:Start", "b:Start", "a:Update", "b:Update", "a:LateUpdate",
                                                 "b:LateUpdate"}));
}

TEST_F(SceneRuntime, StartsAComponentMadeDuringAFrameBeforeItsFirstUpdateInTheNextFrame) {
    HookProbe* maker = nullptr;
    rt.Load([&](Scene& s) { maker = s.CreateObject("Maker")->AddComponent<HookProbe>("m"); });
    rt.Step();
    g_calls.clear();
    maker->onUpdate = [&] { rt.scene().CreateObject("New")->AddComponent<HookProbe>("n"); };
    rt.Step();
    // Made inside an update: awake at once, no Start or Update in the frame it was made.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"m:Update", "n:Awake", "n:OnEnable", "m:LateUpdate"}));
    g_calls.clear();
    rt.Step();
    // The pending Start runs ahead of the whole update phase, so n:Start comes even before the
    // Update of the older component m.
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"n:Start", "m:Update", "n:Update", "m:LateUpdate", "n:LateUpdate"}));
}

TEST_F(SceneRuntime, WakesComponentsOfAnInactiveObjectOnFirstActivation) {
    GameObject* panel = nullptr;
    rt.Load([&](Scene& s) {
        panel = s.CreateObject("Panel");
        // The panel is switched off before the button exists, so the button is never active in the
        // hierarchy while the scene loads. Its Awake has to wait, and the Step below shows that
        // running a frame does not trigger it.
        panel->SetActive(false);
        s.CreateObject("Button", panel)->AddComponent<HookProbe>("btn");
    });
    EXPECT_TRUE(g_calls.empty());
    rt.Step();
    EXPECT_TRUE(g_calls.empty());
    panel->SetActive(true);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"btn:Awake", "btn:OnEnable"}));
    g_calls.clear();
    // Awake happens once in a component's life. A second round of switching the parent off and on
    // gives just the disable and enable hooks.
    panel->SetActive(false);
    panel->SetActive(true);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"btn:OnDisable", "btn:OnEnable"}));
}

TEST_F(SceneRuntime, ActiveInHierarchyNeedsEveryParentActive) {
    GameObject *root = nullptr, *mid = nullptr, *leaf = nullptr;
    rt.Load([&](Scene& s) {
        root = s.CreateObject("Root");
        mid = s.CreateObject("Mid", root);
        leaf = s.CreateObject("Leaf", mid);
    });
    mid->SetActive(false);
    // Switching off a parent leaves the child's own flag alone, which is why the leaf comes back
    // by itself once mid is active again.
    EXPECT_TRUE(leaf->activeSelf());
    EXPECT_FALSE(leaf->activeInHierarchy());
    // Find skips objects that are inactive in the hierarchy unless its second argument is true.
    EXPECT_EQ(rt.scene().Find("Leaf"), nullptr);
    EXPECT_EQ(rt.scene().Find("Leaf", true), leaf);
    mid->SetActive(true);
    EXPECT_EQ(rt.scene().Find("Leaf"), leaf);
}

TEST_F(SceneRuntime, KeepsChildrenInSiblingOrderThatCanBeReadAndSet) {
    GameObject* parent = nullptr;
    rt.Load([&](Scene& s) {
        parent = s.CreateObject("P");
        for (const char* n : {"a", "b", "c"}) s.CreateObject(n, parent);
    });
    GameObject* c = parent->GetChild(2);
    EXPECT_EQ(c->GetSiblingIndex(), 2);
    // Moving a child shifts its siblings: a, b, c becomes c, a, b here, and the move to the last
    // place below restores a, b, c, with b at index 1.
    c->SetSiblingIndex(0);
    EXPECT_EQ(parent->GetChild(0)->name, "c");
    EXPECT_EQ(parent->GetChild(1)->name, "a");
    c->SetAsLastSibling();
    EXPECT_EQ(parent->GetChild(2), c);
    EXPECT_EQ(parent->FindChild("b")->GetSiblingIndex(), 1);
}

TEST_F(SceneRuntime, DestroysAtTheEndOfTheFrameWithChildrenAndTwiceHarmlessly) {
    GameObject* parent = nullptr;
    HookProbe* probe = nullptr;
    rt.Load([&](Scene& s) {
        parent = s.CreateObject("Parent");
        parent->AddComponent<HookProbe>("p");
        s.CreateObject("Child", parent)->AddComponent<HookProbe>("c");
        // Created last, so its Update runs after those of p and c. Both have therefore had their
        // Update when Destroy is called, but neither has had its LateUpdate, which is why just the
        // Update calls appear in the expected list.
        probe = s.CreateObject("Other")->AddComponent<HookProbe>("o");
    });
    rt.Step();
    g_calls.clear();
    // Once the frame has ended the raw pointers can no longer be used to ask whether the objects
    // live. A Ref can, because it reads as null after its target is destroyed.
    Ref<GameObject> ref = parent;
    Ref<GameObject> childRef = parent->GetChild(0);
    probe->onUpdate = [&] {
        Destroy(parent);
        // The second request must not add a second round of OnDisable and OnDestroy to the list.
        Destroy(parent);
        // Still there until the frame ends.
        EXPECT_TRUE(ref);
        EXPECT_EQ(rt.scene().Find("Child"), childRef.get());
    };
    rt.Step();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(rt.scene().Find("Child"), nullptr);
    // The doomed objects got no Update after Destroy; they were disabled and destroyed once, at the end.
    std::vector<std::string> expected{"p:Update",    "c:Update",    "o:Update",    "o:LateUpdate",
                                      "p:OnDisable", "c:OnDisable", "p:OnDestroy", "c:OnDestroy"};
    // Teardown goes through the subtree in two passes: parent and child are both disabled before
    // either gets OnDestroy.
    EXPECT_EQ(g_calls, expected);
}

TEST_F(SceneRuntime, DestroysAComponentAloneLeavingItsObject) {
    GameObject* o = nullptr;
    HookProbe* probe = nullptr;
    rt.Load([&](Scene& s) {
        o = s.CreateObject("O");
        probe = o->AddComponent<HookProbe>("x");
    });
    // Called between frames, so the component lasts until the end of the next Step. After that,
    // probe must not be used.
    Destroy(probe);
    rt.Step();
    EXPECT_EQ(o->GetComponent<HookProbe>(), nullptr);
    EXPECT_EQ(rt.scene().Find("O"), o);
    EXPECT_EQ(g_calls.back(), "x:OnDestroy");
}

TEST_F(SceneRuntime, QuitCallsTheQuitHooksAndStopsTheLoop) {
    rt.Load([&](Scene& s) { s.CreateObject("A")->AddComponent<HookProbe>("a"); });
    rt.Step();
    g_calls.clear();
    rt.scene().Quit();
    // Five steps after Quit produce a single quit hook and no Update, so further calls to Step do
    // nothing visible to the components.
    rt.Step(5);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a:OnApplicationQuit"}));
}

TEST_F(SceneRuntime, DisablingAComponentStopsItsUpdatesButNotItsObject) {
    HookProbe* probe = nullptr;
    rt.Load([&](Scene& s) { probe = s.CreateObject("A")->AddComponent<HookProbe>("a"); });
    rt.Step();
    probe->SetEnabled(false);
    // Cleared after the disable, so OnDisable is not part of the expectation and the list must
    // stay empty through the frame.
    g_calls.clear();
    rt.Step();
    EXPECT_EQ(g_calls, (std::vector<std::string>{}));
    probe->SetEnabled(true);
    // Enabling again takes effect at once, without waiting for a frame, and does not repeat Awake.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a:OnEnable"}));
}

// --- Templates --------------------------------------------------------------------------------------

namespace {

class Label : public Component {
  public:
    std::string text;
};

class Card : public Component {
  public:
    // The builder has to set this after creating the child. The click listener follows it without
    // a null check.
    Label* caption = nullptr;  // a child of the card
    EventList<> OnClick;
    int clicks = 0;
};

// A template is a name and a builder function. A copy is made by running the builder again rather
// than by cloning an existing object, so the pointers and listeners it sets up belong to the
// objects of that run.
ObjectTemplate CardTemplate() {
    return {"Card", [](Scene& s, GameObject* parent) {
                GameObject* root = s.CreateObject("Card", parent);
                auto* card = root->AddComponent<Card>();
                auto* caption = s.CreateObject("Caption", root)->AddComponent<Label>();
                caption->text = "template";
                card->caption = caption;
                // The listener captures the card made in this run, so a click on one copy changes
                // the counter and caption of that copy alone.
                card->OnClick.AddListener([card] {
                    ++card->clicks;
                    card->caption->text = "clicked";
                });
                return root;
            }};
}

}  // namespace

TEST_F(SceneRuntime, InstantiatesTemplatesAsIndependentCopies) {
    ObjectTemplate tmpl = CardTemplate();
    GameObject* list = nullptr;
    rt.Load([&](Scene& s) { list = s.CreateObject("List"); });
    // Both copies are made after Load has returned, so this covers instantiation in a scene that
    // is already built.
    GameObject* first = rt.scene().Instantiate(tmpl, list);
    GameObject* second = rt.scene().Instantiate(tmpl, list);
    ASSERT_NE(first, second);
    auto* a = first->GetComponent<Card>();
    auto* b = second->GetComponent<Card>();
    // Internal references point at the copy's own child.
    EXPECT_EQ(a->caption->gameObject()->parent(), first);
    EXPECT_EQ(b->caption->gameObject()->parent(), second);
    // Edited before the click on b, so the checks below would notice if b's listener wrote to the
    // caption of a.
    a->caption->text = "edited";
    EXPECT_EQ(b->caption->text, "template");
    // The copy's event list acts on the copy.
    b->OnClick.Invoke();
    EXPECT_EQ(b->clicks, 1);
    EXPECT_EQ(b->caption->text, "clicked");
    EXPECT_EQ(a->clicks, 0);
    EXPECT_EQ(a->caption->text, "edited");
    // A third copy still starts from the template's values.
    GameObject* third = rt.scene().Instantiate(tmpl, list);
    EXPECT_EQ(third->GetComponent<Card>()->caption->text, "template");
    EXPECT_EQ(list->childCount(), 3);
}

TEST_F(SceneRuntime, WakesATemplateCopyAfterItsBuilderHasSetItsFields) {
    struct Reader : Component {
        int value = 0;
        // The value -1 tells an Awake that never ran apart from one that ran too early and saw 0.
        int seenAtAwake = -1;
        void Awake() override { seenAtAwake = value; }
    };
    ObjectTemplate tmpl{"R", [](Scene& s, GameObject* parent) {
                            auto* o = s.CreateObject("R", parent);
                            // The field is set after AddComponent returns. Awake therefore has to
                            // be held back until the builder is done; if it ran inside
                            // AddComponent, seenAtAwake would be 0 instead of 7.
                            o->AddComponent<Reader>()->value = 7;
                            return o;
                        }};
    // This empty Load is over before Instantiate is called, so the delay of Awake seen here comes
    // from Instantiate itself and not from loading.
    rt.Load([](Scene&) {});
    EXPECT_EQ(rt.scene().Instantiate(tmpl)->GetComponent<Reader>()->seenAtAwake, 7);
}

// --- Statics across scenes ----------------------------------------------------------------------------

namespace {

class Singleton : public Component {
  public:
    static inline Singleton* main = nullptr;
    void Awake() override {
        // Later instances leave the first one in place, so which instance wins depends on the
        // order in which they wake.
        if (!main) main = this;
    }
    void OnDestroy() override {
        // The comparison keeps an instance that lost in Awake from clearing the pointer to the one
        // that won.
        if (main == this) main = nullptr;
    }
};
// The constant exists for its initialiser, which registers the reset during static initialisation,
// before the tests run.
const bool kSingletonReset = Scene::AddStaticReset([] { Singleton::main = nullptr; });

}  // namespace

TEST(SceneStatics, FirstInstanceWinsAndADestroyedInstanceClearsItsMain) {
    HeadlessRuntime rt;
    Singleton *first = nullptr, *second = nullptr;
    rt.Load([&](Scene& s) {
        first = s.CreateObject("One")->AddComponent<Singleton>();
        second = s.CreateObject("Two")->AddComponent<Singleton>();
    });
    EXPECT_EQ(Singleton::main, first);
    // The second instance stays alive but does not take over. It gave way in its own Awake, which
    // does not run again, so main ends up null.
    Destroy(first->gameObject());
    rt.Step();
    EXPECT_EQ(Singleton::main, nullptr);
    (void)second;
}

TEST(SceneStatics, TwoScenesInARowStartFromCleanStatics) {
    for (int round = 0; round < 2; ++round) {
        // In the second round this checks what the first left behind, as rt is destroyed at the
        // end of each pass through the loop.
        EXPECT_EQ(Singleton::main, nullptr);
        HeadlessRuntime rt;
        // The scene is current as soon as the runtime is constructed, before anything is loaded.
        EXPECT_EQ(Scene::Current(), &rt.scene());
        rt.Load([&](Scene& s) {
            auto* o = s.CreateObject("Holder");
            o->AddComponent<Singleton>();
            o->AddComponent<HookProbe>("h");
            s.CreateObject("Child", o)->AddComponent<HookProbe>("c");
        });
        rt.Step(3);
        EXPECT_NE(Singleton::main, nullptr);
    }
    EXPECT_EQ(Singleton::main, nullptr);
    EXPECT_EQ(Scene::Current(), nullptr);
}

TEST(SceneRefs, ReadsAsNullOnceTheTargetIsDestroyed) {
    HeadlessRuntime rt;
    Label* label = nullptr;
    rt.Load([&](Scene& s) { label = s.CreateObject("L")->AddComponent<Label>(); });
    Ref<Label> ref = label;
    // A Ref to a derived type converts to a Ref to its base, and the converted one must follow the
    // same target and turn null with it.
    Ref<Component> base = ref;
    EXPECT_EQ(ref.get(), label);
    Destroy(label->gameObject());
    rt.Step();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(base);
}

TEST(SceneTree, RefusesToParentAnObjectUnderItsOwnChild) {
    HeadlessRuntime rt;
    GameObject *a = nullptr, *b = nullptr;
    rt.Load([&](Scene& s) {
        a = s.CreateObject("A");
        b = s.CreateObject("B", a);
    });
    // Has to exist before the call below, whose error message it records.
    LogCapture log;
    // Accepting this would close a cycle, since b is already under a. The call is refused with an
    // error in the log, and both parents stay as they were.
    a->SetParent(b);
    EXPECT_EQ(b->parent(), a);
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "own child"));
}

TEST(SceneReuse, LoadsAgainAfterATeardownAndResetsStaticsAgain) {
    HeadlessRuntime rt;
    rt.Load([](Scene& s) { s.CreateObject("A")->AddComponent<Singleton>(); });
    EXPECT_NE(Singleton::main, nullptr);
    // Teardown empties the scene but keeps the runtime object, which can load again and become the
    // current scene once more.
    rt.scene().Teardown();
    EXPECT_EQ(Singleton::main, nullptr);
    rt.Load([](Scene& s) { s.CreateObject("B")->AddComponent<Singleton>(); });
    EXPECT_EQ(Scene::Current(), &rt.scene());
    EXPECT_EQ(Singleton::main->gameObject()->name, "B");
    rt.scene().Teardown();
    EXPECT_EQ(Singleton::main, nullptr);
}

TEST(SceneReuse, AnOldEmptySceneGoingAwayLeavesTheNewSceneStaticsAlone) {
    // Held by pointer so that the test can choose when the old runtime is destroyed, which must be
    // after the new one has loaded.
    auto old = std::make_unique<HeadlessRuntime>();
    old->Load([](Scene& s) { s.CreateObject("Old"); });
    old->scene().Teardown();
    HeadlessRuntime fresh;
    fresh.Load([](Scene& s) { s.CreateObject("New")->AddComponent<Singleton>(); });
    // The old scene was already torn down, so its destruction must neither run the static resets
    // again nor clear Scene::Current, which by now belongs to the fresh scene.
    old.reset();
    EXPECT_NE(Singleton::main, nullptr);
    EXPECT_EQ(Scene::Current(), &fresh.scene());
}

TEST(SceneReuse, AttachesAFacilityOncePerScene) {
    HeadlessRuntime a;
    // The address of this variable serves as the key. Being static, it stays the same for both
    // scenes, and yet scene b accepts it because the record is kept per scene.
    static const char facility = 0;
    EXPECT_TRUE(a.scene().AttachOnce(&facility));
    EXPECT_FALSE(a.scene().AttachOnce(&facility));
    HeadlessRuntime b;
    EXPECT_TRUE(b.scene().AttachOnce(&facility));
}
