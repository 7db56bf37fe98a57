#pragma once
#include "BaseFrame/Localization/LocalizeObject.h"

namespace Tarvik {

// Mirrors the object horizontally for left-to-right languages (local scale x negative).
class LocalizeMirror : public LocalizeObject {
public:
    using LocalizeObject::Refresh;
    void Refresh(const Language& curLan) override;
};

}  // namespace Tarvik
