// The menu's step changes (which labels hide and show, in which order and when the step is written), the
// start-over, the error panel, Previous and Next, and the button move of the final view.
#include <gtest/gtest.h>

#include "UIFixture.h"
#include "platform/Microphone.h"
#include "recording/Recorder.h"
#include "scene/RoundPresenter.h"
#include "support/RoundSeam.h"
#include "ui/LangError.h"
#include "ui/Menu.h"
#include "ui/MenuButton.h"
#include "ui/UI_LabelEasing.h"

namespace {

class MenuTest : public UIFixture {
  protected:
    // Sets of the given sizes; buttons for the step-1 and final-view controls, a recorder for the step.
    void BuildMenu(std::vector<int> sizes = {2, 3, 2, 2, 2, 2}) {
        Build([&](Scene& s, GameObject* c) {
            GameObject* o = s.CreateObject("Menu", c);
            menu = o->AddComponent<Menu>();
            menu->list_ButtonSet.resize(6);
            sets.assign(6, {});
            for (size_t k = 0; k < 6; ++k)
                for (int j = 0; j < sizes[k]; ++j) {
                    auto* l = Label(o, "Set" + std::to_string(k) + "_" + std::to_string(j));
                    sets[k].push_back(l);
                    menu->list_ButtonSet[k].labels_Set.push_back(l);
                }
            menu->label_Step1_StartOver = sets[1].back();
            menu->label_Step2_Complete = sets[3][0];
            menu->label_Step2_Back = sets[3].back();
            menu->label_Step3_StartOver = sets[4].back();
            auto button = [&](const std::string& name, glm::vec2 at) {
                GameObject* b = Box(name, o, at, {200, 100});
                auto* l = b->AddComponent<UI_LabelEasing>();
                l->showedPosition = l->hidedPosition = at;
                l->deactivateOnHided = false;
                return b->AddComponent<MenuButton>();
            };
            menu->mBtn_Step1_PlaySegment = button("Play", {-200, -500});
            menu->mBtn_Step1_RecordSolveSegment = button("Record", {200, -500});
            menu->mBtn_Step1_PrevSegment = button("Prev", {-300, -300});
            menu->mBtn_Step1_NextSegment = button("Next", {300, -300});
            menu->mBtn_Step3_PlaySolve = button("PlaySolve", {0, -400});
            menu->mBtn_Step3_StartOver = button("StartOver", {250, -600});
            errorLabel = Label(c, "Error");
            errors = errorLabel->gameObject()->AddComponent<LangError>();
            errors->lines = {{"Too short", "Коротко"}, {"Silent", "Тихо"}};
            errorLabel->gameObject()->AddComponent<Text>();
            menu->label_Error = errorLabel;
            menu->langError_txt = errors;
            recorder = s.CreateObject("Recorder")->AddComponent<Recorder>();
            RoundPresenter::Bind(*recorder, menu);
        });
        rt.SetFrameSeconds(0.01f);
        rt.Step();
    }
    UI_LabelEasing* Label(GameObject* parent, const std::string& name) {
        GameObject* o = Box(name, parent, {0, 0}, {100, 50});
        auto* l = o->AddComponent<UI_LabelEasing>();
        l->showDuration = l->hideDuration = 0.1f;
        l->deactivateOnHided = false;
        return l;
    }
    // Runs until the step-change task ends, noting when each label turned (shown or hidden) and when
    // the step was written; times in seconds from now.
    struct Timeline {
        std::map<UI_LabelEasing*, float> turned;
        float stepAt = -1, unblockedAt = -1;
    };
    Timeline Run(int newStep) {
        Timeline t;
        std::map<UI_LabelEasing*, bool> state;
        for (auto& set : sets)
            for (auto* l : set) state[l] = l->isHided;
        const int oldStep = recorder->round().step;
        const double start = rt.scene().clock.time;
        menu->ShowLabelsForStep(newStep);
        for (int i = 0; i < 300 && menu->cor_ShowLabelsForStep.IsRunning(); ++i) {
            const float now = float(rt.scene().clock.time - start);
            for (auto& [l, hidden] : state)
                if (l->isHided != hidden && !t.turned.count(l)) t.turned[l] = now;
            if (t.stepAt < 0 && recorder->round().step != oldStep) t.stepAt = now;
            if (t.unblockedAt < 0 && !MenuButton::blockUpdate) t.unblockedAt = now;
            rt.Step();
        }
        if (t.unblockedAt < 0) t.unblockedAt = float(rt.scene().clock.time - start);
        return t;
    }
    void TearDown() override {
        UIFixture::TearDown();
        Microphone::EndAll();
    }

    Menu* menu = nullptr;
    Recorder* recorder = nullptr;
    std::vector<std::vector<UI_LabelEasing*>> sets;
    UI_LabelEasing* errorLabel = nullptr;
    LangError* errors = nullptr;
};

TEST_F(MenuTest, FromStepZeroToOneTheLabelsHideThenTheStepChangesThenTheNewLabelsShowInOrder) {
    BuildMenu();
    for (auto* l : sets[0]) l->ShowForced();
    const Timeline t = Run(1);
    EXPECT_NEAR(t.turned.at(sets[0][0]), 0.f, 0.011f);
    EXPECT_NEAR(t.turned.at(sets[0][1]), 0.04f, 0.011f);
    EXPECT_NEAR(t.stepAt, 0.38f, 0.021f);
    const std::vector<UI_LabelEasing*> shown = {sets[1][0], sets[1][1], sets[1][2], sets[2][0], sets[2][1]};
    for (size_t k = 0; k < shown.size(); ++k)
        EXPECT_NEAR(t.turned.at(shown[k]), 0.38f + 0.05f * float(k), 0.031f) << k;
    EXPECT_NEAR(t.unblockedAt, 0.93f, 0.041f);
    EXPECT_EQ(recorder->round().step, 1);
    EXPECT_FALSE(MenuButton::blockUpdate);
    EXPECT_FALSE(menu->cor_ShowLabelsForStep);
}

TEST_F(MenuTest, TheHideListDependsOnTheMoveAndPutsThePressedControlFirst) {
    BuildMenu();
    using L = std::vector<UI_LabelEasing*>;
    auto join = [&](std::initializer_list<int> ids) {
        L all;
        for (int k : ids) all.insert(all.end(), sets[size_t(k)].begin(), sets[size_t(k)].end());
        return all;
    };
    auto first = [](L list, UI_LabelEasing* f) {
        list.erase(std::find(list.begin(), list.end(), f));
        list.insert(list.begin(), f);
        return list;
    };
    auto plus = [](L list, L more) {
        list.insert(list.end(), more.begin(), more.end());
        return list;
    };
    auto* prev = menu->mBtn_Step1_PrevSegment->gameObject()->GetComponent<UI_LabelEasing>();
    auto* next = menu->mBtn_Step1_NextSegment->gameObject()->GetComponent<UI_LabelEasing>();
    struct Case {
        int from, to;
        L hide;
    };
    const Case cases[] = {
        {0, 1, join({0})},
        {0, 0, join({0})},
        {1, 0, first(join({1, 2}), sets[1].back())},
        // The put-together step has its own Back: Previous and Next go with the counter.
        {1, 2, plus(join({1}), {prev, next})},
        {2, 3, first(join({3, 2}), sets[3][0])},
        {2, 1, first(join({3}), sets[3].back())},
        // Start over from the end position: the round's Previous, Next and start-over go too.
        {2, 0, join({3, 2})},
        {3, 4, {}},
        {3, 0, first(join({4, 5}), sets[4].back())},
        {4, 0, first(join({4, 5}), sets[4].back())},
        {4, 3, join({4, 5})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(menu->HideListFor(c.from, c.to), c.hide) << c.from << " -> " << c.to;
    EXPECT_EQ(menu->ShowListFor(1), join({1, 2}));
    EXPECT_EQ(menu->ShowListFor(4), join({5}));
}

TEST_F(MenuTest, StartOverAtStepZeroWaitsAFrameThenHidesAndShowsStepZeroAgain) {
    BuildMenu();
    for (auto* l : sets[0]) l->ShowForced();
    menu->StartOver();
    EXPECT_FALSE(sets[0][0]->isHided);
    rt.Step();
    EXPECT_TRUE(sets[0][0]->isHided) << "hidden after the frame's wait";
    rt.StepSeconds(1.f);
    EXPECT_FALSE(sets[0][0]->isHided);
    EXPECT_FALSE(sets[0][1]->isHided);
    EXPECT_EQ(recorder->round().step, 0);
}

TEST_F(MenuTest, BackFromStepTwoHidesTheBackLabelFirstAndEnablesTheStepOneButtonsAtOnce) {
    BuildMenu();
    RoundSeam::Of(*recorder).step = 2;
    menu->mBtn_Step1_PlaySegment->SetInteractableImmediate(false);
    menu->mBtn_Step1_RecordSolveSegment->SetInteractableImmediate(false);
    for (auto* l : sets[3]) l->ShowForced();
    for (auto* l : sets[2]) l->ShowForced();
    menu->ShowLabelsForStep(1);
    EXPECT_TRUE(menu->mBtn_Step1_PlaySegment->interactable);
    EXPECT_TRUE(menu->mBtn_Step1_RecordSolveSegment->interactable);
    EXPECT_TRUE(sets[3].back()->isHided);
    EXPECT_FALSE(sets[3][0]->isHided);
    rt.StepSeconds(1.5f);
    EXPECT_EQ(recorder->round().step, 1);
    for (auto* l : sets[2]) EXPECT_FALSE(l->isHided);
}

TEST_F(MenuTest, PreviousAndNextFollowTheCurrentAndTheSolvedSegments) {
    BuildMenu();
    RoundSeam::Of(*recorder).pieces.resize(5);
    struct Case {
        int step, current, solved;
        bool prev, next;
    };
    const Case cases[] = {
        {0, 2, 4, false, false}, {1, 2, 2, true, false}, {1, 2, 4, true, true},
        {1, 0, 3, false, true},  {2, 5, 5, true, false}, {1, 4, 9, true, true},
    };
    for (const Case& c : cases) {
        RoundSeam::Of(*recorder).step = c.step;
        RoundSeam::Of(*recorder).piece = c.current;
        RoundSeam::Of(*recorder).solved = c.solved;
        menu->RefreshPrevNext();
        EXPECT_EQ(menu->mBtn_Step1_PrevSegment->interactable, c.prev)
            << c.step << " " << c.current << " " << c.solved;
        EXPECT_EQ(menu->mBtn_Step1_NextSegment->interactable, c.next)
            << c.step << " " << c.current << " " << c.solved;
    }
}

TEST_F(MenuTest, ShowErrorShowsTheLineAndThePanelAndStartsOver) {
    BuildMenu();
    RoundSeam::Of(*recorder).step = 1;
    RoundSeam::Of(*recorder).piece = 3;
    menu->ShowError(1);
    EXPECT_EQ(errors->lastErrorID, 1);
    EXPECT_EQ(errors->mainString, "Silent");
    EXPECT_FALSE(errorLabel->isHided);
    EXPECT_EQ(recorder->round().piece, 0);
    EXPECT_TRUE(menu->cor_ShowLabelsForStep.IsRunning());
    rt.StepSeconds(1.5f);
    EXPECT_EQ(recorder->round().step, 0);
}

TEST_F(MenuTest, TheButtonMoveShrinksAndMovesTheFinalViewButtonsAndStepZeroPutsThemBack) {
    BuildMenu();
    RoundSeam::Of(*recorder).step = 3;
    MenuButton* play = menu->mBtn_Step3_PlaySolve.get();
    MenuButton* over = menu->mBtn_Step3_StartOver.get();
    menu->ShowButtonOriginal();
    RoundSeam::Of(*recorder).step = 4;
    rt.StepSeconds(0.3f);
    EXPECT_GT(play->srcScale, 0.85f);
    EXPECT_LT(play->srcScale, 1.f);
    rt.StepSeconds(1.f);
    EXPECT_NEAR(play->srcScale, 0.85f, 1e-5);
    EXPECT_EQ(play->rt->anchoredPosition(), glm::vec2(0, -275));
    EXPECT_EQ(over->rt->anchoredPosition(), glm::vec2(-133, -600));
    EXPECT_EQ(play->gameObject()->GetComponent<UI_LabelEasing>()->hidedPosition, glm::vec2(0, -275));
    for (auto* l : sets[5]) EXPECT_FALSE(l->isHided);
    EXPECT_EQ(rt.scene().RunningTaskCount(), 0u);

    menu->ShowLabelsForStep(0);
    rt.StepSeconds(1.5f);
    EXPECT_EQ(play->srcScale, 1.f);
    EXPECT_EQ(play->rt->anchoredPosition(), glm::vec2(0, -400));
    EXPECT_EQ(over->rt->anchoredPosition(), glm::vec2(250, -600));
    EXPECT_EQ(over->gameObject()->GetComponent<UI_LabelEasing>()->hidedPosition, glm::vec2(250, -600));
}

}  // namespace
