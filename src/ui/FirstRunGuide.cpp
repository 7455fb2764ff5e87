#include "ui/FirstRunGuide.h"

#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/ui/Text.h"
#include "util/Settings.h"
#include "ui/Lang.h"
#include "ui/UI_LabelEasing.h"

namespace {

const bool kStaticsReset = Scene::AddStaticReset([] { FirstRunGuide::main = nullptr; });

struct Words {
    const char* en;
    const char* ru;
};

constexpr Words kCardWords[FirstRunGuide::kCards] = {
    {"Record a phrase: press ● and say a few words.", "Запишите фразу: нажмите ● и скажите несколько слов."},
    {"The game cuts it into pieces and plays each one reversed ▶. Imitate each piece ●.",
     "Игра режет её на кусочки и играет каждый задом наперёд ▶. Повторите каждый ●."},
    {"Put the pieces together and hear it: reversed again, your imitations bring your phrase back.",
     "Соберите кусочки и послушайте: перевёрнутые снова, ваши повторы вернут вашу фразу."},
};

}  // namespace

std::string FirstRunGuide::CardText(int k, bool russian) {
    if (k < 0 || k >= kCards) return {};
    return russian ? kCardWords[k].ru : kCardWords[k].en;
}

std::string FirstRunGuide::NextText(bool last, bool russian) {
    if (last) return russian ? "Начать" : "Start";
    return russian ? "Далее" : "Next";
}

bool FirstRunGuide::Seen() {
    return Settings::guideSeen;
}

void FirstRunGuide::Awake() {
    if (!main) main = this;
}

void FirstRunGuide::OnDestroy() {
    if (main == this) main = nullptr;
}

void FirstRunGuide::Start() {
    if (!Seen()) Open();
}

bool FirstRunGuide::shown() const {
    return panel && !panel->isHided;
}

void FirstRunGuide::Open() {
    if (!panel) return;
    card_ = 0;
    ShowCard();
    open_ = true;
    if (panel->isHided) panel->Show();
}

void FirstRunGuide::NextCard() {
    if (card_ + 1 >= kCards) {
        Close();
        return;
    }
    ++card_;
    ShowCard();
}

void FirstRunGuide::Close() {
    if (panel && !panel->isHided) panel->Hide();
}

void FirstRunGuide::ShowCard() {
    const bool ru = Lang::UseRussian();
    if (txt_Card) txt_Card->text = CardText(card_, ru);
    if (txt_Page) txt_Page->text = std::to_string(card_ + 1) + " / " + std::to_string(kCards);
    if (txt_Next) txt_Next->text = NextText(card_ + 1 == kCards, ru);
}

void FirstRunGuide::Update() {
    // However it went (Skip, Start, a click beside the card, Escape), a hidden guide has been seen.
    if (!open_ || !panel || !panel->isHided) return;
    open_ = false;
    if (Settings::guideSeen) return;
    Settings::guideSeen = true;
    Prefs::SetInt(kSeenKey, 1);
    Log::Info("The guide has been seen");
}
