#pragma once
// A persistent, otherwise empty component that hosts routines across scene loads.
#include "BaseFrame/Common/SingletonObject.h"

namespace Tarvik {

class CoManager : public SingletonObject<CoManager> {
public:
    void Start() override;
};

}  // namespace Tarvik
