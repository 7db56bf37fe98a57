#pragma once
// A marker: templates and scripts find objects by it.
#include "platform/core/Component.h"

class EmptyComponent : public Engine::MonoBehaviour {};
