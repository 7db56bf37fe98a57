#pragma once
// A Singleton<T> with the static read-only property Instance (the same slot as Get()).
#include "BaseFrame/Common/Singleton.h"

namespace Tarvik {

template <class T>
class SingletonObject : public Singleton<T> {
public:
    static T* Instance() { return Singleton<T>::Get(); }
};

}  // namespace Tarvik
