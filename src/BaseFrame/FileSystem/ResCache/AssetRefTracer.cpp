/*
 * Ties an object reference in a content package to a component's life: Start creates it and
 * OnDestroy releases it, both only while package and key are set.
 */
#include "BaseFrame/FileSystem/ResCache/AssetRefTracer.h"

#include "BaseFrame/FileSystem/DLC/DownloadableContent.h"
#include "platform/core/TypeInfo.h"

namespace Tarvik {

void AssetRefTracer::Start() {
    if (IsValid()) DLC->CreateObjectRef(this);
}

void AssetRefTracer::OnDestroy() {
    if (!IsValid()) return;
    DLC->ReleaseObjectRef(this);
    DLC.reset();
    assetKey.clear();
}

void RegisterAssetRefTracerType() {
    if (Engine::TypeInfo::Get<AssetRefTracer>()) return;
    Engine::TypeInfo::Register<AssetRefTracer, Engine::MonoBehaviour>("Tarvik.AssetRefTracer");
}

}  // namespace Tarvik
