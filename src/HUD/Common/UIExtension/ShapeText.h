#pragma once
// A perspective bend of the rich text beside it, applied to freshly built geometry whenever the text's mesh is
// built (so never cumulatively), its inline sprites included; updated when a property changed, or every frame with
// autoUpdate.
#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RichTextLabel.h"

class ShapeText : public Engine::BaseMeshEffect {
public:
    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void ModifyMesh(Engine::VertexHelper& vh) override;

    float GetPerspectiveAngle() const { return perspectiveAngle; }
    void SetPerspectiveAngle(float value);
    float GetPerspectiveDistance() const { return perspectiveDistance; }
    void SetPerspectiveDistance(float value);
    Engine::Vector2 GetPerspectiveCenter() const { return perspectiveCenter; }
    void SetPerspectiveCenter(Engine::Vector2 value);
    bool GetAutoUpdate() const { return autoUpdate; }
    void SetAutoUpdate(bool value) { autoUpdate = value; }
    bool GetShowDebugGizmos() const { return showDebugGizmos; }
    void SetShowDebugGizmos(bool value) { showDebugGizmos = value; }
    void UpdateText();
    void ResetToOriginal();
    // The bend of one vertex.
    Engine::Vector3 Apply(Engine::Vector3 v) const;

    float perspectiveAngle = 30, perspectiveDistance = 100;
    Engine::Vector2 perspectiveCenter{0, 0};
    bool autoUpdate = true, showDebugGizmos = true, havePropertiesChanged = true;
    Engine::Ref<Engine::RichTextLabel> textMesh;
    std::vector<Engine::Vector3> originalVertices;
    bool isInitialized = false;

private:
    void Initialize();
};
