// Makes the first-run guide's card (title, card text, page, Skip and Next) over the first screen, and the
// settings panel's "How to play" entry that shows it again (over the settings, which stay as they were).
#pragma once

class FirstRunGuide;
class GameObject;
class Scene;
class UI_LabelEasing;

FirstRunGuide* BuildFirstRunGuide(Scene& s, GameObject* canvas, UI_LabelEasing* settingsPanel);
