/*
 * Turns pointer movement into a mask in two halves of a frame: Update records a segment in
 * _beginPos and _endPos and marks it dirty, and LateUpdate stamps it, runs the commands and reads
 * the result back. Cells and effect are then counted from that byte copy, not from the render
 * texture. Init has to run first, because without the command buffer the frame methods and
 * ResetMask return at once. Three scales are in use: cover units for points and stamps, texture
 * pixels for the mask, and fractions from 0 to 1 for cells.
 */
#include "HUD/UI/ScratchImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/core/Application.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/render/Graphics.h"
#include "platform/render/Shader.h"
#include "platform/ui/RectTransformUtility.h"

using namespace Engine;

namespace {

// One white pixel shared by all instances and created on first use; Paint falls back to it when no
// brush texture is set, which gives square stamps.
Texture2D* WhiteBrush() {
    static Texture2D white("ScratchWhite", 1, 1, std::vector<std::uint8_t>{255, 255, 255, 255});
    return &white;
}

}  // namespace

// The command buffer is emptied first because its recorded commands refer to the render texture
// and the quad destroyed below.
void ScratchImage::Release() {
    if (_cb) _cb->Clear();
    _cb.reset();
    _rt.reset();
    _quad.reset();
    mRead.reset();
    mMask.clear();
}

// Can be called again, since it begins by releasing the previous set. The order matters: texture
// and projection depend on _maskSize, and ResetMask comes last because it draws with the buffer,
// texture and projection made here.
void ScratchImage::Init() {
    Release();
    _lastPoint = {0, 0};
    _quad = std::make_unique<Mesh>();
    // A unit square with its corner, not its centre, at the origin; StampsOf therefore shifts each
    // stamp by half the brush size.
    _quad->SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}});
    _quad->SetUVs({{0, 0}, {0, 1}, {1, 0}, {1, 1}});
    _quad->SetTriangles({0, 1, 2, 3, 2, 1});
    const RectTransform* cover = maskImage ? maskImage->rectTransform() : nullptr;
    _maskSize = cover ? Vector2{cover->rect().width, cover->rect().height} : Vector2{};
    RenderTextureDescriptor d;
    // The mask is smaller than the cover and the fraction is cut off: a cover of 500 x 300 gives a
    // texture of 200 x 120.
    d.width = static_cast<int>(_maskSize.x * ALPHA_RT_SCALE);
    d.height = static_cast<int>(_maskSize.y * ALPHA_RT_SCALE);
    d.colorFormat = RenderTextureFormat::R8;
    d.msaaSamples = 2;
    _rt = std::make_unique<RenderTexture>(d);
    _rt->SetName("ScratchMask");
    mRead = std::make_unique<Texture2D>("ScratchRead", _rt->width(), _rt->height(), TextureFormat::R8);
    _arrInstancingMatrixs.assign(INSTANCE_COUNT_PER_BATCH, Matrix4x4::identity());
    // The projection spans the cover's own size, so stamps use the same units as the pointer and
    // the reduced texture size needs no conversion.
    _matrixProj = Graphics::Ortho(0, _maskSize.x, 0, _maskSize.y, -1, 1);
    _propIDMainTex = Shader::PropertyToID("_MainTex");
    _propIDBrushAlpha = Shader::PropertyToID("_BrushAlpha");
    // Paint draws with DrawMeshInstanced, which requires a material with instancing enabled.
    if (paintMaterial) paintMaterial->enableInstancing = true;
    // Has to be bound again on each Init, because Release destroyed the texture bound before.
    if (maskImage && maskImage->material()) maskImage->material()->SetTexture("_AlphaTex", _rt.get());
    _cb = std::make_shared<CommandBuffer>("PaintOncb");
    _canvasScaler = Ref<CanvasScaler>(canvasHandle ? canvasHandle->GetComponent<CanvasScaler>() : nullptr);
    effParticleSystem.reset();
    if (effObj && !effObj->Children().empty())
        effParticleSystem = Ref<ParticleSystem>(effObj->Children().front()->GetComponent<ParticleSystem>());
    ResetMask();
}

// Only records commands; the caller executes them. Without the clear the earlier strokes stay in
// the texture, which is how scratches add up.
void ScratchImage::BeginPainting(bool clear) {
    _cb->Clear();
    _cb->SetRenderTarget(_rt.get());
    if (clear) _cb->ClearRenderTarget(true, true, Color(0, 0, 0, 0));
    _cb->SetViewProjectionMatrices(Matrix4x4::identity(), _matrixProj);
}

// The byte copy is zeroed directly instead of being read back, matching the cleared texture.
// Emptying _fillGridDic lets every cell be reported again, and a zero pixel count makes the next
// CheckEffect that finds uncovered pixels just set a new baseline.
void ScratchImage::ResetMask() {
    if (!_cb) return;
    BeginPainting(true);
    Graphics::ExecuteCommandBuffer(*_cb);
    _fillGridDic.clear();
    _lastScratchedPixels = 0;
    mMask.assign(static_cast<size_t>(maskWidth()) * static_cast<size_t>(maskHeight()), 0);
    if (effParticleSystem) effParticleSystem->emission().enabled = false;
}

void ScratchImage::Update() {
    if (!startScratch || !uiCamera || !mouseTagTransform || !_cb) return;
    enum class State { None, Pressed, Held, Released } state = State::None;
    if (autoAnim) state = State::Held;
    else if (Input::GetMouseButtonDown(0)) state = State::Pressed;
    else if (Input::GetMouseButtonUp(0)) state = State::Released;
    else if (Input::GetMouseButton(0)) state = State::Held;
    if (state == State::None) return;
    Vector2 screen = Input::mousePosition();
    if (autoAnim) {
        if (!autoObj) return;
        screen = RectTransformUtility::WorldToScreenPoint(uiCamera.get(), autoObj->position());
    }
    Vector2 p;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*mouseTagTransform, screen, uiCamera.get(), p)) return;
    // The range is half open, so a point at exactly the width or height is outside. Outside points
    // are dropped, not clamped, and leave the stroke's points as they were.
    if (p.x < 0 || p.x >= _maskSize.x || p.y < 0 || p.y >= _maskSize.y) return;
    switch (state) {
        case State::Pressed: _beginPos = _lastPoint = p; break;
        case State::Released: _endPos = _lastPoint = p; break;
        default:
            // Distance is measured from the last accepted point, so slow movement adds up over
            // frames until it passes the threshold. With the default of 10, a move of exactly 10
            // still waits.
            if ((p - _lastPoint).Magnitude() > moveThreshhold) {
                _endPos = _lastPoint = p;
                _isDirty = true;
            }
            break;
    }
}

void ScratchImage::LateUpdate() {
    if (_isDirty && _cb) Paint();
}

// With a step of 5, a segment from (0, 0) to (12, 0) gets floor(2.4) + 1 = 3 stamps, at x = 0, 5
// and 10. The end point gets its own stamp when the next segment starts there.
std::vector<Matrix4x4> ScratchImage::StampsOf(Vector2 from, Vector2 to) const {
    const Vector2 d = to - from;
    const float len = d.Magnitude();
    // A segment of almost no length would divide by zero; a zero direction keeps its stamp at the
    // start.
    const Vector2 dir = len > 0.00001f ? d / len : Vector2{0, 0};
    // Stamps at t = k * step up to the length; a step <= 0 gives the one stamp at the start.
    const long long count = paintStep > 0 ? static_cast<long long>(std::floor(len / paintStep)) + 1 : 1;
    std::vector<Matrix4x4> out;
    out.reserve(static_cast<size_t>(count));
    const float half = brushSize / 2;
    for (long long k = 0; k < count; ++k) {
        const Vector2 c = from + dir * (static_cast<float>(k) * paintStep);
        out.push_back(Matrix4x4::TRS({c.x - half, c.y - half, 0}, Quaternion::identity(), {brushSize, brushSize, brushSize}));
    }
    return out;
}

// The commands must run before ReadMask, and both checks need the fresh copy it makes. Moving
// _beginPos to the end at last joins the next segment to this one.
void ScratchImage::Paint() {
    if (paintMaterial) {
        paintMaterial->SetTexture(_propIDMainTex, brushTex ? static_cast<Texture*>(brushTex.get()) : WhiteBrush());
        paintMaterial->SetFloat(_propIDBrushAlpha, brushAlpha);
    }
    BeginPainting(false);
    const std::vector<Matrix4x4> stamps = StampsOf(_beginPos, _endPos);
    for (size_t at = 0; at < stamps.size(); at += INSTANCE_COUNT_PER_BATCH) {
        // One instanced draw takes at most 200 stamps, so 450 are split into 200, 200 and 50.
        const size_t n = std::min(stamps.size() - at, static_cast<size_t>(INSTANCE_COUNT_PER_BATCH));
        _arrInstancingMatrixs.assign(stamps.begin() + static_cast<long>(at), stamps.begin() + static_cast<long>(at + n));
        _cb->DrawMeshInstanced(_quad.get(), 0, paintMaterial.get(), 0, _arrInstancingMatrixs);
    }
    _isDirty = false;
    Graphics::ExecuteCommandBuffer(*_cb);
    ReadMask();
    CheckCells();
    CheckEffect();
    _beginPos = _endPos;
}

void ScratchImage::ReadMask() {
    const int w = maskWidth(), h = maskHeight();
    if (w <= 0 || h <= 0 || !mRead) return;
    // ReadPixels copies from the active render texture, so the mask is made active for the read
    // and the previous one is put back for other users.
    RenderTexture* previous = RenderTexture::active();
    RenderTexture::SetActive(_rt.get());
    mRead->ReadPixels(Rect(0, 0, static_cast<float>(w), static_cast<float>(h)), 0, 0);
    RenderTexture::SetActive(previous);
    // The texture's rows run from the top; ours from the bottom.
    mMask.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    const auto& px = mRead->pixels();
    // With a height of 120, row 0 here comes from row 119 of the texture.
    for (int y = 0; y < h; ++y)
        std::copy_n(&px[static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w)], w,
                    &mMask[static_cast<size_t>(y) * static_cast<size_t>(w)]);
}

// In a mask of 200 x 120, the cell (0.5, 0.5, 0.25, 0.25) covers columns 100 to 149 and rows 60 to
// 89, which is 1500 pixels. Parts outside the mask are left out of both counts, and a byte copy of
// the wrong size gives zero for both.
int ScratchImage::CountUncovered(const Rect& cell, int* pixels) const {
    const int W = maskWidth(), H = maskHeight();
    const int x0 = static_cast<int>(std::floor(cell.x * static_cast<float>(W)));
    const int y0 = static_cast<int>(std::floor(cell.y * static_cast<float>(H)));
    const int x1 = x0 + static_cast<int>(std::floor(cell.width * static_cast<float>(W)));
    const int y1 = y0 + static_cast<int>(std::floor(cell.height * static_cast<float>(H)));
    int n = 0, u = 0;
    if (mMask.size() == static_cast<size_t>(W) * static_cast<size_t>(H))
        for (int y = std::max(y0, 0); y < std::min(y1, H); ++y) {
            const std::uint8_t* row = &mMask[static_cast<size_t>(y) * static_cast<size_t>(W)];
            for (int x = std::max(x0, 0); x < std::min(x1, W); ++x) {
                ++n;
                // Any non-zero byte counts as fully uncovered, so a faint brush counts as much as
                // a strong one.
                u += row[x] != 0;
            }
        }
    if (pixels) *pixels = n;
    return u;
}

void ScratchImage::CheckCells() {
    for (size_t i = 0; i < checkAreas.size(); ++i) {
        const int index = static_cast<int>(i);
        if (_fillGridDic.count(index)) continue;
        int n = 0;
        // Of 1500 pixels, 1350 are not enough because 13500 is not greater than 13500; 1351 are. A
        // cell without pixels is never reported.
        const int u = CountUncovered(checkAreas[i], &n);
        // More than 90 %, in integers.
        if (n > 0 && 10LL * u > 9LL * n) {
            // Marked before the script is called, so a script that checks the areas again from its
            // handler does not get the same cell twice.
            _fillGridDic[index] = true;
            Debug::Log("第" + std::to_string(index + 1) + "格刮除率足够");
            // The script counts cells from 1.
            CallLuaFun("UpDataFillRate", index + 1);
        }
    }
}

// Lets a script check the cells without a new stroke; cells already reported are skipped here too.
void ScratchImage::LuaCheckScratchedArea() {
    if (!_rt) return;
    ReadMask();
    CheckCells();
}

// The first non-zero count serves as a baseline and leaves the effect alone. After that, with the
// default threshold of 30, going from 1000 to 1030 switches it off and 1031 switches it on.
// Overlapping cells count their shared pixels more than once.
void ScratchImage::CheckEffect() {
    int c = 0;
    for (const Rect& cell : effCheckAreas) c += CountUncovered(cell);
    if (_lastScratchedPixels > 0) SetEffOpen(std::abs(c - _lastScratchedPixels) > effVariablePixel);
    _lastScratchedPixels = c;
}

Vector3 ScratchImage::GetMousePosition() const {
    const Vector2 m = Input::mousePosition();
    if (!uiCamera) return {m.x, m.y, 0};
    return uiCamera->ScreenToWorldPoint({m.x, m.y, 0});
}

void ScratchImage::EffFollow() {
    if (!effObj) return;
    const Vector3 p = GetMousePosition();
    // Keeps the effect's own z, so following the pointer does not change its depth.
    effObj->SetPosition({p.x, p.y, effObj->position().z});
}

// The argument matters only while the effect is enabled and the pointer is over the collider;
// otherwise emission is switched off whatever was asked.
void ScratchImage::SetEffOpen(bool b) {
    const Vector3 p = GetMousePosition();
    const bool over = effOpen && mouseDetectionCollider && mouseDetectionCollider->OverlapPoint({p.x, p.y});
    if (over) {
        EffFollow();
        if (effParticleSystem) effParticleSystem->emission().enabled = b;
        if (b) SetEffColor();
    } else if (effParticleSystem) {
        effParticleSystem->emission().enabled = false;
    }
}

void ScratchImage::SetEffColor() {
    Sprite* sprite = boxMaskImage ? boxMaskImage->sprite() : nullptr;
    Texture2D* tex = sprite ? sprite->texture() : nullptr;
    if (!tex || !tex->isReadable() || tex->width() <= 0 || tex->height() <= 0) {
        Debug::LogError("Texture2D 不可读");
        return;
    }
    Vector2 screen = Input::mousePosition();
    if (_canvasScaler && Screen::width() > 0 && Screen::height() > 0) {
        const Vector2 ref = _canvasScaler->referenceResolution();
        screen = {screen.x / static_cast<float>(Screen::width()) * ref.x,
                  screen.y / static_cast<float>(Screen::height()) * ref.y};
    }
    Vector2 local;
    if (canvasHandle) {
        // An overlay canvas is drawn without a camera, so the conversion gets null for it.
        Camera* cam = canvasHandle->renderMode() == RenderMode::ScreenSpaceOverlay ? nullptr : canvasHandle->worldCamera();
        RectTransformUtility::ScreenPointToLocalPointInRectangle(*canvasHandle->transform(), screen, cam, local);
    }
    const RectTransform* box = boxMaskImage->rectTransform();
    const float w = box ? box->rect().width : 0, h = box ? box->rect().height : 0;
    // Treats the local point as measured from the box's centre: with a width of 200, x = -100
    // gives 0 and x = 50 gives 0.75. Points beyond the edges take the colour at the edge.
    const float u = w > 0 ? std::clamp((local.x + w / 2) / w, 0.f, 1.f) : 0.f;
    const float v = h > 0 ? std::clamp((local.y + h / 2) / h, 0.f, 1.f) : 0.f;
    const Rect r = sprite->rect();
    // u or v = 1 would land one past the rect: its last pixel instead.
    const int px = std::min(static_cast<int>(std::floor(r.x + r.width * u)), static_cast<int>(std::ceil(r.x + r.width)) - 1);
    const int py = std::min(static_cast<int>(std::floor(r.y + r.height * v)), static_cast<int>(std::ceil(r.y + r.height)) - 1);
    // The sprite rect counts rows from the bottom, GetPixel from the top.
    const Color c = tex->GetPixel(std::clamp(px, 0, tex->width() - 1), std::clamp(tex->height() - 1 - py, 0, tex->height() - 1));
    if (effParticleSystem) effParticleSystem->main().startColor = c;
}

void ScratchImage::OnDestroy() {
    Release();
    Tarvik::LuaBehaviour::OnDestroy();
}
