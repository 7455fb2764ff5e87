// Sections, in order: Component; GameObject (hierarchy, activation, children); Scene (loading, objects,
// the awake/enable/disable calls, destruction, the frame and its rest, quitting and teardown); frame
// tasks (start, resume, stop, the task passes); time (the scene clock behind Time).
#include "platform/Scene.h"

#include <algorithm>
#include <atomic>

#include "platform/Log.h"

namespace {

// The scene the Time functions read. The constructor and Load point it at their scene, so the
// latest of these wins.
Scene* g_current = nullptr;

// A function-local static is built on first use, so a reset can be registered during static
// initialisation, whatever order the source files initialise in.
std::vector<std::function<void()>>& StaticResets() {
    static std::vector<std::function<void()>> resets;
    return resets;
}

// Game and real times are compared with a little slack, so a wait of 0.3 s ends in the frame whose clock
// reads 0.3 s even when the frame times do not add up exactly in binary.
constexpr double kTimeSlack = 1e-6;

// A redraw asked for by another thread, taken up by the next frame; and the platform's way to wake a loop
// asleep at rest.
std::atomic<bool> g_redrawFromThread{false};
std::atomic<void (*)()> g_wakeHook{nullptr};

}  // namespace

// ---------------------------------------------------------------------------------------------- Component

Transform* Component::transform() const {
    return object_->transform();
}
Scene& Component::scene() const {
    return object_->scene();
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && object_ && object_->activeInHierarchy();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (object_) scene().RequestRedraw();
    if (!awoken_ || destroyed_) return;
    if (enabled && object_->activeInHierarchy() && !enabledHooked_) scene().CallEnable(this);
    if (!enabled && enabledHooked_) scene().CallDisable(this);
}

TaskHandle Component::StartTask(Task task) {
    return scene().StartTask(this, std::move(task));
}

void Component::StopAllTasks() {
    scene().StopTasksOf(this);
}

// --------------------------------------------------------------------------------------------- GameObject

GameObject::GameObject(Scene& scene, std::string objectName)
    : name(std::move(objectName)), scene_(&scene), transform_(this) {}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->activeSelf_) return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    bool was = activeInHierarchy();
    activeSelf_ = active;
    bool now = activeInHierarchy();
    if (was == now) return;
    scene_->RequestRedraw();
    if (now)
        scene_->ActivateSubtree(this);
    else
        scene_->DeactivateSubtree(this);
}

// The answer follows parent_, so a caller that changes parent_ gets the old list before the change
// and the new one after it.
std::vector<std::unique_ptr<GameObject>>& GameObject::SiblingList() const {
    return parent_ ? parent_->children_ : scene_->roots_;
}

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    for (GameObject* p = newParent; p; p = p->parent_) {
        if (p == this) {
            Log::Error("SetParent: '" + name + "' cannot become a child of its own child");
            return;
        }
    }
    scene_->RequestRedraw();
    glm::vec3 worldPos = transform_.position();
    glm::quat worldRot = transform_.rotation();
    glm::vec3 worldScale = transform_.lossyScale();
    bool was = activeInHierarchy();

    auto& from = SiblingList();
    auto it = std::find_if(from.begin(), from.end(), [&](const auto& p) { return p.get() == this; });
    std::unique_ptr<GameObject> self = std::move(*it);
    from.erase(it);
    parent_ = newParent;
    SiblingList().push_back(std::move(self));

    if (worldPositionStays) {
        transform_.SetPosition(worldPos);
        transform_.SetRotation(worldRot);
        glm::vec3 parentScale = parent_ ? parent_->transform_.lossyScale() : glm::vec3(1.f);
        for (int i = 0; i < 3; ++i)
            transform_.localScale[i] = parentScale[i] != 0.f ? worldScale[i] / parentScale[i] : 0.f;
    }

    bool now = activeInHierarchy();
    if (was != now) {
        if (now)
            scene_->ActivateSubtree(this);
        else
            scene_->DeactivateSubtree(this);
    }
}

GameObject* GameObject::GetChild(int index) const {
    if (index < 0 || index >= int(children_.size())) return nullptr;
    return children_[size_t(index)].get();
}

int GameObject::GetSiblingIndex() const {
    const auto& list = SiblingList();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return int(i);
    return -1;
}

void GameObject::SetSiblingIndex(int index) {
    auto& list = SiblingList();
    int from = GetSiblingIndex();
    int to = std::clamp(index, 0, int(list.size()) - 1);
    if (from < 0 || from == to) return;
    auto self = std::move(list[size_t(from)]);
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, std::move(self));
    scene_->RequestRedraw();
}

// Follows the path one name at a time through direct children, inactive ones included. "a/b" looks
// for "a" among this object's children, then "b" among those of "a". The first sibling with a
// matching name is taken, without trying later ones if the rest of the path fails.
GameObject* GameObject::FindChild(const std::string& path) const {
    const GameObject* node = this;
    size_t start = 0;
    while (node && start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const GameObject* next = nullptr;
        for (const auto& child : node->children_)
            if (child->name == part) {
                next = child.get();
                break;
            }
        node = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<GameObject*>(node == this ? nullptr : node);
}

// The object link and ownership are set before Register, because Register may run Awake at once
// and Awake may use its object or scene.
void GameObject::Adopt(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->object_ = this;
    components_.push_back(std::move(component));
    scene_->Register(c);
}

// ------------------------------------------------------------------------------------------------- Scene

Scene::Scene() {
    g_current = this;
}

Scene::~Scene() {
    Teardown();
}

Scene* Scene::Current() {
    return g_current;
}

bool Scene::AddStaticReset(std::function<void()> reset) {
    StaticResets().push_back(std::move(reset));
    return true;
}

void Scene::Load(const std::function<void(Scene&)>& build) {
    g_current = this;
    BeginBuild();
    build(*this);
    EndBuild();
}

// An empty template is refused before BeginBuild, so the build count stays balanced. Outside any
// other build, the copy's components have been woken by the time this returns, where their objects
// are active.
GameObject* Scene::Instantiate(const ObjectTemplate& objectTemplate, GameObject* parent) {
    if (!objectTemplate.build) {
        Log::Error("Instantiate: the template '" + objectTemplate.name + "' is empty");
        return nullptr;
    }
    BeginBuild();
    GameObject* copy = objectTemplate.build(*this, parent);
    EndBuild();
    return copy;
}

GameObject* Scene::CreateObject(std::string name, GameObject* parent) {
    live_ = true;
    redrawRequested_ = true;
    auto object = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* raw = object.get();
    raw->parent_ = parent;
    if (parent)
        parent->children_.push_back(std::move(object));
    else
        roots_.push_back(std::move(object));
    // An object made under an inactive parent needs nothing now: its components wake on activation.
    return raw;
}

// Depth first, each object before its children, in sibling order. Without includeInactive, an
// inactive object hides its whole subtree, even children whose own flag is on.
GameObject* Scene::Find(const std::string& name, bool includeInactive) const {
    std::function<GameObject*(const std::vector<std::unique_ptr<GameObject>>&)> walk =
        [&](const std::vector<std::unique_ptr<GameObject>>& list) -> GameObject* {
        for (const auto& o : list) {
            if (!includeInactive && !o->activeSelf_) continue;
            if (o->name == name) return o.get();
            if (GameObject* found = walk(o->children_)) return found;
        }
        return nullptr;
    };
    return walk(roots_);
}

// The order number only grows and later sorts hooks across a subtree. During a build the component
// waits in the pending list; on an inactive object it is not woken here, and ActivateSubtree does
// it later.
void Scene::Register(Component* c) {
    c->order_ = nextOrder_++;
    components_.push_back(c);
    if (building_ > 0)
        pendingAwake_.push_back(c);
    else if (c->object_->activeInHierarchy())
        RunAwake(c);
}

void Scene::RunAwake(Component* c) {
    if (c->awoken_ || c->destroyed_) return;
    // Set before the call, so an Awake that reactivates its own object cannot be run a second
    // time.
    c->awoken_ = true;
    c->Awake();
    // Everything is checked again because Awake may have disabled the component or deactivated its
    // object, or already caused OnEnable by toggling itself.
    if (!c->destroyed_ && c->enabled_ && !c->enabledHooked_ && c->object_->activeInHierarchy()) CallEnable(c);
}

void Scene::EndBuild() {
    // Builds nest: an Instantiate inside Load takes the count from 1 to 2 and back to 1, which
    // wakes nothing; Load's own end reaches 0 and flushes.
    if (--building_ > 0) return;
    FlushPendingAwakes();
}

void Scene::FlushPendingAwakes() {
    // The list is moved out first because an Awake may instantiate a template, which fills and
    // flushes the pending list again while this loop runs.
    auto pending = std::move(pendingAwake_);
    pendingAwake_.clear();
    for (Component* c : pending)
        if (!c->destroyed_ && c->object_->activeInHierarchy()) RunAwake(c);
}

void Scene::CallEnable(Component* c) {
    // The flag changes before the hook, so a component that disables itself inside OnEnable still
    // gets its OnDisable.
    c->enabledHooked_ = true;
    c->OnEnable();
}

void Scene::CallDisable(Component* c) {
    c->enabledHooked_ = false;
    c->OnDisable();
}

// Parents come before children, and inactive objects are included, unlike the walk in
// ActivateSubtree.
void Scene::CollectSubtree(GameObject* object, std::vector<GameObject*>& out) {
    out.push_back(object);
    for (const auto& child : object->children_) CollectSubtree(child.get(), out);
}

void Scene::ActivateSubtree(GameObject* object) {
    // The objects that just became active in the hierarchy: skip subtrees that stay inactive themselves.
    std::vector<Component*> woken;
    std::function<void(GameObject*)> walk = [&](GameObject* o) {
        if (!o->activeSelf_) return;
        for (const auto& c : o->components_) woken.push_back(c.get());
        for (const auto& child : o->children_) walk(child.get());
    };
    walk(object);
    // Hooks run in registration order rather than tree order, so moving objects among siblings
    // does not change it.
    std::sort(woken.begin(), woken.end(), [](auto* a, auto* b) { return a->order_ < b->order_; });
    for (Component* c : woken) {
        // An earlier hook in this loop may have switched some of these objects off again.
        if (c->destroyed_ || !c->object_->activeInHierarchy()) continue;
        if (!c->awoken_) {
            // Inside a build the flush at its end wakes the component.
            if (building_ == 0) RunAwake(c);
        } else if (c->enabled_ && !c->enabledHooked_) {
            CallEnable(c);
        }
    }
}

// Tasks stop for every component of the subtree, disabled ones included, but OnDisable runs only
// where OnEnable had run.
void Scene::DeactivateSubtree(GameObject* object) {
    std::vector<GameObject*> objects;
    CollectSubtree(object, objects);
    std::vector<Component*> affected;
    for (GameObject* o : objects)
        for (const auto& c : o->components_) affected.push_back(c.get());
    std::sort(affected.begin(), affected.end(), [](auto* a, auto* b) { return a->order_ < b->order_; });
    for (Component* c : affected) {
        StopTasksOf(c);
        if (c->enabledHooked_) CallDisable(c);
    }
}

void Scene::Destroy(GameObject* object) {
    if (!object || object->destroyPending_) return;
    redrawRequested_ = true;
    std::vector<GameObject*> objects;
    CollectSubtree(object, objects);
    for (GameObject* o : objects) {
        o->destroyPending_ = true;
        for (const auto& c : o->components_) {
            c->destroyPending_ = true;
            StopTasksOf(c.get());
        }
    }
    destroyQueue_.push_back(object);
}

void Scene::Destroy(Component* component) {
    if (!component || component->destroyPending_) return;
    redrawRequested_ = true;
    component->destroyPending_ = true;
    StopTasksOf(component);
    destroyComponentQueue_.push_back(component);
}

void Scene::DestroyNow(GameObject* object) {
    std::vector<GameObject*> objects;
    CollectSubtree(object, objects);
    std::vector<Component*> dying;
    // The subtree is collected afresh because components or children may have been added since
    // Destroy marked it.
    for (GameObject* o : objects)
        for (const auto& c : o->components_)
            if (!c->destroyed_) dying.push_back(c.get());
    std::sort(dying.begin(), dying.end(), [](auto* a, auto* b) { return a->order_ < b->order_; });
    for (Component* c : dying) {
        StopTasksOf(c);
        if (c->enabledHooked_) CallDisable(c);
    }
    // A second loop, so every component of the subtree has had its OnDisable before the first
    // OnDestroy runs.
    for (Component* c : dying) {
        if (c->awoken_) c->OnDestroy();
        c->destroyed_ = true;
    }
    auto& list = object->SiblingList();
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == object; });
    std::unique_ptr<GameObject> doomed;
    if (it != list.end()) {
        doomed = std::move(*it);
        list.erase(it);
    }
    // Must come before `doomed` goes out of scope: the test reads each component, and the scene's
    // list must not keep pointers to freed ones.
    std::erase_if(components_, [](Component* c) { return c->destroyed_; });
    // `doomed` frees the object, its children and components here.
}

void Scene::FlushDestroyed() {
    // Repeats because OnDisable and OnDestroy may queue more destruction. Each queue is moved to a
    // local first, so those additions do not disturb the loop over it.
    while (!destroyQueue_.empty() || !destroyComponentQueue_.empty()) {
        auto components = std::move(destroyComponentQueue_);
        destroyComponentQueue_.clear();
        for (Component* c : components) {
            if (c->destroyed_) continue;
            if (c->enabledHooked_) CallDisable(c);
            if (c->awoken_) c->OnDestroy();
            c->destroyed_ = true;
            std::erase_if(components_, [c](Component* x) { return x == c; });
            auto& owned = c->object_->components_;
            std::erase_if(owned, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
        }
        auto objects = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (GameObject* o : objects) DestroyNow(o);
    }
}

void Scene::Frame(float realSeconds, FrameDraw draw) {
    clock.unscaledDeltaTime = realSeconds;
    clock.deltaTime = realSeconds * clock.timeScale;
    clock.time += double(clock.deltaTime);
    clock.unscaledTime += double(realSeconds);
    clock.realtimeSinceStartup += double(realSeconds);
    ++clock.frameCount;

    auto eligible = [](const Component* c) {
        return c->awoken_ && !c->destroyPending_ && c->enabled_ && c->object_->activeInHierarchy();
    };

    // 1. Input.
    for (auto& f : slots.input) f();

    // 2. Start pass (components started here may make more; those are started in the same pass), then the
    // updates of every started component. Components made during the updates wait for the next frame.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i];
        if (!c->started_ && eligible(c)) {
            c->started_ = true;
            c->Start();
        }
    }
    for (size_t i = 0, n = components_.size(); i < n && i < components_.size(); ++i) {
        Component* c = components_[i];
        if (c->started_ && eligible(c)) c->Update();
    }

    // 3. Frame tasks.
    RunTaskPass(false);

    // 4. After-update hooks.
    for (size_t i = 0, n = components_.size(); i < n && i < components_.size(); ++i) {
        Component* c = components_[i];
        if (c->started_ && eligible(c)) c->LateUpdate();
    }

    // 5. Rendering, unless nothing asks for a picture. Requests made from here on (while drawing, by
    // end-of-frame tasks) are for the next frame.
    if (g_redrawFromThread.exchange(false)) redrawRequested_ = true;
    bool drawing = draw == FrameDraw::Always || redrawRequested_ || slots.changed.empty() ||
                   std::any_of(tasks_.begin(), tasks_.end(),
                               [](const auto& t) { return t->running && t->wait == TaskWait::EndOfFrame; });
    for (size_t i = 0; !drawing && i < slots.changed.size(); ++i) drawing = slots.changed[i]();
    redrawRequested_ = false;
    lastFrameDrew_ = drawing;
    if (drawing) {
        ++drawnFrames_;
        for (auto& f : slots.renderCameras) f();
        for (auto& f : slots.renderUI) f();
    }

    // 6. End-of-frame tasks, 7. present.
    RunTaskPass(true);
    if (drawing)
        for (auto& f : slots.present) f();

    // 8. Deferred destruction, last.
    FlushDestroyed();
}

void Scene::RequestRedrawFromAnyThread() {
    g_redrawFromThread = true;
    if (auto wake = g_wakeHook.load()) wake();
}

void Scene::SetWakeHook(void (*wake)()) {
    g_wakeHook = wake;
}

double Scene::SecondsUntilNextFrame(double rest) const {
    if (lastFrameDrew_ || redrawRequested_ || quitRequested_ || g_redrawFromThread) return 0.0;
    double wait = rest;
    for (const auto& t : tasks_) {
        if (!t->running) continue;
        switch (t->wait) {
            case TaskWait::GameTime:
                // Game time runs at the time scale; stopped, the wait lasts until something else changes it.
                if (clock.timeScale > 0.f)
                    wait = std::min(wait, (t->due - clock.time) / double(clock.timeScale));
                break;
            case TaskWait::RealTime:
                wait = std::min(wait, t->due - clock.realtimeSinceStartup);
                break;
            default:
                // The next frame, a condition checked every frame, the end of a frame: a frame at once.
                return 0.0;
        }
    }
    return std::max(wait, 0.0);
}

void Scene::Rest(double realSeconds) {
    if (realSeconds <= 0) return;
    clock.time += realSeconds * double(clock.timeScale);
    clock.unscaledTime += realSeconds;
    clock.realtimeSinceStartup += realSeconds;
}

void Scene::Quit() {
    if (quitRequested_) return;
    quitRequested_ = true;
    // A copy, because a quit handler may add components and so reallocate the list.
    auto snapshot = components_;
    for (Component* c : snapshot)
        if (!c->destroyed_ && c->awoken_ && c->isActiveAndEnabled()) c->OnApplicationQuit();
}

void Scene::Teardown() {
    if (!live_ || tearingDown_) return;
    tearingDown_ = true;
    for (auto& t : tasks_) StopTask(t.get());
    tasks_.clear();

    auto all = components_;
    for (Component* c : all)
        if (c->enabledHooked_) CallDisable(c);
    for (Component* c : all) {
        if (c->awoken_ && !c->destroyed_) c->OnDestroy();
        c->destroyed_ = true;
    }
    // Tasks started by the hooks above.
    for (auto& t : tasks_) StopTask(t.get());
    tasks_.clear();
    components_.clear();
    pendingAwake_.clear();
    destroyQueue_.clear();
    destroyComponentQueue_.clear();
    roots_.clear();

    for (auto& reset : StaticResets()) reset();
    if (g_current == this) g_current = nullptr;
    quitRequested_ = false;
    redrawRequested_ = false;
    lastFrameDrew_ = false;
    live_ = false;
    tearingDown_ = false;
}

// A facility is known by its address. Teardown does not clear this list or the slots, so functions
// attached once stay attached when the scene is filled again.
bool Scene::AttachOnce(const void* facility) {
    if (std::find(attached_.begin(), attached_.end(), facility) != attached_.end()) return false;
    attached_.push_back(facility);
    return true;
}

// ------------------------------------------------------------------------------------------- Frame tasks

TaskHandle Scene::StartTask(Component* owner, Task task) {
    auto state = std::make_shared<TaskState>();
    state->scene = this;
    state->owner = owner;
    // A disabled component may start a task as long as its object is active; a task without an
    // owner skips the object checks. Refusal gives a handle to a task that is not running.
    if (tearingDown_ || (owner && (owner->destroyPending_ || !owner->object_->activeInHierarchy()))) {
        Log::Error("A frame task cannot start on an inactive or destroyed object" +
                   (owner ? " ('" + owner->object_->name + "')" : std::string()));
        state->running = false;
        return TaskHandle(state);
    }
    Task::Handle h = task.Release();
    if (!h) {
        state->running = false;
        return TaskHandle(state);
    }
    state->coroutine = h;
    h.promise().state = state.get();
    tasks_.push_back(state);
    // The first step runs right here, so a short task may already be finished when its handle is
    // returned. The promise needs its state pointer before this.
    Resume(state);
    return TaskHandle(state);
}

void Scene::Resume(const std::shared_ptr<TaskState>& task) {
    task->executing = true;
    // The old wait is cleared before the step, so a task that suspends without setting a new one
    // counts as ready in the next ordinary pass.
    task->wait = TaskWait::None;
    task->until = nullptr;
    task->coroutine.resume();
    task->executing = false;
    // The second case is a task stopped during its own step: it is suspended now, so its frame can
    // be destroyed.
    if (task->coroutine.done() || !task->running) {
        task->running = false;
        task->coroutine.destroy();
        task->coroutine = {};
    }
}

void Scene::StopTask(TaskState* task) {
    if (!task->running) return;
    task->running = false;
    // A task stopped while it runs finishes its step; Resume destroys it when that step returns.
    if (!task->executing && task->coroutine) {
        // Destroying a coroutine that is not suspended is undefined behaviour, hence the test on
        // executing.
        task->coroutine.destroy();
        task->coroutine = {};
    }
}

// Stopped tasks stay in the list until a pass removes them, so a pass in progress keeps its
// indices. Indexing also copes with tasks added while a coroutine's locals are destroyed.
void Scene::StopTasksOf(const Component* owner) {
    for (size_t i = 0; i < tasks_.size(); ++i)
        if (tasks_[i]->owner == owner) StopTask(tasks_[i].get());
}

// Game-time waits stand still at a time scale of 0, while real-time waits go on. With the slack, a
// wait due at 0.3 ends at a clock of 0.2999999. An Until wait without a condition is ready at
// once.
bool Scene::TaskReady(const TaskState& t) const {
    switch (t.wait) {
        case TaskWait::NextFrame:
            return clock.frameCount > t.frame;
        case TaskWait::GameTime:
            return clock.time + kTimeSlack >= t.due;
        case TaskWait::RealTime:
            return clock.realtimeSinceStartup + kTimeSlack >= t.due;
        case TaskWait::Until:
            return !t.until || t.until();
        case TaskWait::EndOfFrame:
            return false;
        case TaskWait::None:
            return true;
    }
    return true;
}

void Scene::RunTaskPass(bool endOfFrame) {
    ++taskPassDepth_;
    // Tasks started during this pass are appended and not visited until the next pass.
    const size_t n = tasks_.size();
    for (size_t i = 0; i < n; ++i) {
        // A copy of the pointer, not a reference: the resumed step may start tasks and reallocate
        // the list.
        std::shared_ptr<TaskState> t = tasks_[i];
        if (!t->running || t->executing) continue;
        // The two passes split the tasks by kind of wait. A task that reaches an end-of-frame wait
        // in the ordinary pass is resumed again later in the same frame.
        bool ready =
            endOfFrame ? t->wait == TaskWait::EndOfFrame : (t->wait != TaskWait::EndOfFrame && TaskReady(*t));
        if (ready) Resume(t);
    }
    --taskPassDepth_;
    // Only the outermost pass removes finished tasks, because a pass nested inside a task's step
    // would otherwise shift the entries the outer loop still has to visit.
    if (taskPassDepth_ == 0) std::erase_if(tasks_, [](const auto& t) { return !t->running; });
}

size_t Scene::RunningTaskCount() const {
    return size_t(std::count_if(tasks_.begin(), tasks_.end(), [](const auto& t) { return t->running; }));
}

// -------------------------------------------------------------------------------------------------- Time

namespace {
// Null without a current scene; the getters then fall back to 0, a time scale of 1 or a frame rate
// of 60, and the setters do nothing.
const SceneClock* CurrentClock() {
    return g_current ? &g_current->clock : nullptr;
}
}  // namespace

// The clock adds up in double and is narrowed only here, so rounding to float does not build up
// from frame to frame.
float Time::time() {
    return CurrentClock() ? float(CurrentClock()->time) : 0.f;
}
float Time::unscaledTime() {
    return CurrentClock() ? float(CurrentClock()->unscaledTime) : 0.f;
}
float Time::realtimeSinceStartup() {
    return CurrentClock() ? float(CurrentClock()->realtimeSinceStartup) : 0.f;
}
float Time::deltaTime() {
    return CurrentClock() ? CurrentClock()->deltaTime : 0.f;
}
float Time::unscaledDeltaTime() {
    return CurrentClock() ? CurrentClock()->unscaledDeltaTime : 0.f;
}
float Time::timeScale() {
    return CurrentClock() ? CurrentClock()->timeScale : 1.f;
}
// Negative scales become 0, so game time never runs backwards through this setter. Frame computes
// deltaTime at its start, so a change made during a frame shows from the next one.
void Time::SetTimeScale(float scale) {
    if (g_current) g_current->clock.timeScale = scale < 0.f ? 0.f : scale;
}
int Time::targetFrameRate() {
    return CurrentClock() ? CurrentClock()->targetFrameRate : 60;
}
void Time::SetTargetFrameRate(int fps) {
    if (g_current) g_current->clock.targetFrameRate = fps;
}
uint64_t Time::frameCount() {
    return CurrentClock() ? CurrentClock()->frameCount : 0;
}
