#pragma once
// A scratch card: brush stamps painted along the pointer's path into a small one-channel mask that the cover
// image reads as "_AlphaTex"; after each stroke segment the mask is read back, cells uncovered beyond 90 % are
// reported to the script once ("UpDataFillRate"), and a particle effect tinted with the picture under the finger
// runs while the uncovered count keeps changing.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "HUD/Common/LuaBehaviour/LuaBehaviour.h"
#include "platform/anim/ParticleSystem.h"
#include "platform/core/Transform.h"
#include "platform/physics2d/Collider2D.h"
#include "platform/render/Camera.h"
#include "platform/render/CommandBuffer.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderTexture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"

class ScratchImage : public Tarvik::LuaBehaviour {
public:
    static constexpr float ALPHA_RT_SCALE = 0.4f;
    static constexpr int INSTANCE_COUNT_PER_BATCH = 200;

    bool startScratch = false;
    bool autoAnim = false;
    bool effOpen = false;
    Engine::Ref<Engine::RectTransform> mouseTagTransform;
    std::vector<Engine::Rect> checkAreas;
    std::vector<Engine::Rect> effCheckAreas;
    Engine::Ref<Engine::Camera> uiCamera;
    Engine::Ref<Engine::Image> maskImage;
    Engine::Ref<Engine::Image> boxMaskImage;
    Engine::Ref<Engine::Texture2D> brushTex;
    float brushSize = 50;
    float paintStep = 5;
    float moveThreshhold = 10;
    float brushAlpha = 1;
    Engine::Ref<Engine::Material> paintMaterial;
    Engine::Ref<Engine::RectTransform> autoObj;
    float effVariablePixel = 30;
    Engine::Ref<Engine::RectTransform> effObj;
    Engine::Ref<Engine::Collider2D> mouseDetectionCollider;
    Engine::Ref<Engine::Canvas> canvasHandle;

    void Init();
    void ResetMask();
    void LuaCheckScratchedArea();
    Engine::RenderTexture* GetRt() const { return _rt.get(); }
    Engine::CommandBuffer* GetCommandB() const { return _cb.get(); }
    void SetEffOpen(bool b);
    void SetEffColor();
    void EffFollow();
    Engine::Vector3 GetMousePosition() const;

    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

    // The stamp transforms of a segment, in mask units.
    std::vector<Engine::Matrix4x4> StampsOf(Engine::Vector2 from, Engine::Vector2 to) const;
    // The mask as last read back: width x height bytes, rows from the bottom.
    const std::vector<std::uint8_t>& maskPixels() const { return mMask; }
    int maskWidth() const { return _rt ? _rt->width() : 0; }
    int maskHeight() const { return _rt ? _rt->height() : 0; }
    // Uncovered pixels of a cell (fractions of the mask) in maskPixels(); `pixels` gets the cell's pixel count.
    int CountUncovered(const Engine::Rect& cell, int* pixels = nullptr) const;

    Engine::Vector2 _beginPos, _endPos, _lastPoint;
    bool _isDirty = false;
    std::map<int, bool> _fillGridDic;
    int _lastScratchedPixels = 0;

private:
    void Release();
    void BeginPainting(bool clear);
    void Paint();
    void ReadMask();
    void CheckCells();
    void CheckEffect();

    std::unique_ptr<Engine::RenderTexture> _rt;
    std::shared_ptr<Engine::CommandBuffer> _cb;
    std::unique_ptr<Engine::Mesh> _quad;
    Engine::Matrix4x4 _matrixProj;
    std::vector<Engine::Matrix4x4> _arrInstancingMatrixs;
    int _propIDMainTex = 0, _propIDBrushAlpha = 0;
    Engine::Vector2 _maskSize;
    Engine::Ref<Engine::CanvasScaler> _canvasScaler;
    Engine::Ref<Engine::ParticleSystem> effParticleSystem;
    std::vector<std::uint8_t> mMask;
    std::unique_ptr<Engine::Texture2D> mRead;
};
