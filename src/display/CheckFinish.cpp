#include "display/CheckFinish.h"

void CheckFinish::Start() {}
void CheckFinish::Update() {}
void CheckFinish::OnDisable() {}
void CheckFinish::Show(float) {}
void CheckFinish::Hide() {}
