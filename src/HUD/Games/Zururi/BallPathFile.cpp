/*
 * Turns LZ4-packed NRBF bytes into plain ball-path structs and back. Reading runs DecodeBlock,
 * then the NRBF reader, then GraphMapper, which walks the object graph from its root and copies it
 * out; a package file must also pass CheckContract. The mapper throws MapError at the first
 * mismatch and Deserialize turns it into an error text, so callers see nullopt and a message.
 * Writing goes the other way: GraphBuilder makes nodes from the structs, Writer makes the stream,
 * and Compress is a separate step that the caller runs on it.
 */
#include "HUD/Games/Zururi/BallPathFile.h"

#include <lz4.h>

#include <array>
#include <limits>
#include <memory>
#include <stdexcept>

#include "HUD/Common/Utils/DataPacker/LZ4/LZ4.h"
#include "platform/nrbf/Reader.h"
#include "platform/nrbf/Writer.h"

namespace Tarvik {
namespace {

using namespace Engine::Nrbf;

// These strings are matched as prefixes, so whatever follows the element name's comma, such as
// library and version, is not compared. The two below are built from this one, so it must stay
// first.
const std::string kListPrefix = "System.Collections.Generic.List`1[[";
const std::string kPointListPrefix = kListPrefix + "PointInfo,";
const std::string kLineListPrefix = kListPrefix + "LineInfo,";

// The complete list name, library included, as written to a stream; reading compares only the
// prefixes above.
std::string ListName(const char* element) {
    return kListPrefix + element + ", " + BallPathFile::kLibrary + "]]";
}

// Thrown by Fail from any depth of the mapping and caught in Deserialize, which appends the offset
// to the message.
struct MapError {
    std::string message;
    std::size_t offset;
};

// One member a class must have; the order of an array of these fixes the order in which Members
// returns the values.
struct Expected {
    const char* name;
    BinaryType type;
    PrimitiveType primitive;
    std::string_view className;  // exact; for SystemClass a prefix
};

// A class whose members were checked against an expected set: their positions in expected order.
struct Checked {
    // Stays -1 until a class has passed Check, so the first object mapped through this record is
    // checked in full.
    std::int32_t classIndex = -1;
    std::array<int, 3> at{};
};

// Copies a parsed graph into path structs. One mapper serves one graph, because the class indices
// it caches mean nothing in another; the graph must outlive it.
class GraphMapper {
public:
    // The copy budget grows with the stream: 4000 bytes allow 1024 + 1000 = 2024 units. It bounds
    // the output when a small file refers to the same object many times.
    GraphMapper(const Graph& g, std::size_t streamBytes) : g_(g), budget_(1024 + streamBytes / 4) {}

    // The class name of the root alone decides which alternative of Root comes back.
    BallPathFile::Root MapRoot() {
        const Object& root = *g_.Root();
        const ClassInfo* c = g_.ClassOf(root);
        if (c && c->name == "AllPathInfo") return AllPaths(root);
        if (c && c->name == "GridLines") return Grid(root);
        Fail("root is not AllPathInfo or GridLines", root.offset);
    }

    [[noreturn]] static void Fail(std::string message, std::size_t offset) { throw MapError{std::move(message), offset}; }

private:
    // Comparing before subtracting matters: budget_ is unsigned and would wrap to a huge value if
    // it went below zero.
    void Spend(std::size_t n, std::size_t offset) {
        if (n > budget_) Fail("shared objects exceed the copy budget", offset);
        budget_ -= n;
    }

    // Follows a reference to its object. A null value gives nullptr, and each caller decides
    // whether null is allowed there; inline records and primitives are errors.
    const Object* Target(const Value& v, std::size_t offset) {
        if (v.IsNull()) return nullptr;
        if (v.kind == Value::Kind::Inline) Fail("value record where an object belongs", offset);
        if (v.kind != Value::Kind::Ref) Fail("primitive where an object belongs", offset);
        return g_.Find(v.number);
    }

    // Positions of `x` and `y` in an inline point's class, its members checked once per class.
    std::pair<int, int> PointMembers(std::int32_t classIndex, std::size_t offset) {
        // Points of one class usually follow each other, so this comparison spares them the lookup
        // by name.
        if (classIndex == pointClass_) return pointMembers_;
        const ClassInfo& c = g_.classes[classIndex];
        if (c.name != "PointInfo") Fail("object is not PointInfo", offset);
        if (c.memberNames.size() != 2) Fail("PointInfo has other members", offset);
        int at[2];
        for (int k = 0; k < 2; ++k) {
            const char* name = k == 0 ? "x" : "y";
            at[k] = c.MemberIndex(name);
            if (at[k] < 0) Fail(std::string("PointInfo lacks member ") + name, offset);
            if (c.memberTypes[at[k]].primitive != PrimitiveType::Int16)
                Fail(std::string("member ") + name + " of PointInfo has another type", offset);
        }
        const int ix = at[0], iy = at[1];
        // The cache is set only after both members have passed, so a class that failed is never
        // taken as checked.
        pointClass_ = classIndex;
        pointMembers_ = {ix, iy};
        return pointMembers_;
    }

    // Checks the class and its members (once per class); returns the values in `expected` order.
    template <std::size_t N>
    std::array<Value, N> Members(const Object& o, Checked& checked, std::string_view className, bool prefix,
                                 const std::array<Expected, N>& expected) {
        // The full check runs only when the class differs from the last one that passed; later
        // objects of that class cost one comparison. The member positions belong to the class, so
        // they can be reused.
        if (o.kind != Object::Kind::Class || o.classIndex != checked.classIndex) Check(o, checked, className, prefix, expected);
        std::array<Value, N> values;
        for (std::size_t k = 0; k < N; ++k) values[k] = o.values[checked.at[k]];
        return values;
    }

    // Requires exactly the expected members, in any order: the count must match and each name must
    // be found. Their actual positions go to `checked.at`, which lets Members read the values
    // without searching again.
    template <std::size_t N>
    void Check(const Object& o, Checked& checked, std::string_view className, bool prefix, const std::array<Expected, N>& expected) {
        const ClassInfo* c = g_.ClassOf(o);
        const bool nameOk = c && (prefix ? c->name.starts_with(className) : c->name == className);
        const std::string name(className);
        if (!nameOk) Fail("object is not " + name, o.offset);
        if (c->memberNames.size() != N) Fail(name + " has other members", o.offset);
        for (std::size_t k = 0; k < N; ++k) {
            const Expected& e = expected[k];
            const int i = c->MemberIndex(e.name);
            if (i < 0) Fail(name + " lacks member " + e.name, o.offset);
            const MemberType& t = c->memberTypes[i];
            // A SystemClass member is a generic list whose name carries library details, so only
            // its start is compared; other members must match their class name exactly.
            const bool typeOk = t.type == e.type && t.primitive == e.primitive &&
                                (t.type == BinaryType::SystemClass ? t.className.starts_with(e.className)
                                                                   : t.className == e.className);
            if (!typeOk) Fail(std::string("member ") + e.name + " of " + name + " has another type", o.offset);
            checked.at[k] = i;
        }
        // Set last, so that a non-negative index means that all positions in `at` are filled.
        checked.classIndex = o.classIndex;
    }

    // Returns the array after checking its rank kind and element class. `o` may be null, and then
    // the error carries the offset of the referring object.
    const Object& Array(const Object* o, const char* element, ArrayType arrayType, std::size_t offset) {
        if (!o || o->kind != Object::Kind::Array || o->arrayType != arrayType || o->element.type != BinaryType::Class ||
            o->element.className != element)
            Fail(std::string("object is not an array of ") + element, o ? o->offset : offset);
        return *o;
    }

    // A list's items, cut at `_size`.
    std::pair<const Object*, std::int32_t> List(const Object& o, bool points) {
        const char* element = points ? "PointInfo" : "LineInfo";
        // `_version` must be present with the right type, but its value is not used.
        auto v = Members<3>(o, points ? pointList_ : lineList_, points ? kPointListPrefix : kLineListPrefix, true,
                            {{{"_items", BinaryType::Class, PrimitiveType::None, points ? "PointInfo[]" : "LineInfo[]"},
                              {"_size", BinaryType::Primitive, PrimitiveType::Int32, {}},
                              {"_version", BinaryType::Primitive, PrimitiveType::Int32, {}}}});
        const Object& array = Array(Target(v[0], o.offset), element, ArrayType::Single, o.offset);
        const std::int32_t size = v[1].number;
        // A list's array is usually longer than the list: with `_size` 5 and 8 slots, the last 3
        // are ignored. A negative size or one beyond the array is refused here, so callers may
        // index up to it freely.
        if (size < 0 || static_cast<std::size_t>(size) > array.values.size())
            Fail("_size " + std::to_string(size) + " over capacity " + std::to_string(array.values.size()), o.offset);
        return {&array, size};
    }

    // A null list gives nullopt, which stays distinct from an empty list.
    std::optional<std::vector<PointInfo>> Points(const Object* o) {
        if (!o) return std::nullopt;
        auto [array, size] = List(*o, true);
        // Charged before the memory is taken, and again for each reference: a list of 100 points
        // used by 50 lines costs 50 x 101 = 5050 units though the stream holds it once. The extra
        // 1 makes empty lists count too.
        Spend(static_cast<std::size_t>(size) + 1, o->offset);
        std::vector<PointInfo> points(size);
        // Inline records lie in one flat integer array. From a record's start, [1] is the class
        // index, [2] the stream offset and the member values begin at [3].
        const std::int32_t* inlines = g_.inlines.data();
        for (std::int32_t i = 0; i < size; ++i) {
            const Value& slot = array->values[i];
            if (slot.kind == Value::Kind::Inline) {
                // The common case: value records inline in the array, read straight into the list.
                const std::int32_t* r = inlines + slot.number;
                // Must come before the read below, which relies on pointMembers_ for this class.
                // If `y` is member 0 and `x` member 1, x is read from r[4] and y from r[3].
                if (r[1] != pointClass_) PointMembers(r[1], static_cast<std::uint32_t>(r[2]));
                points[i] = {static_cast<std::int16_t>(r[3 + pointMembers_.first]),
                             static_cast<std::int16_t>(r[3 + pointMembers_.second])};
                continue;
            }
            // A point may also be an object of its own reached by reference. A null is refused,
            // since PointInfo has no way to express a missing point.
            const Object* p = Target(slot, array->offset);
            if (!p) Fail("null point", array->offset);
            auto v = Members<2>(*p, point_, "PointInfo", false,
                                {{{"x", BinaryType::Primitive, PrimitiveType::Int16, {}},
                                  {"y", BinaryType::Primitive, PrimitiveType::Int16, {}}}});
            // The narrowing loses nothing, as both members were checked to be Int16.
            points[i] = {static_cast<std::int16_t>(v[0].number), static_cast<std::int16_t>(v[1].number)};
        }
        return points;
    }

    // A line whose list is null becomes a LineInfo without points; a missing LineInfo is handled
    // by Grid as nullopt.
    LineInfo Line(const Object& o) {
        auto v = Members<1>(o, line_, "LineInfo", false, {{{"line", BinaryType::SystemClass, PrimitiveType::None, kPointListPrefix}}});
        return LineInfo{Points(Target(v[0], o.offset))};
    }

    // Keeps three cases apart: a null list leaves `lines` unset, an empty list gives an empty
    // vector, and a null entry gives a nullopt line.
    GridLines Grid(const Object& o) {
        auto v = Members<1>(o, grid_, "GridLines", false, {{{"lines", BinaryType::SystemClass, PrimitiveType::None, kLineListPrefix}}});
        GridLines grid;
        const Object* list = Target(v[0], o.offset);
        if (!list) return grid;
        auto [array, size] = List(*list, false);
        Spend(static_cast<std::size_t>(size) + 1, list->offset);
        // Set even when `size` is 0, so that an empty list does not read as a null one.
        grid.lines.emplace();
        grid.lines->reserve(size);
        for (std::int32_t i = 0; i < size; ++i) {
            const Object* line = Target(array->values[i], array->offset);
            if (line) grid.lines->push_back(Line(*line));
            else grid.lines->push_back(std::nullopt);
        }
        return grid;
    }

    // Maps the slots in stored order, whatever the array's rank; null slots stay as nullopt so
    // that positions are kept.
    std::vector<std::optional<GridLines>> Grids(const Object& array) {
        Spend(array.values.size(), array.offset);
        std::vector<std::optional<GridLines>> grids;
        for (const auto& slot : array.values) {
            const Object* o = Target(slot, array.offset);
            if (o) grids.push_back(Grid(*o));
            else grids.push_back(std::nullopt);
        }
        return grids;
    }

    // Null members leave their optional unset. That is no error at this stage; CheckContract
    // refuses it for package files.
    AllPathInfo AllPaths(const Object& o) {
        auto v = Members<2>(o, all_, "AllPathInfo", false,
                            {{{"gridLines", BinaryType::Class, PrimitiveType::None, "GridLines[]"},
                              {"faceGridLines", BinaryType::Class, PrimitiveType::None, "GridLines[,]"}}});
        AllPathInfo paths;
        if (const Object* a = Target(v[0], o.offset)) paths.gridLines = Grids(Array(a, "GridLines", ArrayType::Single, o.offset));
        if (const Object* a = Target(v[1], o.offset)) {
            const Object& face = Array(a, "GridLines", ArrayType::Rectangular, o.offset);
            if (face.lengths.size() != 2) Fail("faceGridLines is not two-dimensional", face.offset);
            // The two-dimensional array is kept flat, and only its first length is stored. The
            // second can be derived: 52 slots with 4 face kinds give 13 per kind.
            paths.faceKinds = face.lengths[0];
            paths.faceGridLines = Grids(face);
        }
        return paths;
    }

    const Graph& g_;
    // Units left for copying; it only goes down during a mapping.
    std::size_t budget_;
    // Class index of the last inline point class that passed, with the positions of `x` and `y`
    // beside it. -1 makes the first inline point go through PointMembers.
    std::int32_t pointClass_ = -1;
    std::pair<int, int> pointMembers_{0, 1};
    // Point and line lists need separate records because their item types differ.
    Checked point_, line_, grid_, all_, pointList_, lineList_;
};

// Returns the first violation as text, or an empty string when there are `count` filled slots of
// `perSlot` non-null paths. A path with zero points passes.
std::string CheckSlots(const std::optional<std::vector<std::optional<GridLines>>>& grids, std::size_t count,
                       int perSlot, const char* what) {
    if (!grids) return std::string(what) + " is null";
    if (grids->size() != count)
        return std::string(what) + " has " + std::to_string(grids->size()) + " slots, not " + std::to_string(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto& g = (*grids)[i];
        // This test must precede the size test below, which dereferences both optionals.
        if (!g || !g->lines) return std::string(what) + " slot " + std::to_string(i) + " is null";
        if (g->lines->size() != static_cast<std::size_t>(perSlot))
            return std::string(what) + " slot " + std::to_string(i) + " holds " + std::to_string(g->lines->size()) +
                   " paths, not " + std::to_string(perSlot);
        for (const auto& line : *g->lines)
            if (!line || !line->line) return std::string(what) + " slot " + std::to_string(i) + " holds a null path";
    }
    return {};
}

// Writing: lists as built by appending, one shared empty array per element type.
class GraphBuilder {
public:
    // The shapes are built once and nodes point to them, so the builder must neither move nor die
    // before Writer has finished.
    GraphBuilder() {
        const std::string lib = BallPathFile::kLibrary;
        point_ = Shape{"PointInfo", lib, true, {"x", "y"}, {WriteType::Primitive(PrimitiveType::Int16), WriteType::Primitive(PrimitiveType::Int16)}};
        line_ = Shape{"LineInfo", lib, false, {"line"}, {WriteType::SystemClass(ListName("PointInfo"))}};
        grid_ = Shape{"GridLines", lib, false, {"lines"}, {WriteType::SystemClass(ListName("LineInfo"))}};
        all_ = Shape{"AllPathInfo", lib, false, {"gridLines", "faceGridLines"},
                     {WriteType::Class("GridLines[]", lib), WriteType::Class("GridLines[,]", lib)}};
        pointList_ = ListShape("PointInfo");
        lineList_ = ListShape("LineInfo");
    }

    // Builds the package root; unset members are written as null.
    NodePtr All(const AllPathInfo& p) {
        auto n = Obj(&all_);
        n->values.push_back(p.gridLines ? Field::Of(GridArray(*p.gridLines, ArrayType::Single, {static_cast<std::int32_t>(p.gridLines->size())}))
                                        : Field::Null());
        if (p.faceGridLines) {
            const auto kinds = static_cast<std::int32_t>(p.faceKinds);
            // Recovers the second dimension from the flat vector: 52 slots over 4 kinds give
            // lengths {4, 13}. Zero kinds must skip the division and give {0, 0}.
            const auto slots = kinds ? static_cast<std::int32_t>(p.faceGridLines->size() / kinds) : 0;
            n->values.push_back(Field::Of(GridArray(*p.faceGridLines, ArrayType::Rectangular, {kinds, slots})));
        } else {
            n->values.push_back(Field::Null());
        }
        return n;
    }

    // Mirrors GraphMapper's Grid: unset `lines` become a null member and nullopt lines become null
    // items.
    NodePtr Grid(const GridLines& g) {
        auto n = Obj(&grid_);
        if (!g.lines) {
            n->values.push_back(Field::Null());
            return n;
        }
        std::vector<Field> items;
        for (const auto& l : *g.lines) items.push_back(l ? Field::Of(Line(*l)) : Field::Null());
        n->values.push_back(Field::Of(List(&lineList_, "LineInfo", std::move(items), Field::Null(), emptyLines_)));
        return n;
    }

private:
    // The builder owns the shapes and outlives the write.
    static std::shared_ptr<const Shape> Owned(const Shape* s) { return {std::shared_ptr<const Shape>{}, s}; }
    static std::shared_ptr<Node> Obj(const Shape* s) {
        auto n = std::make_shared<Node>();
        n->shape = Owned(s);
        return n;
    }
    static Shape ListShape(const char* element) {
        return Shape{ListName(element), "", false, {"_items", "_size", "_version"},
                     {WriteType::Class(std::string(element) + "[]", BallPathFile::kLibrary),
                      WriteType::Primitive(PrimitiveType::Int32), WriteType::Primitive(PrimitiveType::Int32)}};
    }
    // Makes a one-dimensional array node; GridArray replaces its type and lengths afterwards.
    static std::shared_ptr<Node> Array(const char* element, std::vector<Field> values) {
        auto n = std::make_shared<Node>();
        n->lengths = {static_cast<std::int32_t>(values.size())};
        n->element = WriteType::Class(element, BallPathFile::kLibrary);
        n->values = std::move(values);
        return n;
    }

    // Builds a list node together with its backing array. `unused` fills the slots beyond the
    // size, and `empty` caches the array shared by the empty lists of one element type.
    NodePtr List(const Shape* shape, const char* element, std::vector<Field> items, const Field& unused, NodePtr& empty) {
        // Taken before the items are padded and moved, because `_size` must count the real items
        // only.
        const auto size = static_cast<std::int32_t>(items.size());
        NodePtr array;
        if (items.empty()) {
            if (!empty) empty = Array(element, {});
            array = empty;
        } else {
            // Capacity starts at 4 and doubles, as a .NET list grows when items are appended: 5
            // items get 8 slots, 20 get 32.
            std::size_t capacity = 4;
            while (capacity < items.size()) capacity *= 2;
            items.resize(capacity, unused);
            array = Array(element, std::move(items));
        }
        auto n = Obj(shape);
        // The size also serves as `_version`, since each append to a .NET list raises the version
        // by one.
        n->values = {Field::Of(array), Field::Int32(size), Field::Int32(size)};
        return n;
    }

    NodePtr Line(const LineInfo& l) {
        auto n = Obj(&line_);
        if (!l.line) {
            n->values.push_back(Field::Null());
            return n;
        }
        std::vector<Field> items;
        items.reserve(l.line->size());
        for (const auto& p : *l.line) items.push_back(Field::Of(Point(p)));
        // Points are a value type, so spare slots hold a default point and not null. All spare
        // slots of a list share a single node.
        n->values.push_back(Field::Of(List(&pointList_, "PointInfo", std::move(items), Field::Of(Point({})), emptyPoints_)));
        return n;
    }

    NodePtr Point(const PointInfo& p) {
        auto n = Obj(&point_);
        n->values = {Field::Int16(p.x), Field::Int16(p.y)};
        return n;
    }

    // `lengths` must multiply to the number of grids, as the slots are passed on flat.
    NodePtr GridArray(const std::vector<std::optional<GridLines>>& grids, ArrayType type, std::vector<std::int32_t> lengths) {
        std::vector<Field> slots;
        for (const auto& g : grids) slots.push_back(g ? Field::Of(Grid(*g)) : Field::Null());
        auto n = Array("GridLines", std::move(slots));
        n->arrayType = type;
        n->lengths = std::move(lengths);
        return n;
    }

    Shape point_, line_, grid_, all_, pointList_, lineList_;
    // Filled on the first empty list of each kind and reused for the rest of the build.
    NodePtr emptyPoints_, emptyLines_;
};

}  // namespace

// The block decoded into `buffer` (capacity 10 x its length, as DataPacker.LZ4.DecodeFromLuaStr decodes it, but
// without zeroing the unused capacity): the decoded length, or -1 with `error`.
int BallPathFile::DecodeBlock(std::span<const std::uint8_t> file, DataPacker::LZ4::Bytes& buffer, std::string& error) {
    // Keeps the multiplication below within int: the largest accepted file is 2147483647 / 10 =
    // 214748364 bytes.
    if (file.size() > static_cast<std::size_t>(std::numeric_limits<int>::max() / kDecodeFactor)) {
        error = "path file too large";
        return -1;
    }
    // A block that unpacks to more than ten times its size does not fit and fails as corrupt: 1000
    // bytes may give at most 10000.
    const int capacity = static_cast<int>(file.size()) * kDecodeFactor;
    DataPacker::LZ4::Bytes fresh(static_cast<std::size_t>(capacity));  // uninitialised
    // Swapping in a new buffer avoids resizing the caller's old one and copying its content. The
    // buffer keeps its full capacity as its size, so only the returned count tells how many bytes
    // are valid.
    buffer.swap(fresh);
    const int n = LZ4_decompress_safe(reinterpret_cast<const char*>(file.data()), reinterpret_cast<char*>(buffer.data()),
                                      static_cast<int>(file.size()), capacity);
    if (n < 0) {
        error = DataPacker::LZ4::kCorruptMessage;
        return -1;
    }
    return n;
}

// Copies out just the decoded bytes; ReadFile skips this copy by passing a view of the buffer on.
bool BallPathFile::Decompress(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& stream, std::string& error) {
    DataPacker::LZ4::Bytes buffer;
    const int n = DecodeBlock(file, buffer, error);
    if (n < 0) return false;
    stream.assign(buffer.begin(), buffer.begin() + n);
    return true;
}

// Parsing errors come from Reader through `error`, mapping errors through MapError. The graph is
// local, and the returned structs hold their own copies of the points.
std::optional<BallPathFile::Root> BallPathFile::Deserialize(std::span<const std::uint8_t> stream, std::string& error) {
    auto graph = Reader::Read(stream, error);
    if (!graph) return std::nullopt;
    try {
        return GraphMapper(*graph, stream.size()).MapRoot();
    } catch (const MapError& e) {
        error = e.message + " at offset " + std::to_string(e.offset);
        return std::nullopt;
    }
}

// The buffer must live until Deserialize returns, since the span only points into it.
std::optional<BallPathFile::Root> BallPathFile::ReadFile(std::span<const std::uint8_t> file, std::string& error) {
    DataPacker::LZ4::Bytes buffer;
    const int n = DecodeBlock(file, buffer, error);
    if (n < 0) return std::nullopt;
    return Deserialize(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(n)), error);
}

// The success of this call is what lets BallPathLoader::Merge dereference both path arrays and
// index their slots without further tests.
std::optional<AllPathInfo> BallPathFile::ReadPackageFile(std::span<const std::uint8_t> file, std::string& error) {
    auto root = ReadFile(file, error);
    if (!root) return std::nullopt;
    if (!std::holds_alternative<AllPathInfo>(*root)) {
        error = "root is GridLines, not AllPathInfo";
        return std::nullopt;
    }
    // `error` doubles as the result here: it is emptied when the contract holds.
    error = CheckContract(std::get<AllPathInfo>(*root));
    if (!error.empty()) return std::nullopt;
    return std::get<AllPathInfo>(std::move(*root));
}

std::optional<GridLines> BallPathFile::ReadRecordFile(std::span<const std::uint8_t> file, std::string& error) {
    auto root = ReadFile(file, error);
    if (!root) return std::nullopt;
    if (!std::holds_alternative<GridLines>(*root)) {
        error = "root is AllPathInfo, not GridLines";
        return std::nullopt;
    }
    return std::get<GridLines>(std::move(*root));
}

std::string BallPathFile::CheckContract(const AllPathInfo& paths) {
    std::string reason = CheckSlots(paths.gridLines, AllPathInfo::kSlots, kLinesPerSlot, "gridLines");
    if (!reason.empty()) return reason;
    // The total alone would not be enough: 2 kinds x 26 slots also make 52 but would be read with
    // the wrong row length. A null array is left to CheckSlots to report.
    if (paths.faceGridLines && paths.faceKinds != AllPathInfo::kFaceKinds)
        return "faceGridLines has " + std::to_string(paths.faceKinds) + " face kinds, not 4";
    return CheckSlots(paths.faceGridLines, AllPathInfo::kSlots * AllPathInfo::kFaceKinds, kFaceLinesPerSlot, "faceGridLines");
}

// Performs no contract check, so paths that ReadPackageFile would refuse can still be written.
std::vector<std::uint8_t> BallPathFile::Serialize(const AllPathInfo& paths) {
    GraphBuilder b;
    return Writer::Write(b.All(paths));
}

std::vector<std::uint8_t> BallPathFile::Serialize(const GridLines& lines) {
    GraphBuilder b;
    return Writer::Write(b.Grid(lines));
}

std::vector<std::uint8_t> BallPathFile::Compress(std::span<const std::uint8_t> stream) {
    // Has to come before the cast to int on the next line; a larger stream gives an empty result.
    if (stream.size() > static_cast<std::size_t>(LZ4_MAX_INPUT_SIZE)) return {};
    const int bound = LZ4_compressBound(static_cast<int>(stream.size()));
    DataPacker::LZ4::Bytes out;
    const int n = DataPacker::LZ4::EncodeFromLuaStr(stream, out, bound, true);
    // Zero counts as a failure too, so a non-empty result means that encoding succeeded.
    if (n <= 0) return {};
    return {out.begin(), out.begin() + n};
}

}  // namespace Tarvik
