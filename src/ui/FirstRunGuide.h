// The first-run guide: three short cards over the first screen (record a phrase, imitate each reversed
// piece, hear it put together), shown at the very first start and again from the settings' "How to play".
// One click outside the card, its Skip or Escape closes it; however it closes, that it has been seen is
// stored under "Guide_Seen" (a store without the key has not seen it, and says nothing about it).
//
// Its objects are made by the scene builder. Main thread only.
#pragma once

#include <string>

#include "platform/Scene.h"

class MenuButton;
class Text;
class UI_LabelEasing;

class FirstRunGuide : public Component {
  public:
    static constexpr int kCards = 3;
    static constexpr const char* kSeenKey = "Guide_Seen";

    Ref<UI_LabelEasing> panel;
    Ref<Text> txt_Card;
    Ref<Text> txt_Page;
    // Next, and Start on the last card.
    Ref<Text> txt_Next;

    static inline FirstRunGuide* main = nullptr;

    // Card `k` (0..2) in the chosen language.
    static std::string CardText(int k, bool russian);
    static std::string NextText(bool last, bool russian);
    // Whether the store says the guide has been seen (a missing key: not seen).
    static bool Seen();

    // The first card, shown over whatever is on screen.
    void Open();
    // The next card; past the last, the guide closes.
    void NextCard();
    // Closes the guide (it is marked seen once it is hidden).
    void Close();
    int card() const { return card_; }
    bool shown() const;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    int card_ = 0;
    bool open_ = false;
    void ShowCard();
};
