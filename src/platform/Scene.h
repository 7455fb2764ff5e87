// The scene runtime: scene objects with components, their lifecycle hooks, frame tasks, templates, find by
// name, activation and deferred destruction, and the one function that owns the order of a frame.
//
// Ownership: a Scene owns its root objects; an object owns its children and its components. Every other
// reference is non-owning: hold it as a Ref<T> (reads as null once its target is destroyed) or clear it
// when the target goes.
//
// Lifecycle hooks of a component, in creation order across the scene:
//   Awake        at creation; for an object built inside Scene::Load or Scene::Instantiate, after the
//                whole build, so the builder's field values are set; on an inactive object, at its first
//                activation.
//   OnEnable     after Awake and whenever the component becomes active and enabled; OnDisable the reverse.
//   Start        once, before the component's first Update (a component created during a frame gets it at
//                the next frame's start pass).
//   Update       every frame; LateUpdate after all updates and frame tasks.
//   OnApplicationQuit  when the game quits; OnDestroy when the component is destroyed.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/Task.h"
#include "platform/Transform.h"

class Scene;
class GameObject;

// Base of everything a Ref can point at: carries the token that tells whether it still lives.
class SceneEntity {
  public:
    SceneEntity() : life_(std::make_shared<char>(0)) {}
    SceneEntity(const SceneEntity&) = delete;
    SceneEntity& operator=(const SceneEntity&) = delete;
    virtual ~SceneEntity() = default;
    std::weak_ptr<const void> LifeToken() const { return life_; }

  private:
    std::shared_ptr<const void> life_;
};

// A non-owning reference that reads as null once its target is destroyed.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : ptr_(target) {
        if (target) life_ = static_cast<const SceneEntity*>(target)->LifeToken();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const { return life_.expired() ? nullptr : ptr_; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& other) const { return get() == other.get(); }
    bool operator==(const T* other) const { return get() == other; }

  private:
    T* ptr_ = nullptr;
    std::weak_ptr<const void> life_;
};

class Component : public SceneEntity {
  public:
    Component() = default;
    ~Component() override = default;

    GameObject* gameObject() const { return object_; }
    Transform* transform() const;
    Scene& scene() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled, on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const;

    // Starts a frame task owned by this component, running it at once up to its first wait. On an
    // inactive object the task is not started (an error line) and the handle it returns is not running.
    TaskHandle StartTask(Task task);
    // Stops the task the handle holds; the handle stays set.
    void StopTask(const TaskHandle& handle) { handle.Stop(); }
    // Stops the task held in `slot` and starts `task` in its place (the game's `cor_` fields).
    void RestartTask(TaskHandle& slot, Task task) {
        slot.Stop();
        slot = StartTask(std::move(task));
    }
    void StopAllTasks();

    // Lifecycle hooks (see the top of this file).
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnApplicationQuit() {}
    virtual void OnDestroy() {}

  private:
    friend class Scene;
    friend class GameObject;

    GameObject* object_ = nullptr;
    uint64_t order_ = 0;  // creation order across the scene
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledHooked_ = false;  // OnEnable called and no OnDisable since
    bool destroyPending_ = false;
    bool destroyed_ = false;
};

class GameObject : public SceneEntity {
  public:
    GameObject(Scene& scene, std::string name);
    ~GameObject() override;

    std::string name;

    Scene& scene() const { return *scene_; }
    Transform* transform() { return &transform_; }
    const Transform* transform() const { return &transform_; }

    // The object's own flag; active in the hierarchy means it and every parent are active.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void SetActive(bool active);

    GameObject* parent() const { return parent_; }
    // Moves the object under another parent (or to the root with nullptr), as the last sibling. With
    // worldPositionStays the world placement is kept, else the local values are.
    void SetParent(GameObject* parent, bool worldPositionStays = true);
    int childCount() const { return int(children_.size()); }
    GameObject* GetChild(int index) const;
    int GetSiblingIndex() const;
    // Moves the object to `index` among its siblings (clamped to the valid range).
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    // A direct child with that name; a path "a/b" walks down.
    GameObject* FindChild(const std::string& path) const;

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        Adopt(std::move(component));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> found;
        for (const auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) found.push_back(t);
        return found;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (const auto& child : children_)
            if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> found;
        CollectInChildren<T>(found, includeInactive);
        return found;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* o = this; o; o = o->parent_)
            if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // True once Destroy was called (the object goes at the end of the frame).
    bool destroyPending() const { return destroyPending_; }

  private:
    friend class Scene;
    friend class Component;
    friend class Transform;

    template <class T>
    void CollectInChildren(std::vector<T*>& found, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (auto* t : GetComponents<T>()) found.push_back(t);
        for (const auto& child : children_) child->CollectInChildren<T>(found, includeInactive);
    }
    void Adopt(std::unique_ptr<Component> component);
    std::vector<std::unique_ptr<GameObject>>& SiblingList() const;

    Scene* scene_;
    GameObject* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Transform transform_;
    bool activeSelf_ = true;
    bool destroyPending_ = false;
};

// A template of objects: one builder function that makes a real copy under a parent and returns its top
// object. Everything the builder makes (objects, components, their references and event bindings)
// belongs to the copy.
struct ObjectTemplate {
    std::string name;
    std::function<GameObject*(Scene& scene, GameObject* parent)> build;
    explicit operator bool() const { return bool(build); }
};

// The clocks of a scene. Game time is scaled; real time is not. Both advance once per frame.
struct SceneClock {
    double time = 0;          // scaled game time since the scene started, s
    double unscaledTime = 0;  // real time since the scene started, s
    double realtimeSinceStartup = 0;
    float deltaTime = 0;          // scaled duration of the last frame, s
    float unscaledDeltaTime = 0;  // real duration of the last frame, s
    float timeScale = 1;
    int targetFrameRate = 60;
    uint64_t frameCount = 0;  // frames begun so far
};

// Whether a frame draws: always (the headless runtime's Step, tests that look at every frame's draws), or
// only when the picture may differ from the one shown (the real loop, HeadlessRuntime::RunLoop).
enum class FrameDraw { Always, WhenChanged };

class Scene {
  public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The scene made last and not yet torn down; the static helpers (Time, Find) use it.
    static Scene* Current();

    // Builds the scene with `build`, holding back every Awake/OnEnable until the build is done, then calls
    // them in creation order.
    void Load(const std::function<void(Scene&)>& build);
    // A real copy of the template under `parent` (nullptr: at the root), its hooks called as in Load.
    GameObject* Instantiate(const ObjectTemplate& objectTemplate, GameObject* parent = nullptr);

    GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
    // The first object in hierarchy order with that name; by default only objects active in the hierarchy.
    GameObject* Find(const std::string& name, bool includeInactive = false) const;
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }

    // Destruction takes effect at the end of the frame (children with their parent); twice is harmless.
    void Destroy(GameObject* object);
    void Destroy(Component* component);

    // One frame, in this order:
    //   1. input slots
    //   2. start pass (Start of components not started yet), then Update of every started component
    //   3. frame tasks (NextFrame, Seconds, RealSeconds, Until)
    //   4. LateUpdate
    //   5. render slots: the 3D cameras, then the UI
    //   6. end-of-frame tasks (EndOfFrame)
    //   7. present slots
    //   8. deferred destruction
    // `realSeconds` is the real time the frame stands for; game time advances by it times the time scale.
    // With FrameDraw::WhenChanged steps 5 and 7 are skipped (the frame runs its logic and draws nothing)
    // unless something asks for a picture: a redraw request, a task waiting for the end of the frame, no
    // change probe in the slots, or a probe that finds the picture would differ from the last one drawn.
    void Frame(float realSeconds, FrameDraw draw = FrameDraw::Always);

    // Redraw requests: the next frame draws (main thread; cheap, call it every frame you animate). Input,
    // window and device events, and changes to the scene's objects ask for one by themselves.
    void RequestRedraw() { redrawRequested_ = true; }
    bool redrawRequested() const { return redrawRequested_; }
    // From any thread (a worker that finished): the next frame draws, and a loop asleep at rest wakes
    // through the hook its platform installs.
    static void RequestRedrawFromAnyThread();
    static void SetWakeHook(void (*wake)());

    // The frame loop's pacing: the real seconds from now until the next frame is wanted. 0 when one is
    // wanted at once (the last frame drew, a redraw was asked for, a task waits for the next frame or a
    // condition, quit was asked for); else the time until the earliest timed task is due, at most `rest`
    // (the pause after which a resting loop still runs a frame to probe for changes). With a time scale of
    // 0 game-time waits never come due.
    double SecondsUntilNextFrame(double rest) const;
    // Advances every clock by real seconds spent at rest, between frames, without a frame (the frame after
    // it then stands for one frame interval, not for the whole pause).
    void Rest(double realSeconds);
    // Frames that drew (ran steps 5 and 7) so far, and whether the last frame did.
    uint64_t drawnFrames() const { return drawnFrames_; }
    bool lastFrameDrew() const { return lastFrameDrew_; }

    // Calls OnApplicationQuit on every component and asks the loop to stop after this frame.
    void Quit();
    bool quitRequested() const { return quitRequested_; }

    // Destroys everything at once (OnDisable, OnDestroy), drops all tasks and resets every registered
    // static (the `main` instances). The destructor does this too. The scene can be loaded again after;
    // the facilities attached to it stay attached.
    void Teardown();

    SceneClock clock;

    // Hooks the platform facilities fill: each slot runs its functions in the order they were added.
    struct FrameSlots {
        std::vector<std::function<void()>> input;
        std::vector<std::function<void()>> renderCameras;
        std::vector<std::function<void()>> renderUI;
        std::vector<std::function<void()>> present;
        // Asked in a FrameDraw::WhenChanged frame that nothing else made draw: true when the picture of
        // this frame would differ from the one drawn last (the renderer runs the render slots without
        // drawing and compares). Without any probe such a frame always draws.
        std::vector<std::function<bool()>> changed;
    } slots;

    // Registers a function that resets static state (a `main` instance, a button collection...). Every
    // teardown runs them all. Returns true so it can initialise a namespace-scope constant.
    static bool AddStaticReset(std::function<void()> reset);

    // True the first time a facility (named by any address of its own) attaches itself to this scene,
    // false after: each facility fills the slots once per scene.
    bool AttachOnce(const void* facility);

    // Count of frame tasks that have not ended (for tests).
    size_t RunningTaskCount() const;

  private:
    friend class Component;
    friend class GameObject;
    friend class TaskHandle;
    friend struct NextFrame;
    friend struct Seconds;
    friend struct RealSeconds;
    friend struct Until;
    friend struct EndOfFrame;

    void Register(Component* component);
    void RunAwake(Component* component);
    void FlushPendingAwakes();
    void BeginBuild() { ++building_; }
    void EndBuild();
    // Activation changes of a subtree.
    void ActivateSubtree(GameObject* object);
    void DeactivateSubtree(GameObject* object);
    void CallEnable(Component* component);
    void CallDisable(Component* component);

    TaskHandle StartTask(Component* owner, Task task);
    void Resume(const std::shared_ptr<TaskState>& task);
    void StopTask(TaskState* task);
    void StopTasksOf(const Component* owner);
    void RunTaskPass(bool endOfFrame);
    bool TaskReady(const TaskState& task) const;
    static TaskState& StateOf(Task::Handle h) { return *h.promise().state; }

    void DestroyNow(GameObject* object);
    void FlushDestroyed();
    void CollectSubtree(GameObject* object, std::vector<GameObject*>& out);

    std::vector<std::unique_ptr<GameObject>> roots_;
    // Every live component in creation order; destroyed ones are removed at the end of the frame.
    std::vector<Component*> components_;
    std::vector<Component*> pendingAwake_;
    std::vector<GameObject*> destroyQueue_;
    std::vector<Component*> destroyComponentQueue_;
    std::vector<std::shared_ptr<TaskState>> tasks_;
    uint64_t nextOrder_ = 0;
    int building_ = 0;
    int taskPassDepth_ = 0;
    bool quitRequested_ = false;
    bool redrawRequested_ = false;
    bool lastFrameDrew_ = false;
    uint64_t drawnFrames_ = 0;
    // Something was built since the last teardown; a teardown of an empty scene touches no statics (an
    // old scene going away must not reset the statics of a newer one).
    bool live_ = false;
    bool tearingDown_ = false;
    std::vector<const void*> attached_;
};

// Free helpers in the style the game code uses.
inline void Destroy(GameObject* object) {
    if (object) object->scene().Destroy(object);
}
inline void Destroy(Component* component) {
    if (component) component->scene().Destroy(component);
}

// The clocks of the current scene; all zero without one.
struct Time {
    static float time();
    static float unscaledTime();
    static float realtimeSinceStartup();
    static float deltaTime();
    static float unscaledDeltaTime();
    static float timeScale();
    static void SetTimeScale(float scale);
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);
    static uint64_t frameCount();
};
