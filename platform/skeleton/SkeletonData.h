#pragma once
// Our skeleton format: the ".skel" JSON (bones, slots, region attachments, events, animations) and the ".atlas"
// text (pages and regions). Parsing names the first bad item and yields no data. See content/README.md.
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace Engine {

struct AtlasRegion {
    std::string name;
    int page = 0;
    int x = 0, y = 0, width = 0, height = 0;
};

struct AtlasPage {
    std::string image;
    int width = 0, height = 0;
};

struct Atlas {
    std::vector<AtlasPage> pages;
    std::vector<AtlasRegion> regions;
    const AtlasRegion* FindRegion(std::string_view name) const;
    // Null and `error` set on bad input.
    static std::unique_ptr<Atlas> Parse(std::string_view text, std::string* error);
};

struct BoneData {
    std::string name;
    int parent = -1;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

struct RegionAttachment {
    std::string name, region;
    float x = 0, y = 0, rotation = 0, width = 0, height = 0;
    // Filled by SkeletonData::Prepare: the corners in the bone's space (bottom-left, top-left, top-right,
    // bottom-right) and, when the atlas has the region, its UVs.
    Vector2 corners[4];
    Vector2 uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    bool hasRegion = false;
};

struct SlotData {
    std::string name;
    int bone = 0;
    std::string attachment;  // setup attachment; empty: none
    Color color = Color::white();
};

struct EventData {
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

// Keys of one bone or slot property; values per key: rotate 1, translate / scale 2, colour 4.
struct Timeline {
    enum class Kind { Rotate, Translate, Scale, Attachment, Color, Event } kind = Kind::Rotate;
    int target = 0;  // bone or slot index
    std::vector<float> times;
    std::vector<float> values;
    std::vector<std::string> names;  // attachment names / event names by key
    std::vector<int> events;         // event indexes by key
};

// A bone timeline flattened for posing: `count` key rows (time, then its values) from float `first` of its kind's
// key table.
struct BoneCurve {
    int bone = 0;
    int first = 0, count = 0;
};

// A clip's bone timelines grouped by kind over flat key rows: rotate (time, angle), translate and scale
// (time, x, y). Filled by SkeletonData::Prepare; until then (`ready` false) a clip poses timeline by timeline.
struct BoneCurves {
    std::vector<BoneCurve> rotate, translate, scale;
    std::vector<float> rotateKeys, translateKeys, scaleKeys;
    std::vector<int> slotTimelines;  // indexes of the attachment and colour timelines, in clip order
    bool ready = false;
    // The bone values the curves pose at clip time `sampledAt` over the setup bones `sampledFor` (rotate,
    // translate, scale in curve order), kept for the next skeleton posed there: skeletons sharing a clip and a
    // time sample it once. Main thread.
    mutable float sampledAt = std::numeric_limits<float>::quiet_NaN();
    mutable const BoneData* sampledFor = nullptr;
    mutable std::vector<float> sampled;
};

struct SkeletonClip {
    std::string name;
    float duration = 0;
    std::vector<Timeline> timelines;
    std::vector<int> eventTimelines;  // indexes of the event timelines (filled by SkeletonData::Prepare)
    BoneCurves curves;
};

class SkeletonData {
public:
    std::vector<BoneData> bones;  // parents before children
    std::vector<SlotData> slots;  // draw order
    // Per slot: the default skin's attachments.
    std::vector<std::vector<RegionAttachment>> skin;
    std::vector<EventData> events;
    std::vector<SkeletonClip> animations;

    int FindBone(std::string_view name) const;
    int FindSlot(std::string_view name) const;
    const SkeletonClip* FindAnimation(std::string_view name) const;
    const RegionAttachment* FindAttachment(int slot, std::string_view name) const;

    // Null and `error` set on bad input; with an atlas, every region an attachment names must be in it.
    static std::unique_ptr<SkeletonData> Parse(std::string_view json, const Atlas* atlas, std::string* error);
    // Derives what drawing and playing read every frame (attachment corners and UVs, event timelines, bone
    // curves); again after changing attachments or timelines.
    void Prepare(const Atlas* atlas);
};

}  // namespace Engine
