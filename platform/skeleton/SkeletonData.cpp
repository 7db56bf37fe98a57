/*
 * Turns skeleton JSON and atlas text into checked data that is ready to play. SkeletonData::Parse
 * reads bones, slots, skins, events and animations in that order, since later steps look up names
 * in what earlier ones filled in, and then calls Prepare. The helpers report bad input by throwing
 * Bad, which Parse turns into an error text and a null result. Prepare computes attachment corners
 * and UVs and flattens bone keys into the curves the animation code samples. Atlas::Parse reads a
 * separate line format and has to run first if region names are to be checked.
 */
#include "platform/skeleton/SkeletonData.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <sstream>

namespace Engine {
namespace {

using json = nlohmann::json;

constexpr const char* kFormat = "tarvik-skel 1";

// Thrown by the helpers below and caught in SkeletonData::Parse, where its text becomes the error.
struct Bad : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A number a float holds (finite, in range).
bool FloatNum(const json& v) {
    // The range is tested as a double: 1e39 is finite there but would not fit a float.
    return v.is_number() && std::isfinite(v.get<double>()) && std::fabs(v.get<double>()) <= FLT_MAX;
}

float Num(const json& j, const char* key, float def, const std::string& where) {
    // A missing key gives the default, but a key that is present with null or text is an error.
    if (!j.contains(key)) return def;
    const json& v = j[key];
    if (!FloatNum(v)) throw Bad(where + ": " + key + " is not a finite number");
    return v.get<float>();
}

// An optional key may be missing, but when present it must still be text.
std::string Str(const json& j, const char* key, const std::string& where, bool required = true) {
    if (!j.contains(key)) {
        if (required) throw Bad(where + ": no " + key);
        return {};
    }
    if (!j[key].is_string()) throw Bad(where + ": " + key + " is not text");
    return j[key].get<std::string>();
}

// A key list: [[time, v...], ...] with `count` finite numbers after the time, times not going back.
void Keys(const json& list, int count, Timeline& t, const std::string& where) {
    if (!list.is_array()) throw Bad(where + ": keys are not a list");
    float last = -INFINITY;
    for (const json& k : list) {
        // One more element than `count`, as the time comes first.
        if (!k.is_array() || static_cast<int>(k.size()) != count + 1) throw Bad(where + ": a key is not [time, values]");
        for (const json& x : k)
            if (!FloatNum(x)) throw Bad(where + ": a key holds a non-finite number");
        const float time = k[0].get<float>();
        // Equal times pass, which allows a jump: 0, 1, 1, 2 is accepted. SampleKeys relies on this
        // order for its search.
        if (time < last || time < 0) throw Bad(where + ": key times go back");
        last = time;
        t.times.push_back(time);
        // Values are flat: key i starts at i * count.
        for (int i = 1; i <= count; ++i) t.values.push_back(k[i].get<float>());
    }
}

Color ParseColor(const json& j, const std::string& where) {
    // Components are not limited to 0..1; any finite number that fits a float passes.
    if (!j.is_array() || j.size() != 4) throw Bad(where + ": color is not [r, g, b, a]");
    float c[4];
    for (int i = 0; i < 4; ++i) {
        if (!FloatNum(j[i])) throw Bad(where + ": color holds a non-finite number");
        c[i] = j[i].get<float>();
    }
    return {c[0], c[1], c[2], c[3]};
}

// Reads bones in file order, resolves parents by name, then stores them with parents ahead of
// children.
void ParseBones(const json& doc, SkeletonData& d) {
    if (!doc.contains("bones") || !doc["bones"].is_array() || doc["bones"].empty()) throw Bad("no bones");
    std::vector<BoneData> raw;
    std::vector<std::string> parents;
    for (const json& b : doc["bones"]) {
        const std::string where = "bone " + std::to_string(raw.size());
        if (!b.is_object()) throw Bad(where + ": not an object");
        BoneData bd;
        bd.name = Str(b, "name", where);
        const std::string at = "bone " + bd.name;
        // Names must be unique because parents, slots and timelines refer to bones by name.
        if (std::any_of(raw.begin(), raw.end(), [&](const BoneData& o) { return o.name == bd.name; }))
            throw Bad("duplicate bone " + bd.name);
        bd.x = Num(b, "x", 0, at);
        bd.y = Num(b, "y", 0, at);
        bd.rotation = Num(b, "rotation", 0, at);
        bd.scaleX = Num(b, "scaleX", 1, at);
        bd.scaleY = Num(b, "scaleY", 1, at);
        parents.push_back(Str(b, "parent", at, false));
        raw.push_back(std::move(bd));
    }
    const int n = static_cast<int>(raw.size());
    std::vector<int> parent(n, -1);
    for (int i = 0; i < n; ++i) {
        if (parents[i].empty()) continue;
        // A second pass, so that a bone may name a parent listed later in the file.
        auto it = std::find_if(raw.begin(), raw.end(), [&](const BoneData& o) { return o.name == parents[i]; });
        if (it == raw.end()) throw Bad("bone " + raw[i].name + ": unknown parent " + parents[i]);
        parent[i] = static_cast<int>(it - raw.begin());
    }
    // Parents first; a bone that never gets placed sits on a cycle.
    std::vector<int> order, newIndex(n, -1);
    // Each round places bones whose parent is already placed. For hand (parent arm), arm (parent
    // root) and root in file order, the rounds place root, arm and hand in turn, giving them the
    // indexes 0, 1 and 2.
    while (static_cast<int>(order.size()) < n) {
        const size_t before = order.size();
        for (int i = 0; i < n; ++i)
            if (newIndex[i] < 0 && (parent[i] < 0 || newIndex[parent[i]] >= 0)) {
                newIndex[i] = static_cast<int>(order.size());
                order.push_back(i);
            }
        // A round that places nothing would repeat without change, so the loop stops with an error
        // instead of running forever.
        if (order.size() == before) {
            for (int i = 0; i < n; ++i)
                if (newIndex[i] < 0) throw Bad("bone " + raw[i].name + ": its parents form a cycle");
        }
    }
    for (int i : order) {
        BoneData bd = raw[i];
        // Translates the file index to the new one; a parent's index is then lower than its
        // child's, which Skeleton::UpdateWorldTransform needs.
        bd.parent = parent[i] < 0 ? -1 : newIndex[parent[i]];
        d.bones.push_back(std::move(bd));
    }
}

void ParseSlots(const json& doc, SkeletonData& d) {
    if (!doc.contains("slots")) return;
    if (!doc["slots"].is_array()) throw Bad("slots is not a list");
    for (const json& s : doc["slots"]) {
        const std::string where = "slot " + std::to_string(d.slots.size());
        if (!s.is_object()) throw Bad(where + ": not an object");
        SlotData sd;
        sd.name = Str(s, "name", where);
        const std::string at = "slot " + sd.name;
        if (d.FindSlot(sd.name) >= 0) throw Bad("duplicate slot " + sd.name);
        const std::string bone = Str(s, "bone", at);
        // Gives the index after reordering, so bones must be parsed first.
        sd.bone = d.FindBone(bone);
        if (sd.bone < 0) throw Bad(at + ": unknown bone " + bone);
        // The slot's attachments are not known yet; ParseSkins compares this name with those of
        // the default skin.
        sd.attachment = Str(s, "attachment", at, false);
        if (s.contains("color")) sd.color = ParseColor(s["color"], at);
        d.slots.push_back(std::move(sd));
    }
}

void ParseSkins(const json& doc, SkeletonData& d, const Atlas* atlas) {
    // One list per slot even without skins, so a slot index also fits `skin`.
    d.skin.assign(d.slots.size(), {});
    if (!doc.contains("skins")) return;
    const json& skins = doc["skins"];
    if (!skins.is_object()) throw Bad("skins is not an object");
    // Skins other than the default are ignored.
    if (!skins.contains("default")) return;
    const json& skin = skins["default"];
    if (!skin.is_object()) throw Bad("skin default is not an object");
    for (const auto& [slotName, attachments] : skin.items()) {
        const int slot = d.FindSlot(slotName);
        if (slot < 0) throw Bad("skin default: unknown slot " + slotName);
        if (!attachments.is_object()) throw Bad("skin default, slot " + slotName + ": not an object");
        for (const auto& [name, a] : attachments.items()) {
            const std::string at = "attachment " + slotName + "/" + name;
            if (!a.is_object()) throw Bad(at + ": not an object");
            RegionAttachment ra;
            ra.name = name;
            // The region name falls back to the attachment's own name.
            ra.region = a.contains("region") ? Str(a, "region", at) : name;
            // Without an atlas region names go unchecked, and Prepare marks the attachments as
            // having no region.
            if (atlas && !atlas->FindRegion(ra.region)) throw Bad(at + ": unknown region " + ra.region);
            ra.x = Num(a, "x", 0, at);
            ra.y = Num(a, "y", 0, at);
            ra.rotation = Num(a, "rotation", 0, at);
            ra.width = Num(a, "width", 0, at);
            ra.height = Num(a, "height", 0, at);
            d.skin[slot].push_back(std::move(ra));
        }
    }
    // Runs after the whole skin is read, so the order of its entries does not matter.
    for (size_t i = 0; i < d.slots.size(); ++i)
        if (!d.slots[i].attachment.empty() && !d.FindAttachment(static_cast<int>(i), d.slots[i].attachment))
            throw Bad("slot " + d.slots[i].name + ": unknown attachment " + d.slots[i].attachment);
}

void ParseEvents(const json& doc, SkeletonData& d) {
    if (!doc.contains("events")) return;
    if (!doc["events"].is_object()) throw Bad("events is not an object");
    for (const auto& [name, e] : doc["events"].items()) {
        const std::string at = "event " + name;
        if (!e.is_object()) throw Bad(at + ": not an object");
        EventData ed;
        ed.name = name;
        if (e.contains("int")) {
            // Reading as int narrows, so a value out of range differs from its long long form:
            // 3000000000 would come back as -1294967296.
            if (!e["int"].is_number_integer() || e["int"].get<long long>() != e["int"].get<int>())
                throw Bad(at + ": int is not a 32-bit integer");
            ed.intValue = e["int"].get<int>();
        }
        ed.floatValue = Num(e, "float", 0, at);
        ed.stringValue = Str(e, "string", at, false);
        d.events.push_back(std::move(ed));
    }
}

// Needs bones, slots, skins and events in place, because timelines store indexes and attachment
// names are checked against the skin.
void ParseAnimations(const json& doc, SkeletonData& d) {
    if (!doc.contains("animations")) return;
    if (!doc["animations"].is_object()) throw Bad("animations is not an object");
    for (const auto& [name, a] : doc["animations"].items()) {
        const std::string at = "animation " + name;
        if (!a.is_object()) throw Bad(at + ": not an object");
        SkeletonClip clip;
        clip.name = name;
        if (a.contains("bones")) {
            if (!a["bones"].is_object()) throw Bad(at + ": bones is not an object");
            for (const auto& [boneName, props] : a["bones"].items()) {
                const int bone = d.FindBone(boneName);
                if (bone < 0) throw Bad(at + ": unknown bone " + boneName);
                if (!props.is_object()) throw Bad(at + ", bone " + boneName + ": not an object");
                for (const auto& [prop, keys] : props.items()) {
                    Timeline t;
                    t.target = bone;
                    const std::string where = at + ", bone " + boneName + ", " + prop;
                    // The comma sets the kind before Keys reads the list; the number is the values
                    // per key: one angle, or an x and y pair.
                    if (prop == "rotate") t.kind = Timeline::Kind::Rotate, Keys(keys, 1, t, where);
                    else if (prop == "translate") t.kind = Timeline::Kind::Translate, Keys(keys, 2, t, where);
                    else if (prop == "scale") t.kind = Timeline::Kind::Scale, Keys(keys, 2, t, where);
                    else throw Bad(where + ": unknown timeline");
                    clip.timelines.push_back(std::move(t));
                }
            }
        }
        if (a.contains("slots")) {
            if (!a["slots"].is_object()) throw Bad(at + ": slots is not an object");
            for (const auto& [slotName, props] : a["slots"].items()) {
                const int slot = d.FindSlot(slotName);
                if (slot < 0) throw Bad(at + ": unknown slot " + slotName);
                if (!props.is_object()) throw Bad(at + ", slot " + slotName + ": not an object");
                for (const auto& [prop, keys] : props.items()) {
                    Timeline t;
                    t.target = slot;
                    const std::string where = at + ", slot " + slotName + ", " + prop;
                    if (prop == "color") {
                        t.kind = Timeline::Kind::Color;
                        Keys(keys, 4, t, where);
                    } else if (prop == "attachment") {
                        t.kind = Timeline::Kind::Attachment;
                        if (!keys.is_array()) throw Bad(where + ": keys are not a list");
                        for (const json& k : keys) {
                            if (!k.is_array() || k.size() != 2 || !FloatNum(k[0]) || !(k[1].is_string() || k[1].is_null()))
                                throw Bad(where + ": a key is not [time, name]");
                            // Null is stored as empty text, which ApplyTimeline shows as no
                            // attachment.
                            const std::string att = k[1].is_null() ? "" : k[1].get<std::string>();
                            if (!att.empty() && !d.FindAttachment(slot, att))
                                throw Bad(where + ": unknown attachment " + att);
                            t.times.push_back(k[0].get<float>());
                            t.names.push_back(att);
                        }
                    } else
                        throw Bad(where + ": unknown timeline");
                    clip.timelines.push_back(std::move(t));
                }
            }
        }
        // A clip gets at most one event timeline, whose target keeps its default.
        if (a.contains("events")) {
            Timeline t;
            t.kind = Timeline::Kind::Event;
            const std::string where = at + ", events";
            if (!a["events"].is_array()) throw Bad(where + ": not a list");
            for (const json& k : a["events"]) {
                if (!k.is_array() || k.size() != 2 || !FloatNum(k[0]) || !k[1].is_string())
                    throw Bad(where + ": a key is not [time, event]");
                const std::string ev = k[1].get<std::string>();
                auto it = std::find_if(d.events.begin(), d.events.end(), [&](const EventData& e) { return e.name == ev; });
                if (it == d.events.end()) throw Bad(where + ": unknown event " + ev);
                t.times.push_back(k[0].get<float>());
                t.events.push_back(static_cast<int>(it - d.events.begin()));
            }
            // Event keys may stand in any order. Sorting indexes keeps the parallel time and event
            // lists paired: times 2, 0, 1 give idx 1, 2, 0. The stable sort leaves events at the
            // same time in file order.
            std::vector<size_t> idx(t.times.size());
            for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
            std::stable_sort(idx.begin(), idx.end(), [&](size_t x, size_t y) { return t.times[x] < t.times[y]; });
            Timeline sorted = t;
            for (size_t i = 0; i < idx.size(); ++i) {
                sorted.times[i] = t.times[idx[i]];
                sorted.events[i] = t.events[idx[i]];
            }
            clip.timelines.push_back(std::move(sorted));
        }
        for (const Timeline& t : clip.timelines)
            if (!t.times.empty()) clip.duration = std::max(clip.duration, t.times.back());
        // A given duration can lengthen the clip but not cut keys: with the last key at 1.2, a
        // duration of 1 stays 1.2 and a duration of 2 gives 2.
        if (a.contains("duration")) clip.duration = std::max(clip.duration, Num(a, "duration", 0, at));
        d.animations.push_back(std::move(clip));
    }
}

}  // namespace

// The pointer goes stale when `regions` grows, so it should not be kept while the atlas is being
// filled.
const AtlasRegion* Atlas::FindRegion(std::string_view name) const {
    for (const auto& r : regions)
        if (r.name == name) return &r;
    return nullptr;
}

// Reads one page or region per line; the first bad line stops the parse with its number in the
// error and a null result.
std::unique_ptr<Atlas> Atlas::Parse(std::string_view text, std::string* error) {
    auto atlas = std::make_unique<Atlas>();
    std::istringstream in{std::string(text)};
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& what) -> std::unique_ptr<Atlas> {
        if (error) *error = "line " + std::to_string(number) + ": " + what;
        return nullptr;
    };
    while (std::getline(in, line)) {
        ++number;
        // getline leaves the carriage return of files with CRLF line ends.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string kind;
        if (!(words >> kind) || kind[0] == '#') continue;
        if (kind == "page") {
            AtlasPage p;
            // Words split at white space, so an image name cannot contain a space.
            if (!(words >> p.image >> p.width >> p.height) || p.width <= 0 || p.height <= 0)
                return fail("a page is \"page <image> <width> <height>\"");
            atlas->pages.push_back(std::move(p));
        } else if (kind == "region") {
            if (atlas->pages.empty()) return fail("a region before any page");
            AtlasRegion r;
            if (!(words >> r.name >> r.x >> r.y >> r.width >> r.height) || r.x < 0 || r.y < 0 || r.width <= 0 ||
                r.height <= 0)
                return fail("a region is \"region <name> <x> <y> <width> <height>\"");
            if (atlas->FindRegion(r.name)) return fail("duplicate region " + r.name);
            // A region belongs to the page line most recently read.
            r.page = static_cast<int>(atlas->pages.size()) - 1;
            const AtlasPage& p = atlas->pages.back();
            // Adding as long long avoids int overflow with large numbers. On a page 128 wide, x
            // 100 and width 30 reach 130 and are refused.
            if (static_cast<long long>(r.x) + r.width > p.width || static_cast<long long>(r.y) + r.height > p.height)
                return fail("region " + r.name + " leaves its page");
            atlas->regions.push_back(std::move(r));
        } else {
            return fail("unknown line \"" + kind + "\"");
        }
        std::string extra;
        if (words >> extra) return fail("extra text \"" + extra + "\"");
    }
    if (atlas->pages.empty()) return fail("no pages");
    return atlas;
}

int SkeletonData::FindBone(std::string_view name) const {
    for (size_t i = 0; i < bones.size(); ++i)
        if (bones[i].name == name) return static_cast<int>(i);
    return -1;
}

int SkeletonData::FindSlot(std::string_view name) const {
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].name == name) return static_cast<int>(i);
    return -1;
}

const SkeletonClip* SkeletonData::FindAnimation(std::string_view name) const {
    for (const auto& a : animations)
        if (a.name == name) return &a;
    return nullptr;
}

// Null for a slot out of range as well as for an unknown name, so callers need not test the index.
const RegionAttachment* SkeletonData::FindAttachment(int slot, std::string_view name) const {
    if (slot < 0 || slot >= static_cast<int>(skin.size())) return nullptr;
    for (const auto& a : skin[slot])
        if (a.name == name) return &a;
    return nullptr;
}

// Derives what drawing and animation read from the parsed values. It clears its earlier clip
// results first, so it can run again after the timelines change.
void SkeletonData::Prepare(const Atlas* atlas) {
    constexpr float kDeg = std::numbers::pi_v<float> / 180;
    for (auto& slotAtts : skin)
        for (RegionAttachment& att : slotAtts) {
            const float r = att.rotation * kDeg;
            const float cs = std::cos(r), sn = std::sin(r);
            const float hw = att.width / 2, hh = att.height / 2;
            // The corners go round from (-hw, -hh), before rotation and offset; the UVs below must
            // keep the same order.
            const Vector2 local[4] = {{-hw, -hh}, {-hw, hh}, {hw, hh}, {hw, -hh}};
            for (int i = 0; i < 4; ++i)
                att.corners[i] = {att.x + cs * local[i].x - sn * local[i].y, att.y + sn * local[i].x + cs * local[i].y};
            const AtlasRegion* region = atlas ? atlas->FindRegion(att.region) : nullptr;
            // `atlas` is read just when `region` is set, which needs an atlas. Without a valid
            // page the UVs are left alone.
            att.hasRegion = region && region->page >= 0 && region->page < static_cast<int>(atlas->pages.size());
            if (!att.hasRegion) continue;
            const AtlasPage& page = atlas->pages[region->page];
            // Atlas rows count from the top of the page; UVs from the bottom.
            const float u0 = static_cast<float>(region->x) / page.width;
            const float u1 = static_cast<float>(region->x + region->width) / page.width;
            // On a page 100 high, a region at y 10 with height 20 gives v1 = 0.9 and v0 = 0.7.
            const float v1 = 1 - static_cast<float>(region->y) / page.height;
            const float v0 = 1 - static_cast<float>(region->y + region->height) / page.height;
            att.uvs[0] = {u0, v0};
            att.uvs[1] = {u0, v1};
            att.uvs[2] = {u1, v1};
            att.uvs[3] = {u1, v0};
        }
    for (SkeletonClip& clip : animations) {
        clip.eventTimelines.clear();
        // Also drops cached samples, which would otherwise hold values from the old keys.
        clip.curves = {};
        BoneCurves& c = clip.curves;
        for (size_t i = 0; i < clip.timelines.size(); ++i) {
            const Timeline& tl = clip.timelines[i];
            std::vector<BoneCurve>* curves = nullptr;
            std::vector<float>* keys = nullptr;
            switch (tl.kind) {
                case Timeline::Kind::Rotate: curves = &c.rotate, keys = &c.rotateKeys; break;
                case Timeline::Kind::Translate: curves = &c.translate, keys = &c.translateKeys; break;
                case Timeline::Kind::Scale: curves = &c.scale, keys = &c.scaleKeys; break;
                case Timeline::Kind::Event: clip.eventTimelines.push_back(static_cast<int>(i)); break;
                // Colour and attachment timelines stay as they are and are listed by index.
                default: c.slotTimelines.push_back(static_cast<int>(i)); break;
            }
            if (!curves) continue;
            // Values per key: 3 keys with 6 values give 2. An empty timeline skips the division
            // and becomes a curve with no keys.
            const size_t n = tl.times.size(), per = n ? tl.values.size() / n : 0;
            // Taken before the keys are appended, so `first` is the offset of this curve's first
            // row.
            curves->push_back({tl.target, static_cast<int>(keys->size()), static_cast<int>(n)});
            for (size_t k = 0; k < n; ++k) {
                // Each row is a time and its values, the layout SampleCurves steps through with
                // stride N + 1.
                keys->push_back(tl.times[k]);
                keys->insert(keys->end(), tl.values.begin() + static_cast<std::ptrdiff_t>(k * per),
                             tl.values.begin() + static_cast<std::ptrdiff_t>((k + 1) * per));
            }
        }
        // Lets ApplyClip use the curves instead of going through the timelines.
        c.ready = true;
    }
}

std::unique_ptr<SkeletonData> SkeletonData::Parse(std::string_view text, const Atlas* atlas, std::string* error) {
    try {
        json doc = json::parse(text);
        if (!doc.is_object()) throw Bad("not a JSON object");
        // Checked before any content, so a file of another format gets this message rather than a
        // later one.
        if (!doc.contains("format") || doc["format"] != kFormat)
            throw Bad(std::string("format is not \"") + kFormat + "\"");
        // Owned inside the try block, so a step that throws also frees the half-filled data.
        auto d = std::make_unique<SkeletonData>();
        ParseBones(doc, *d);
        ParseSlots(doc, *d);
        ParseSkins(doc, *d, atlas);
        ParseEvents(doc, *d);
        ParseAnimations(doc, *d);
        d->Prepare(atlas);
        return d;
    } catch (const json::exception& e) {
        if (error) *error = std::string("not valid JSON (truncated?): ") + e.what();
    } catch (const Bad& e) {
        if (error) *error = e.what();
    }
    return nullptr;
}

}  // namespace Engine
