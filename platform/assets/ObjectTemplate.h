#pragma once
// A parsed object template or scene: objects in creation order (pre-order), each with its transform,
// components and authored field values. Built once per file and instantiated many times.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/FieldInfo.h"
#include "platform/core/Math.h"

namespace Engine {

class GameObject;

struct TransformData {
    bool rect = false;
    Vector3 position{};            // rect: anchoredPosition x, y and local z
    Quaternion rotation{};
    Vector3 scale{1, 1, 1};
    Vector2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f};
    Vector2 sizeDelta{100, 100};
    Vector2 pivot{0.5f, 0.5f};
    bool hasOffsetMin = false, hasOffsetMax = false;
    Vector2 offsetMin{}, offsetMax{};
};

struct ComponentNode {
    const TypeInfo* type = nullptr;
    bool hasEnabled = false;
    bool enabled = true;
    std::vector<FieldAssign> fields;
};

struct ObjectNode {
    std::string name;
    int parent = -1;  // index of the parent node; -1 for a root
    bool active = true;
    int layer = 0;
    std::string tag = "Untagged";
    TransformData transform;
    std::vector<ComponentNode> components;
};

class ObjectTemplate {
public:
    const std::string& name() const { return mName; }
    bool isScene() const { return mIsScene; }
    const std::vector<ObjectNode>& objects() const { return mObjects; }
    const std::vector<int>& roots() const { return mRoots; }
    size_t componentCount() const { return mComponentCount; }

private:
    friend class TemplateReader;
    friend class TemplateSnapshot;
    std::string mName;
    bool mIsScene = false;
    std::vector<ObjectNode> mObjects;
    std::vector<int> mRoots;
    size_t mComponentCount = 0;
};

}  // namespace Engine
