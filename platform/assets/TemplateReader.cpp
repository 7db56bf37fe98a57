/*
 * Turns JSON text into an ObjectTemplate in two passes. ParseJson bounds size and nesting before
 * parsing; Reader then walks the tree, appending objects and components and recording their ids,
 * and after that reads the field values it had set aside, so a reference may name an object
 * further down the file. Structural problems throw and spoil the whole read, while a value that
 * does not fit or a component type that cannot be used is logged and left out. Read turns an
 * exception into a logged error and a null result, so no half-filled template gets out.
 */
#include "platform/assets/TemplateReader.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/assets/AssetResolver.h"
#include "platform/assets/BuiltinResources.h"
#include "platform/core/Debug.h"
#include "platform/core/TypeInfo.h"

namespace Engine {
namespace {

using json = nlohmann::json;

// Thrown where reading cannot go on, for example on a duplicate id. It derives from
// std::runtime_error so that the single catch in TemplateReader::Read handles it together with
// exceptions from the JSON library or an asset resolver.
struct TemplateError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Describes a value for error messages. Containers are summed up (three items show as "an array of
// 3"), and long strings and numbers are cut after 40 characters so that one bad value cannot flood
// the log.
std::string Show(const json& j) {
    switch (j.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return j.get<bool>() ? "true" : "false";
        case json::value_t::string: {
            std::string s = j.get<std::string>();
            if (s.size() > 40) s = s.substr(0, 40) + "...";
            return "string \"" + s + "\"";
        }
        case json::value_t::array: return "an array of " + std::to_string(j.size());
        case json::value_t::object: return "an object";
        case json::value_t::discarded: return "nothing";
        default: {
            std::string s = j.dump();
            return "number " + (s.size() > 40 ? s.substr(0, 40) + "..." : s);
        }
    }
}

// What an id of the file names.
struct IdTarget {
    // An object index plus either a slot in that object's components or one of the markers kObject
    // and kTransform.
    LocalTarget local;
    const TypeInfo* type = nullptr;  // component type; null for objects and transforms
    bool skipped = false;            // a component whose type was unknown
};

// A component whose fields wait for the second pass. It is named by indices because mObjects and
// the component lists still grow and would leave pointers dangling. The fields pointer leads into
// the caller's document, which must stay alive and unchanged until ReadDocument returns.
struct PendingComponent {
    int object;
    size_t slot;
    const json* fields;
    std::string path;
};

// Fills the vectors and the counter it is given by reference. One instance serves one document,
// because mIds and mPending are not cleared between reads.
class Reader {
public:
    Reader(const TemplateReadOptions& o, std::vector<ObjectNode>& objects, std::vector<int>& roots, size_t& componentCount)
        : mOpt(o), mObjects(objects), mRoots(roots), mComponentCount(componentCount) {}

    void ReadDocument(const json& doc) {
        // Checked up front because later code dereferences some of these lookups, such as
        // TypeInfo::Get<Behaviour>(), without testing for null.
        if (!TypeInfo::Get<GameObject>() || !TypeInfo::Get<Behaviour>() || !TypeInfo::Get<RectTransform>())
            throw TemplateError("the engine types are not registered (RegisterCoreTypes)");
        if (!doc.is_object()) throw TemplateError("the document is not a JSON object");
        // A missing "format" is accepted. When present it must be the integer 1; even 1.0 is
        // refused, because the parser stores it as a float.
        if (auto f = doc.find("format"); f != doc.end() && !(f->is_number_integer() && f->get<int64_t>() == 1))
            throw TemplateError("unsupported format " + Show(*f));
        if (mOpt.scene) {
            auto r = doc.find("roots");
            if (r == doc.end()) throw TemplateError(doc.contains("root") ? "a template, not a scene (\"root\" instead of \"roots\")" : "no \"roots\"");
            if (!r->is_array()) throw TemplateError("\"roots\" is not an array");
            // An empty "roots" array is valid and gives a scene without objects.
            for (const json& o : *r) ReadObject(o, -1, "");
        } else {
            auto r = doc.find("root");
            if (r == doc.end()) throw TemplateError(doc.contains("roots") ? "a scene, not a template (\"roots\" instead of \"root\")" : "no \"root\"");
            ReadObject(*r, -1, "");
        }
        // By now each id of the file is in mIds, and neither the objects nor their component lists
        // grow any more.
        for (const PendingComponent& p : mPending) ReadFields(p);
    }

private:
    // ---- messages ----
    std::string Where(const std::string& path) const { return (mOpt.name.empty() ? "template" : mOpt.name) + ": " + path; }
    void Error(const std::string& path, const std::string& msg) const { Debug::LogError(Where(path) + ": " + msg); }
    void Warning(const std::string& path, const std::string& msg) const { Debug::LogWarning(Where(path) + ": " + msg); }

    // ---- skeleton ----
    void AddId(const json& idValue, IdTarget target, const std::string& path) {
        if (!idValue.is_number_integer()) throw TemplateError(path + ": id must be an integer, got " + Show(idValue));
        int64_t id = idValue.get<int64_t>();
        // Objects, transforms and components share one id space, so giving an object and its own
        // transform the same id counts as a duplicate.
        if (!mIds.emplace(id, target).second) throw TemplateError(path + ": duplicate id " + std::to_string(id));
    }

    // Appends the object before its children, which gives pre-order. Root A with children B and D,
    // where B has a child C, yields A 0, B 1, C 2, D 3 with parents -1, 0, 1, 0, so a parent's
    // index is lower than its children's.
    void ReadObject(const json& j, int parent, const std::string& parentPath) {
        if (!j.is_object()) throw TemplateError((parentPath.empty() ? std::string("root") : parentPath) +
                                                ": an object entry must be a JSON object, got " + Show(j));
        if (mObjects.size() >= TemplateReader::kMaxObjects)
            throw TemplateError("more than " + std::to_string(TemplateReader::kMaxObjects) + " objects");
        const int index = static_cast<int>(mObjects.size());
        mObjects.emplace_back();
        if (parent < 0) mRoots.push_back(index);
        mObjects[index].parent = parent;

        std::string name = "GameObject";
        // Read ahead of the other keys because the path in later messages is built from it. A name
        // of the wrong type is logged and "GameObject" stays.
        if (auto n = j.find("name"); n != j.end()) {
            if (n->is_string()) name = n->get<std::string>();
            else Error(parentPath + "/?", "\"name\" must be a string, got " + Show(*n));
        }
        const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
        mObjects[index].name = name;

        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            const json& v = it.value();
            // This reference holds until mObjects next grows. Nothing called in this loop adds
            // objects; the children, which do, are read after it and reached through the index.
            ObjectNode& node = mObjects[index];
            // These keys are handled outside the loop and are listed here so that they do not fall
            // through to the unknown-key warning.
            if (key == "name" || key == "children" || key == "components") {
            } else if (key == "id") {
                AddId(v, IdTarget{{index, LocalTarget::kObject}, nullptr, false}, path);
            } else if (key == "active") {
                if (v.is_boolean()) node.active = v.get<bool>();
                else Error(path, "\"active\" must be a bool, got " + Show(v));
            } else if (key == "layer") {
                // The range is tested on the 64-bit value before narrowing to int, so a huge
                // number cannot wrap into 0..31. On error the layer stays 0.
                if (v.is_number_integer() && v.get<int64_t>() >= 0 && v.get<int64_t>() <= 31) node.layer = v.get<int>();
                else Error(path, "\"layer\" must be an integer 0..31, got " + Show(v));
            } else if (key == "tag") {
                if (v.is_string()) node.tag = v.get<std::string>();
                else Error(path, "\"tag\" must be a string, got " + Show(v));
            } else if (key == "transform") {
                ReadTransform(v, index, path);
            } else {
                Warning(path, "unknown key \"" + key + "\"");
            }
        }

        if (auto c = j.find("components"); c != j.end()) {
            if (!c->is_array()) throw TemplateError(path + ": \"components\" must be an array, got " + Show(*c));
            for (const json& cj : *c) ReadComponent(cj, index, path);
        }
        if (auto ch = j.find("children"); ch != j.end()) {
            if (!ch->is_array()) throw TemplateError(path + ": \"children\" must be an array, got " + Show(*ch));
            // Recursion goes as deep as the document is nested, which kMaxDepth limits for
            // documents that came through ParseJson.
            for (const json& cj : *ch) ReadObject(cj, index, path);
        }
    }

    void ReadComponent(const json& cj, int object, const std::string& objPath) {
        if (!cj.is_object()) throw TemplateError(objPath + ": a component entry must be a JSON object, got " + Show(cj));
        auto t = cj.find("type");
        // A missing type name spoils the file, whereas a name that cannot be used, checked below,
        // costs just this component.
        if (t == cj.end() || !t->is_string()) throw TemplateError(objPath + ": a component without a \"type\" name");
        const std::string typeName = t->get<std::string>();
        const std::string path = objPath + " [" + typeName + "]";
        const TypeInfo* type = TypeInfo::Find(typeName);
        std::string problem;
        if (!type) problem = TypeInfo::IsAmbiguous(typeName) ? "ambiguous component type name \"" + typeName + "\" (use the full name)"
                                                             : "unknown component type \"" + typeName + "\"";
        else if (!type->IsComponent()) problem = "\"" + typeName + "\" is not a component type";
        else if (type->cppType() == typeid(Transform) || type->cppType() == typeid(RectTransform))
            problem = "the transform is given by \"transform\", not as a component";
        else if (!type->CanAdd()) problem = "component type \"" + typeName + "\" cannot be created (abstract)";

        if (!problem.empty()) {
            Error(objPath, problem + "; component skipped");
            // The id is still recorded, marked as skipped, so that references to it turn into null
            // instead of failing as unknown ids. The slot 0 stored with it is a filler: test
            // skipped before using local.
            if (auto id = cj.find("id"); id != cj.end()) AddId(*id, IdTarget{{object, 0}, nullptr, true}, path);
            return;
        }
        // Counts accepted components over the whole document, so skipped ones do not use up the
        // limit. Reaching the limit exactly is allowed; the next component throws.
        if (++mComponentCount > TemplateReader::kMaxComponents)
            throw TemplateError("more than " + std::to_string(TemplateReader::kMaxComponents) + " components");
        ObjectNode& node = mObjects[object];
        // The slot counts accepted components. If the second of three entries is skipped, the
        // third gets slot 1, and ids and pending fields both use that number.
        const size_t slot = node.components.size();
        node.components.emplace_back();
        ComponentNode& comp = node.components.back();
        comp.type = type;
        for (auto it = cj.begin(); it != cj.end(); ++it) {
            const std::string& key = it.key();
            const json& v = it.value();
            if (key == "type") {
            } else if (key == "id") {
                AddId(v, IdTarget{{object, static_cast<int32_t>(slot)}, type, false}, path);
            } else if (key == "enabled") {
                if (!v.is_boolean()) Error(path, "\"enabled\" must be a bool, got " + Show(v));
                else if (!type->IsSubclassOf(*TypeInfo::Get<Behaviour>())) Warning(path, "\"enabled\" ignored: not a behaviour");
                else {
                    // Records that the file set the flag, which tells an explicit "enabled": true
                    // apart from a missing key.
                    comp.hasEnabled = true;
                    comp.enabled = v.get<bool>();
                }
            } else if (key == "fields") {
                // Fields are put off because they may refer to ids that have not been read yet.
                if (v.is_object()) mPending.push_back({object, slot, &v, path});
                else Error(path, "\"fields\" must be an object, got " + Show(v));
            } else {
                Warning(path, "unknown key \"" + key + "\"");
            }
        }
    }

    // Accepts between minN and maxN numbers and writes as many as the array has, so the caller's
    // initial values stay in the remaining places. On failure the first entries of out may already
    // be overwritten, so callers must not use it then.
    bool ReadFloats(const json& v, size_t minN, size_t maxN, float* out) {
        if (!v.is_array() || v.size() < minN || v.size() > maxN) return false;
        for (size_t i = 0; i < v.size(); ++i) {
            if (!v[i].is_number()) return false;
            double d = v[i].get<double>();
            // Tested while still a double: 1e39 is finite but beyond FLT_MAX (about 3.4e38), and
            // converting an out-of-range double to float is undefined in C++.
            if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) return false;
            out[i] = static_cast<float>(d);
        }
        return true;
    }

    void ReadTransform(const json& t, int object, const std::string& path) {
        if (!t.is_object()) {
            Error(path, "\"transform\" must be an object, got " + Show(t));
            return;
        }
        TransformData& d = mObjects[object].transform;
        // Read ahead of the loop because nlohmann::json iterates keys in sorted order by default:
        // "anchorMax" would be reached before "rect" and be ignored as not belonging to a rect
        // transform.
        if (auto r = t.find("rect"); r != t.end()) {
            if (r->is_boolean()) d.rect = r->get<bool>();
            else Error(path, "transform \"rect\" must be a bool, got " + Show(*r));
        }
        for (auto it = t.begin(); it != t.end(); ++it) {
            const std::string& key = it.key();
            const json& v = it.value();
            // Fresh zeros for each key, so nothing carries over from the key before.
            float f[4] = {0, 0, 0, 0};
            // Demands exactly n numbers and logs otherwise. The callers below assign after
            // success, so a bad entry leaves the member at its default.
            auto vec = [&](size_t n, const char* what) {
                bool ok = ReadFloats(v, n, n, f);
                if (!ok) Error(path, "transform \"" + key + "\" must be " + what + ", got " + Show(v));
                return ok;
            };
            const bool rectKey = key == "anchorMin" || key == "anchorMax" || key == "sizeDelta" || key == "pivot" ||
                                 key == "offsetMin" || key == "offsetMax";
            if (rectKey && !d.rect) {
                Warning(path, "transform \"" + key + "\" ignored: not a rect transform");
                continue;
            }
            if (key == "rect") {
            } else if (key == "id") {
                AddId(v, IdTarget{{object, LocalTarget::kTransform}, nullptr, false}, path);
            } else if (key == "pos") {
                if (vec(3, "3 numbers")) d.position = {f[0], f[1], f[2]};
            } else if (key == "rot") {
                if (vec(4, "4 numbers (x, y, z, w)")) d.rotation = {f[0], f[1], f[2], f[3]};
            } else if (key == "scale") {
                if (vec(3, "3 numbers")) d.scale = {f[0], f[1], f[2]};
            } else if (key == "anchorMin") {
                if (vec(2, "2 numbers")) d.anchorMin = {f[0], f[1]};
            } else if (key == "anchorMax") {
                if (vec(2, "2 numbers")) d.anchorMax = {f[0], f[1]};
            } else if (key == "sizeDelta") {
                if (vec(2, "2 numbers")) d.sizeDelta = {f[0], f[1]};
            } else if (key == "pivot") {
                if (vec(2, "2 numbers")) d.pivot = {f[0], f[1]};
            } else if (key == "offsetMin") {
                // The flag marks the offset as given, since a zero offset looks the same as an
                // absent one.
                if (vec(2, "2 numbers")) { d.offsetMin = {f[0], f[1]}; d.hasOffsetMin = true; }
            } else if (key == "offsetMax") {
                if (vec(2, "2 numbers")) { d.offsetMax = {f[0], f[1]}; d.hasOffsetMax = true; }
            } else {
                Warning(path, "unknown transform key \"" + key + "\"");
            }
        }
    }

    // ---- fields ----
    void ReadFields(const PendingComponent& p) {
        // The component is looked up by index here, when the lists have their final size, so this
        // reference stays valid while its fields are read.
        ComponentNode& comp = mObjects[p.object].components[p.slot];
        ReadRecordFields(*comp.type, *p.fields, p.path, comp.fields);
    }

    // Serves components and nested records alike. Just the fields that were present, authored and
    // readable reach out; the others are absent from the list instead of being stored with a
    // default.
    void ReadRecordFields(const TypeInfo& type, const json& obj, const std::string& path, std::vector<FieldAssign>& out) {
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            const std::string fieldPath = path + "." + it.key();
            const FieldInfo* f = type.FindField(it.key());
            if (!f) {
                Warning(fieldPath, "unknown field of " + type.fullName());
                continue;
            }
            if (!f->IsAuthored()) {
                Warning(fieldPath, "not an authored field; ignored");
                continue;
            }
            FieldAssign fa;
            fa.field = f;
            if (ReadValue(f->type(), it.value(), fieldPath, fa.value)) out.push_back(std::move(fa));
        }
    }

    // Logs the mismatch and returns false, so a caller can report and give up in one return
    // statement. An empty expected text means the type's own description is used.
    bool WrongKind(const ValueType& vt, const json& v, const std::string& path, const std::string& expected = "") {
        Error(path, "expected " + (expected.empty() ? vt.Describe() : expected) + ", got " + Show(v) + "; default kept");
        return false;
    }

    // False (with an error logged) when the value does not fit the kind.
    bool ReadValue(const ValueType& vt, const json& v, const std::string& path, FieldValue& out) {
        using Tag = FieldValue::Tag;
        // Sets out.tag together with the one member that goes with it; several kinds share a tag,
        // so a reader of the value needs the field's type as well to interpret it.
        switch (vt.kind) {
            case FieldKind::Bool:
                if (!v.is_boolean()) return WrongKind(vt, v, path);
                out.tag = Tag::Bool;
                out.b = v.get<bool>();
                return true;
            case FieldKind::Int32:
            case FieldKind::Int64: {
                int64_t lo = vt.kind == FieldKind::Int32 ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int64_t>::min();
                int64_t hi = vt.kind == FieldKind::Int32 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int64_t>::max();
                // The kind decides the range: 3000000000 fits an Int64 field but is refused for an
                // Int32 one.
                if (!ReadInt(v, lo, hi, out.i)) return WrongKind(vt, v, path, std::string(FieldKindName(vt.kind)) + " in range");
                out.tag = Tag::Int;
                return true;
            }
            case FieldKind::Float:
            case FieldKind::Double: {
                if (!v.is_number()) return WrongKind(vt, v, path);
                double d = v.get<double>();
                // The upper limit applies to Float fields alone. The value is stored as a double
                // for both kinds, so narrowing is left to whoever applies it.
                if (!std::isfinite(d) || (vt.kind == FieldKind::Float && std::fabs(d) > FLT_MAX))
                    return WrongKind(vt, v, path, std::string("a finite ") + FieldKindName(vt.kind));
                out.tag = Tag::Float;
                out.d = d;
                return true;
            }
            case FieldKind::String:
                if (!v.is_string()) return WrongKind(vt, v, path);
                out.tag = Tag::String;
                out.s = v.get<std::string>();
                return true;
            case FieldKind::Enum: {
                const EnumInfo* e = vt.enumInfo();
                // A string must be a member name known to the EnumInfo. A number has to fit 32
                // bits and is not compared with the members.
                if (v.is_string()) {
                    if (!e || !e->ValueOf(v.get<std::string>(), out.i))
                        return WrongKind(vt, v, path, vt.Describe() + " member name or number");
                } else if (!ReadInt(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), out.i)) {
                    return WrongKind(vt, v, path, vt.Describe() + " member name or number");
                }
                out.tag = Tag::Int;
                return true;
            }
            case FieldKind::Vector2:
            case FieldKind::Vector3:
            case FieldKind::Vector4:
            case FieldKind::Quaternion:
            case FieldKind::Color: {
                size_t n = vt.kind == FieldKind::Vector2 ? 2 : vt.kind == FieldKind::Vector3 ? 3 : 4;
                // A colour may leave out alpha, which is then 1 from the initial value of f: [1,
                // 0, 0] becomes (1, 0, 0, 1). The other kinds need their exact count, and unused
                // places are stored as 0.
                size_t minN = vt.kind == FieldKind::Color ? 3 : n;
                float f[4] = {0, 0, 0, vt.kind == FieldKind::Color ? 1.f : 0.f};
                if (!ReadFloats(v, minN, n, f))
                    return WrongKind(vt, v, path, vt.Describe() + " as " + std::to_string(n) + " numbers");
                out.tag = Tag::Vector;
                out.v = {f[0], f[1], f[2], f[3]};
                return true;
            }
            case FieldKind::ObjectRef:
            case FieldKind::AssetRef: return ReadRef(vt, v, path, out);
            case FieldKind::Record: {
                const TypeInfo* rt = vt.referent();
                if (!rt) {
                    Error(path, "record type " + vt.Describe() + " is not registered");
                    return false;
                }
                if (!v.is_object()) return WrongKind(vt, v, path);
                out.tag = Tag::Record;
                // Problems inside the record are logged field by field and do not fail the record,
                // which keeps the fields that could be read.
                ReadRecordFields(*rt, v, path, out.fields);
                return true;
            }
            case FieldKind::Array: {
                if (!v.is_array()) return WrongKind(vt, v, path);
                // Tested before the resize, so an oversized array is refused without allocating
                // its items.
                if (v.size() > TemplateReader::kMaxArrayItems)
                    return WrongKind(vt, v, path, "at most " + std::to_string(TemplateReader::kMaxArrayItems) + " items");
                out.tag = Tag::Array;
                // Sized once to the authored length, and a bad item is reset, not removed, so
                // later items keep their index: [1, "x", 3] read as integers still has three
                // items, with 3 at index 2.
                out.items.resize(v.size());
                for (size_t i = 0; i < v.size(); ++i) {
                    // A bad item keeps the item type's default.
                    if (!ReadValue(*vt.element, v[i], path + "[" + std::to_string(i) + "]", out.items[i]))
                        out.items[i] = FieldValue{};
                }
                return true;
            }
            case FieldKind::Event: return ReadCalls(vt, v, path, out);
        }
        return false;
    }

    static bool ReadInt(const json& v, int64_t lo, int64_t hi, int64_t& out) {
        // nlohmann::json parses non-negative integers as unsigned, so values above the int64 range
        // arrive here and must be compared unsigned. No test against lo is needed, because both
        // ranges used by the callers start below zero.
        if (v.is_number_unsigned()) {
            uint64_t u = v.get<uint64_t>();
            if (u > static_cast<uint64_t>(hi)) return false;
            out = static_cast<int64_t>(u);
            return true;
        }
        // For parsed text this handles the negative integers. is_number_integer is true for
        // unsigned values too, so the unsigned test has to come first.
        if (v.is_number_integer()) {
            int64_t i = v.get<int64_t>();
            if (i < lo || i > hi) return false;
            out = i;
            return true;
        }
        if (v.is_number_float()) {
            double d = v.get<double>();
            // Whole numbers written as floats are accepted: 3.0 gives 3, while 2.5 is refused. The
            // upper test uses >= because the int64 maximum rounds up to 2^63 as a double, and
            // casting that value back would overflow.
            if (!std::isfinite(d) || d != std::floor(d) || d < static_cast<double>(lo) || d >= static_cast<double>(hi))
                return false;
            out = static_cast<int64_t>(d);
            return true;
        }
        return false;
    }

    // Gives the type a target stands for, used to check references and to find call methods. It
    // needs a target that was not skipped, since a skipped one has no component of its own behind
    // its slot.
    const TypeInfo* LocalType(const LocalTarget& t) const {
        const ObjectNode& n = mObjects[static_cast<size_t>(t.object)];
        if (t.component == LocalTarget::kObject) return TypeInfo::Get<GameObject>();
        if (t.component == LocalTarget::kTransform)
            return n.transform.rect ? TypeInfo::Get<RectTransform>() : TypeInfo::Get<Transform>();
        return n.components[static_cast<size_t>(t.component)].type;
    }

    // Looks an id up; a missing one spoils the file.
    const IdTarget& LookupId(const json& idValue, const std::string& path) {
        if (!idValue.is_number_integer()) throw TemplateError(path + ": \"ref\" must be an integer id, got " + Show(idValue));
        auto it = mIds.find(idValue.get<int64_t>());
        if (it == mIds.end()) throw TemplateError(path + ": reference to id " + idValue.dump() + " which the file does not have");
        return it->second;
    }

    bool ReadRef(const ValueType& vt, const json& v, const std::string& path, FieldValue& out) {
        using Tag = FieldValue::Tag;
        // An explicit null succeeds with Tag::None, so the field is assigned null. Returning false
        // instead drops the assignment and keeps the field's default.
        if (v.is_null()) {
            out.tag = Tag::None;
            return true;
        }
        const TypeInfo* want = vt.referent();
        if (!want) {
            Error(path, "reference type " + vt.Describe() + " is not registered");
            return false;
        }
        if (!v.is_object() || v.size() < 1)
            return WrongKind(vt, v, path, "{\"ref\":id}, {\"asset\":key}, {\"builtin\":name} or null");
        // The keys are tried in the order "ref", "asset", "builtin", and the first one present
        // decides; the others are then not looked at.
        if (auto r = v.find("ref"); r != v.end()) {
            // Looked up before the kind check, so an unknown id spoils the file even in a field
            // that could not hold a file object.
            const IdTarget& target = LookupId(*r, path);
            // An object of the file fits an ObjectRef field whose type is a scene type or Object
            // itself.
            if (vt.kind != FieldKind::ObjectRef || !(want->IsSceneType() || want->cppType() == typeid(Object)))
                return WrongKind(vt, v, path, vt.Describe() + " (an asset, not an object of the file)");
            if (target.skipped) {
                out.tag = Tag::None;  // its type was reported already
                return true;
            }
            // A copy, because the redirect below must not change the entry in mIds that other
            // references share.
            LocalTarget t = target.local;
            // An object id stands for its transform where a transform is wanted.
            if (t.component == LocalTarget::kObject && want->IsSubclassOf(*TypeInfo::Get<Transform>()))
                t.component = LocalTarget::kTransform;
            // Taken after the redirect, so the transform's real kind counts: a RectTransform field
            // pointing at an object id is accepted when that object has "rect": true and refused
            // when it has a plain transform.
            const TypeInfo* have = LocalType(t);
            if (!have || !have->IsSubclassOf(*want))
                return WrongKind(vt, v, path, vt.Describe() + ", id " + r->dump() + " is a " + (have ? have->name() : "?"));
            out.tag = Tag::Local;
            out.local = t;
            return true;
        }
        // From here on the value can name just an asset or a builtin. An ObjectRef field takes
        // those when its type is Object itself.
        if (vt.kind == FieldKind::ObjectRef && want->cppType() != typeid(Object))
            return WrongKind(vt, v, path, vt.Describe() + " (an object of the file)");
        if (auto a = v.find("asset"); a != v.end()) {
            if (!a->is_string() || a->get_ref<const std::string&>().empty()) return WrongKind(vt, v, path, "an asset key string");
            const TypeInfo* type = want;
            // An optional "type" narrows the search: a field of type Object can ask for a
            // TextAsset this way. The named type must derive from the field's type and must not be
            // a scene type.
            if (auto t = v.find("type"); t != v.end()) {
                const TypeInfo* named = t->is_string() ? TypeInfo::Find(t->get<std::string>()) : nullptr;
                if (!named || !named->IsSubclassOf(*want) || named->IsSceneType())
                    return WrongKind(vt, v, path, vt.Describe() + " (asset type " + Show(*t) + " does not fit)");
                type = named;
            }
            const std::string key = a->get<std::string>();
            if (!mOpt.assets) {
                Error(path, "asset \"" + key + "\" cannot be resolved here (no asset source)");
                return false;
            }
            std::string why;
            Object* o = mOpt.assets->ResolveAsset(key, *type, why);
            // The result is checked against the requested type as well, so a resolver that returns
            // some other kind of object leads to an error, not a mistyped reference.
            if (!o || !type->IsInstance(o)) {
                Error(path, "asset \"" + key + "\" (" + type->name() + ") not found" + (why.empty() ? "" : ": " + why));
                return false;
            }
            out.tag = Tag::Object;
            out.obj = Ref<Object>(o);
            return true;
        }
        if (auto b = v.find("builtin"); b != v.end()) {
            if (!b->is_string()) return WrongKind(vt, v, path, "a builtin resource name");
            Object* o = BuiltinResources::Find(b->get<std::string>());
            if (!o || !want->IsInstance(o)) {
                Error(path, "builtin resource " + Show(*b) + " (" + want->name() + ") not found");
                return false;
            }
            out.tag = Tag::Object;
            out.obj = Ref<Object>(o);
            return true;
        }
        return WrongKind(vt, v, path, "{\"ref\":id}, {\"asset\":key}, {\"builtin\":name} or null");
    }

    // Fails as a whole just when the value is not an array. A bad call is left out and the rest
    // stay, so the list may be shorter than the authored one, and messages give the index in the
    // file, not in out.calls.
    bool ReadCalls(const ValueType& vt, const json& v, const std::string& path, FieldValue& out) {
        if (!v.is_array()) return WrongKind(vt, v, path, "an array of calls");
        out.tag = FieldValue::Tag::Calls;
        for (size_t i = 0; i < v.size(); ++i) {
            const json& c = v[i];
            const std::string cp = path + "[" + std::to_string(i) + "]";
            if (!c.is_object()) {
                Error(cp, "a call must be an object, got " + Show(c) + "; skipped");
                continue;
            }
            auto t = c.find("target");
            auto m = c.find("method");
            if (m == c.end() || !m->is_string()) {
                Error(cp, "a call needs a \"method\" name; skipped");
                continue;
            }
            PersistentCallData d;
            d.method = m->get<std::string>();
            const TypeInfo* targetType = nullptr;
            // A call without a target, or with a null one, is kept by its method name alone. It
            // has no methodInfo, so the name is not checked and an "arg" is ignored with a
            // warning.
            if (t != c.end() && !t->is_null()) {
                auto r = t->is_object() ? t->find("ref") : t->end();
                if (!t->is_object() || r == t->end()) {
                    Error(cp, "\"target\" must be {\"ref\":id}, got " + Show(*t) + "; skipped");
                    continue;
                }
                const IdTarget& target = LookupId(*r, cp);
                // Dropped without a message, because the component's unusable type was reported
                // when it was read.
                if (target.skipped) continue;
                d.target.tag = FieldValue::Tag::Local;
                d.target.local = target.local;
                targetType = LocalType(target.local);
            }
            if (targetType) {
                // Methods are looked up on the exact thing the id names: the id of an object
                // searches GameObject, not its components, so a component method needs the
                // component's own id.
                d.methodInfo = targetType->FindMethod(d.method);
                if (!d.methodInfo) {
                    Error(cp, targetType->fullName() + " has no bindable method \"" + d.method + "\"; skipped");
                    continue;
                }
            }
            if (auto a = c.find("arg"); a != c.end()) {
                // The method's parameter type is what the argument is read against, so without a
                // resolved method there is nothing to read it as.
                if (!d.methodInfo || !d.methodInfo->param()) {
                    Warning(cp, "\"arg\" ignored: the method takes no argument");
                } else if (ReadValue(*d.methodInfo->param(), *a, cp + ".arg", d.arg)) {
                    d.hasArg = true;
                }
            }
            // An argument that does not fit has been logged by ReadValue; the call is still added,
            // with hasArg left unset.
            out.calls.push_back(std::move(d));
        }
        return true;
    }

    // Held by reference, so the options must outlive the Reader.
    const TemplateReadOptions& mOpt;
    std::vector<ObjectNode>& mObjects;
    std::vector<int>& mRoots;
    size_t& mComponentCount;
    // Filled while the tree is walked and only looked up once fields are read; a lookup during the
    // first pass would miss ids further down.
    std::unordered_map<int64_t, IdTarget> mIds;
    std::vector<PendingComponent> mPending;
};

// Deepest nesting of arrays and objects, stopping once past the limit.
bool DepthWithin(std::string_view text, int limit) {
    // Counts brackets in one flat loop, without recursion or checking that they match, which is
    // left to the parser. The text {"a":[1]} reaches depth 2, so it passes with a limit of 2 and
    // fails with 1.
    int depth = 0;
    bool inString = false, escape = false;
    for (char ch : text) {
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string. Brackets inside strings are not counted.
            if (escape) escape = false;
            else if (ch == '\\') escape = true;
            else if (ch == '"') inString = false;
            continue;
        }
        if (ch == '"') inString = true;
        else if (ch == '[' || ch == '{') {
            if (++depth > limit) return false;
        } else if (ch == ']' || ch == '}') {
            --depth;
        }
    }
    return true;
}

}  // namespace

bool TemplateReader::ParseJson(std::string_view text, nlohmann::json& out, std::string& error) {
    if (text.size() > kMaxBytes) {
        error = "file too large (" + std::to_string(text.size()) + " bytes, at most " + std::to_string(kMaxBytes) + ")";
        return false;
    }
    // Runs before parsing, so text nested too deeply is refused before a tree is built from it;
    // the walk in Reader recurses along that same nesting.
    if (!DepthWithin(text, kMaxDepth)) {
        error = "nested deeper than " + std::to_string(kMaxDepth) + " levels";
        return false;
    }
    try {
        // nlohmann::json reports bad syntax by throwing; the catch turns this into a false result
        // with the library's message in error.
        out = json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
        error = std::string("invalid JSON: ") + e.what();
        return false;
    }
    return true;
}

std::shared_ptr<const ObjectTemplate> TemplateReader::Read(std::string_view text, const TemplateReadOptions& options,
                                                           std::string* error) {
    json doc;
    std::string why;
    if (!ParseJson(text, doc, why)) {
        // ParseJson gives its message without a source name and does not log, so both are done
        // here. Failures after this point are named and logged by the other overload.
        why = (options.name.empty() ? "template" : options.name) + ": " + why;
        Debug::LogError(why);
        if (error) *error = why;
        return nullptr;
    }
    return Read(doc, options, error);
}

std::shared_ptr<const ObjectTemplate> TemplateReader::Read(const nlohmann::json& doc, const TemplateReadOptions& options,
                                                           std::string* error) {
    auto tpl = std::make_shared<ObjectTemplate>();
    tpl->mIsScene = options.scene;
    try {
        // The Reader writes straight into the template's own vectors. If it throws, tpl is the
        // sole owner and the partly filled template is released on return.
        Reader r(options, tpl->mObjects, tpl->mRoots, tpl->mComponentCount);
        r.ReadDocument(doc);
    } catch (const std::exception& e) {
        std::string why = (options.name.empty() ? "template" : options.name) + ": " + e.what();
        Debug::LogError(why);
        if (error) *error = why;
        return nullptr;
    }
    // Without a given name the template takes that of object 0, which is the first root because of
    // the pre-order. The test for empty roots covers a scene with no objects, whose name is then
    // empty.
    tpl->mName = !options.name.empty() ? options.name : tpl->mRoots.empty() ? std::string() : tpl->mObjects[0].name;
    return tpl;
}

}  // namespace Engine
