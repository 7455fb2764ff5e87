// A pointer-down trigger: fires its event list when the primary pointer goes down on this object (or on a
// child that does not take the press itself). Switch it off with SetEnabled(false); the press then goes
// to the next handler up the hierarchy, and the object's graphics still stop hits below them.
#pragma once

#include "platform/Event.h"
#include "platform/ui/Graphic.h"

class EventTrigger : public UIBehaviour {
  public:
    EventList<> onPointerDown;

    int Handles() const override { return kPointerDown; }
    void OnPointerDown(PointerEventData&) override { onPointerDown.Invoke(); }
};
