/*
 * Checks the NRBF Reader and Writer against byte streams put together record by record with
 * StreamBuilder. Reading turns bytes into a Graph whose values refer to objects by id, so the
 * helpers below follow those references and look members up by name. Writing starts from a tree of
 * Node objects and must give the same bytes as the hand-built stream. Golden() serves both
 * directions: the reader test takes it apart and the writer test rebuilds it. Malformed streams
 * are checked for their exact error text, including the offset.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/nrbf/Reader.h"
#include "platform/nrbf/Writer.h"
#include "StreamBuilder.h"

using namespace Engine::Nrbf;
using NrbfTest::StreamBuilder;

namespace {

using NrbfTest::Golden;
using NrbfTest::kLib;
using NrbfTest::kLineList;
using NrbfTest::kPointList;

// A failed read is recorded and gives an empty Graph rather than stopping the test, so a caller
// that needs the root has to check for it before using it.
Graph MustRead(const std::vector<std::uint8_t>& bytes) {
    std::string error;
    auto g = Reader::Read(bytes, error);
    EXPECT_TRUE(g) << error;
    return g ? std::move(*g) : Graph{};
}

// Follows a reference to its object in the graph. The result points into g, which must outlive it.
// On a wrong kind or an unknown id the failure is recorded and a static empty object returned, so
// the reference stays valid.
const Object& Deref(const Graph& g, const Value& v) {
    EXPECT_EQ(v.kind, Value::Kind::Ref);
    const Object* o = g.Find(v.number);
    EXPECT_NE(o, nullptr) << v.number;
    static const Object none;
    return o ? *o : none;
}

// Finds a member's position in the class and takes the value at the same position in the object,
// since both lists share one order. Arrays have no class and end in a recorded failure with a
// static empty value.
const Value& Member(const Graph& g, const Object& o, const char* name) {
    const ClassInfo* c = g.ClassOf(o);
    static const Value none;
    if (!c) {
        ADD_FAILURE() << "not a class object";
        return none;
    }
    const int i = c->MemberIndex(name);
    EXPECT_GE(i, 0) << name;
    return i < 0 ? none : o.values[i];
}

}  // namespace

TEST(NrbfReader, ReadsTheGoldenGraph) {
    const auto bytes = Golden().bytes;
    EXPECT_EQ(bytes.size(), 983u);
    const Graph g = MustRead(bytes);
    ASSERT_NE(g.Root(), nullptr);
    EXPECT_EQ(g.libraries.at(2), kLib);
    const Object& root = *g.Root();
    EXPECT_EQ(g.ClassOf(root)->name, "GridLines");
    const Object& list = Deref(g, Member(g, root, "lines"));
    EXPECT_EQ(g.ClassOf(list)->name, kLineList);
    // The list class belongs to no library, unlike GridLines and the other classes from library 2,
    // so its id is 0.
    EXPECT_EQ(g.ClassOf(list)->libraryId, 0);
    // The size counts the used slots, while the array behind it has 4; the two spare ones are
    // null, as checked below.
    EXPECT_EQ(Member(g, list, "_size").number, 2);
    const Object& items = Deref(g, Member(g, list, "_items"));
    ASSERT_EQ(items.kind, Object::Kind::Array);
    EXPECT_EQ(items.lengths, std::vector<std::int32_t>{4});
    EXPECT_EQ(items.element.className, "LineInfo");
    EXPECT_TRUE(items.values[2].IsNull());
    EXPECT_TRUE(items.values[3].IsNull());

    const Object& line0 = Deref(g, items.values[0]);
    const Object& line1 = Deref(g, items.values[1]);
    EXPECT_EQ(line0.classIndex, line1.classIndex);  // the ClassWithId shares the first record's class
    // Goes from the line to its list object and on to the array that backs the list.
    const Object& points = Deref(g, Member(g, Deref(g, Member(g, line0, "line")), "_items"));
    ASSERT_EQ(points.values.size(), 4u);
    // The list uses two points. The spare slots hold zeros instead of nulls, because a value type
    // has no null.
    const std::pair<int, int> expected[] = {{-1, 317}, {2, 300}, {0, 0}, {0, 0}};
    // The point records are value records inline in the array: kept flat, with their negative ids.
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(points.values[i].kind, Value::Kind::Inline);
        const InlineRecord p = g.Inline(points.values[i]);
        // The ids count downwards along the array: -11, -12, -13, -14.
        EXPECT_EQ(p.id, -11 - i);
        const ClassInfo& c = g.classes[p.classIndex];
        EXPECT_EQ(c.name, "PointInfo");
        EXPECT_EQ(c.memberTypes[c.MemberIndex("x")].primitive, PrimitiveType::Int16);
        EXPECT_EQ(p.values[c.MemberIndex("x")], expected[i].first);
        EXPECT_EQ(p.values[c.MemberIndex("y")], expected[i].second);
    }
    // An empty list still refers to an array object, one without slots, rather than holding a
    // null.
    const Object& emptyList = Deref(g, Member(g, line1, "line"));
    EXPECT_EQ(Member(g, emptyList, "_size").number, 0);
    EXPECT_TRUE(Deref(g, Member(g, emptyList, "_items")).values.empty());
}

// ArraySingleObject, ObjectNull, ObjectNullMultiple, a forward and a back reference, a rectangular array.
TEST(NrbfReader, ReadsObjectArraysRectangularArraysAndNullForms) {
    StreamBuilder b;
    b.Header(1).Library(2, "Lib");
    // Record 16 with id 1 and 300 slots: one null and a run of 297 fill slots 0 to 297, slot 298
    // refers ahead to object 4, and the class record that follows is itself the value of slot 299.
    b.U8(16).I32(1).I32(300).Null().Nulls(297).Ref(4);
    b.ClassHead(5, 3, "P", {"v"}).U8(0).U8(8).I32(2).I32(-5);
    // The target of the forward reference comes as a record of its own after the root: a
    // rectangular array of rank 2 with lengths 2 and 3, so six values must follow.
    b.U8(7).I32(4).U8(2).I32(2).I32(2).I32(3).U8(4).Lps("P").I32(2);
    // Object 5 takes its layout from object 3 and brings just its own value, 7. The last two slots
    // refer to the root and to this very array, so a graph may contain cycles and code that walks
    // it has to expect them.
    b.Ref(3).Null().Null().WithId(5, 3).I32(7).Ref(1).Ref(4);
    b.End();
    const Graph g = MustRead(b.bytes);
    const Object& root = *g.Root();
    ASSERT_EQ(root.values.size(), 300u);
    EXPECT_EQ(root.element.type, BinaryType::Object);
    // Samples both ends of the stretch: slot 0 is the single null, slots 1 and 297 are the first
    // and last of the run.
    for (int i : {0, 1, 150, 297}) EXPECT_TRUE(root.values[i].IsNull()) << i;
    const Object& grid = Deref(g, root.values[298]);
    EXPECT_EQ(Member(g, Deref(g, root.values[299]), "v").number, -5);
    EXPECT_EQ(grid.arrayType, ArrayType::Rectangular);
    EXPECT_EQ(grid.lengths, (std::vector<std::int32_t>{2, 3}));
    EXPECT_EQ(grid.values[0].number, 3);
    EXPECT_TRUE(grid.values[1].IsNull() && grid.values[2].IsNull());
    EXPECT_EQ(Member(g, Deref(g, grid.values[3]), "v").number, 7);
    EXPECT_EQ(grid.values[4].number, 1);
    EXPECT_EQ(grid.values[5].number, 4);
}

TEST(NrbfReader, AcceptsTrailingZeros) {
    auto b = Golden();
    for (int i = 0; i < 100; ++i) b.U8(0);
    MustRead(b.bytes);
}

// Cuts the stream at each possible length. No prefix may pass as complete, not even one that ends
// exactly between two records, because the end record is still missing.
TEST(NrbfReader, EveryTruncationFailsWithItsOffset) {
    const auto full = Golden().bytes;
    for (std::size_t n = 0; n < full.size(); ++n) {
        std::string error;
        EXPECT_FALSE(Reader::Read(std::span(full.data(), n), error)) << n;
        if (n == 0) {
            EXPECT_EQ(error, "stream does not start with a header at offset 0");
            continue;
        }
        // The error lies within the bytes given: the end, or the start of the string or count that overruns it.
        ASSERT_NE(error.rfind(" at offset "), std::string::npos) << error;
        // The offset is the number after the last space; the assertion above makes sure there is
        // one before it is parsed.
        EXPECT_LE(std::stoul(error.substr(error.rfind(' ') + 1)), n) << error;
    }
}

TEST(NrbfReader, RejectsMalformedStreams) {
    // A root class "R" (id 1, lib 2) with one member `m` of kind Object, whose value the case writes.
    auto rootWith = [](const std::function<void(StreamBuilder&)>& value) {
        StreamBuilder b;
        // The case's value starts at offset 42: header 17 bytes, library 7, class head 13, type
        // byte 1 and library id 4. Many expected offsets build on this; an array length, for
        // instance, sits 10 bytes further, at 52.
        b.Header(1).Library(2, "L").ClassHead(5, 1, "R", {"m"}).U8(2).I32(2);
        value(b);
        return b;
    };
    struct Case {
        const char* name;
        std::function<StreamBuilder()> build;
        // Compared as a whole. The offset names the field or record at fault, not where reading
        // stopped: a missing root points at byte 1, where the header holds the root id, and a
        // reference without a target points at the reference, though this shows only once later
        // records are read.
        std::string error;
    };
    // Sizes are refused on their own account, before the slots are looked at: a null run could
    // fill 2147483647 slots with a few bytes, so the bytes left are no limit there. For primitives
    // they are, as 1000 values can't fit in what remains. In the rectangular case two lengths of
    // 65536 give 2^32, which still passes; the third, at offset 60, raises the product to 2^48 and
    // is refused.
    const Case cases[] = {
        {"6-byte string length",
         [] { StreamBuilder b; b.Header(1).U8(12).I32(2); for (int i = 0; i < 5; ++i) b.U8(0x80); b.U8(0); return b; },
         "string length longer than 5 bytes at offset 22"},
        {"string past the end", [] { StreamBuilder b; b.Header(1).U8(12).I32(2).U8(100).U8('a'); return b; },
         "string of 100 bytes past the end at offset 22"},
        {"missing id", [&] { auto b = rootWith([](StreamBuilder& s) { s.Ref(99); }); b.End(); return b; },
         "reference to missing object 99 at offset 42"},
        {"duplicate id",
         [&] { auto b = rootWith([](StreamBuilder& s) { s.Ref(3); }); b.SingleArray(3, 0).U8(2).SingleArray(3, 0).U8(2).End(); return b; },
         "duplicate object id 3 at offset 62"},
        {"reference to an inline value record",
         [&] {
             // A value record lives inside its array slot, so its negative id can't be the target
             // of a reference even though an object with that id exists. The reference comes first
             // in the stream and its own offset is reported.
             auto b = rootWith([](StreamBuilder& s) { s.Ref(-5); });
             b.SingleArray(3, 1).U8(4).Lps("P").I32(2).ClassHead(5, -5, "P", {"v"}).U8(0).U8(7).I32(2).I16(1).End();
             return b;
         },
         "reference to value-type record -5 at offset 42"},
        {"duplicate inline value ids",
         [&] {
             auto b = rootWith([](StreamBuilder& s) { s.Null(); });
             b.SingleArray(3, 2).U8(4).Lps("P").I32(2).ClassHead(5, -5, "P", {"v"}).U8(0).U8(7).I32(2).I16(1);
             // Takes its layout from -5 but also claims -5 as its own id. The null member, the
             // array head and the first point fill offsets 42 to 84, so this record starts at 85.
             b.WithId(-5, -5).I16(2).End();
             return b;
         },
         "duplicate object id -5 at offset 85"},
        {"object id 0", [&] { auto b = rootWith([](StreamBuilder& s) { s.WithId(0, 1).Null(); }); b.End(); return b; },
         "invalid object id 0 at offset 42"},
        {"unknown metadata id", [&] { auto b = rootWith([](StreamBuilder& s) { s.WithId(3, 42).Null(); }); b.End(); return b; },
         "unknown metadata id 42 at offset 47"},
        {"unknown library id", [] { StreamBuilder b; b.Header(1).ClassHead(5, 1, "R", {}).I32(7).End(); return b; },
         "unknown library id 7 at offset 28"},
        {"negative array length",
         [&] { auto b = rootWith([](StreamBuilder& s) { s.SingleArray(3, -1).U8(2).End(); }); return b; },
         "negative array length at offset 52"},
        {"huge array behind a null run",
         [&] { auto b = rootWith([](StreamBuilder& s) { s.SingleArray(3, 0x7FFFFFFF).U8(2).Nulls(0x7FFFFFFF).End(); }); return b; },
         "array of 2147483647 slots exceeds the limit at offset 52"},
        {"rectangular product over 64 bits",
         [&] { auto b = rootWith([](StreamBuilder& s) { s.U8(7).I32(3).U8(2).I32(3).I32(0x10000).I32(0x10000).I32(0x10000).U8(2).End(); }); return b; },
         "array of more than 2^32 slots at offset 60"},
        {"primitive array longer than the bytes",
         [&] { auto b = rootWith([](StreamBuilder& s) { s.SingleArray(3, 1000).U8(0).U8(8).I32(1).End(); }); return b; },
         "array of 1000 slots exceeds the bytes left at offset 52"},
        {"null run past the array",
         [&] { auto b = rootWith([](StreamBuilder& s) { s.SingleArray(3, 2).U8(2).Nulls256(3).End(); }); return b; },
         "null run of 3 over 2 slots at offset 57"},
        {"null run in a member", [&] { auto b = rootWith([](StreamBuilder& s) { s.Nulls256(2); }); b.End(); return b; },
         "null run in a class member at offset 42"},
        {"member count over the bytes", [] { StreamBuilder b; b.Header(1).U8(5).I32(1).Lps("R").I32(1000).End(); return b; },
         "member count 1000 exceeds the bytes left at offset 24"},
        {"record 21", [&] { auto b = rootWith([](StreamBuilder& s) { s.Null(); }); b.U8(21).End(); return b; },
         "unsupported record 21 at offset 43"},
        {"record 21 as a value", [&] { auto b = rootWith([](StreamBuilder& s) { s.U8(21); }); b.End(); return b; },
         "unsupported record 21 at offset 42"},
        {"top-level reference", [&] { auto b = rootWith([](StreamBuilder& s) { s.Null(); }); b.Ref(1).End(); return b; },
         "unexpected record 9 at offset 43"},
        {"jagged array", [&] { auto b = rootWith([](StreamBuilder& s) { s.Null(); }); b.U8(7).I32(3).U8(1); return b; },
         "unsupported array type 1 at offset 48"},
        {"unsupported primitive", [] { StreamBuilder b; b.Header(1).Library(2, "L").ClassHead(5, 1, "R", {"m"}).U8(0).U8(6); return b; },
         "unsupported primitive type 6 at offset 38"},
        {"non-zero trailing byte", [] { auto b = Golden(); b.U8(0).U8(0).U8(1); return b; },
         "non-zero byte after the end of the message at offset 985"},
        {"missing root", [] { StreamBuilder b; b.Header(7).Library(2, "L").ClassHead(5, 1, "R", {}).I32(2).End(); return b; },
         "root object 7 missing at offset 1"},
        {"version 2.0", [] { StreamBuilder b; b.U8(0).I32(1).I32(-1).I32(2).I32(0).End(); return b; },
         "unsupported version 2.0 at offset 9"},
        {"no message end", [&] { return rootWith([](StreamBuilder& s) { s.Null(); }); },
         "stream ends inside a record at offset 43"},
        {"inline records nested too deeply",
         [] {
             StreamBuilder b;
             b.Header(1).Library(2, "L").ClassHead(5, 1, "R", {"m"}).U8(2).I32(2);
             // Each record is the member value of the one before. At 9 bytes apiece, 64 of them
             // reach from offset 42 to 42 + 64 * 9 = 618, where the reader refuses to go deeper,
             // long before the 98 written here.
             for (int i = 2; i < 100; ++i) b.WithId(i, 1);
             b.Null().End();
             return b;
         },
         "records nested too deeply at offset 618"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Reader::Read(c.build().bytes, error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
}

namespace {

// Supplies the classes of the golden stream and short builders for its nodes. Nodes of one class
// hold the same Shape object. The flag is true just for PointInfo, the class whose records lie
// inline in their array with negative ids.
struct GoldenShapes {
    std::shared_ptr<Shape> grid = std::make_shared<Shape>(Shape{"GridLines", kLib, false, {"lines"}, {WriteType::SystemClass(kLineList)}});
    std::shared_ptr<Shape> line = std::make_shared<Shape>(Shape{"LineInfo", kLib, false, {"line"}, {WriteType::SystemClass(kPointList)}});
    std::shared_ptr<Shape> point = std::make_shared<Shape>(Shape{"PointInfo", kLib, true, {"x", "y"},
        {WriteType::Primitive(PrimitiveType::Int16), WriteType::Primitive(PrimitiveType::Int16)}});
    // Both list classes have the same three members and differ in the class name and the type of
    // the array behind them.
    std::shared_ptr<Shape> List(const std::string& name, const std::string& items) const {
        return std::make_shared<Shape>(Shape{name, "", false, {"_items", "_size", "_version"},
            {WriteType::Class(items, kLib), WriteType::Primitive(PrimitiveType::Int32), WriteType::Primitive(PrimitiveType::Int32)}});
    }
    std::shared_ptr<Shape> lineList = List(kLineList, "LineInfo[]");
    std::shared_ptr<Shape> pointList = List(kPointList, "PointInfo[]");

    // The values must come in the order of the shape's members and match their number and types;
    // nothing is checked here.
    NodePtr Obj(std::shared_ptr<Shape> s, std::vector<Field> v) const {
        auto n = std::make_shared<Node>();
        n->shape = std::move(s);
        n->values = std::move(v);
        return n;
    }
    // Makes an array of one dimension whose length is the number of values, so spare slots have to
    // be passed as explicit nulls and an empty vector gives length 0.
    NodePtr Array(const std::string& element, std::vector<Field> v) const {
        auto n = std::make_shared<Node>();
        n->lengths = {static_cast<std::int32_t>(v.size())};
        n->element = WriteType::Class(element, kLib);
        n->values = std::move(v);
        return n;
    }
    // Makes a new node on each call, even for equal coordinates, as every point in the stream has
    // an id of its own. Int16 fields match the types declared in the point shape.
    NodePtr Point(int x, int y) const {
        return Obj(point, {Field::Int16(static_cast<std::int16_t>(x)), Field::Int16(static_cast<std::int16_t>(y))});
    }
};

}  // namespace

TEST(NrbfWriter, WritesTheGoldenBytes) {
    GoldenShapes s;
    // The tree is built from the innermost arrays outwards, since a node takes its children when
    // it is made. Ids don't appear here: the Writer hands them out.
    auto points = s.Array("PointInfo", {Field::Of(s.Point(-1, 317)), Field::Of(s.Point(2, 300)), Field::Of(s.Point(0, 0)),
                                        Field::Of(s.Point(0, 0))});
    auto line0 = s.Obj(s.line, {Field::Of(s.Obj(s.pointList, {Field::Of(points), Field::Int32(2), Field::Int32(2)}))});
    auto line1 = s.Obj(s.line, {Field::Of(s.Obj(s.pointList, {Field::Of(s.Array("PointInfo", {})), Field::Int32(0), Field::Int32(0)}))});
    auto items = s.Array("LineInfo", {Field::Of(line0), Field::Of(line1), Field::Null(), Field::Null()});
    auto root = s.Obj(s.grid, {Field::Of(s.Obj(s.lineList, {Field::Of(items), Field::Int32(2), Field::Int32(2)}))});
    const auto written = Writer::Write(root);
    const auto golden = Golden().bytes;
    EXPECT_EQ(written.size(), golden.size());
    // The comparison stops at the end of the shorter range, so output that is merely cut short
    // would pass it; the size check above catches that. The message gives the first differing
    // byte, which is easier to trace than two dumps.
    const auto diff = std::mismatch(written.begin(), written.end(), golden.begin(), golden.end());
    EXPECT_EQ(diff.first, written.end()) << "first difference at " << (diff.first - written.begin());
}

TEST(NrbfWriter, CodesNullRunsAndSharedObjects) {
    GoldenShapes s;
    auto shared = s.Array("PointInfo", {});
    // Slots left untouched count as nulls. Between the references lie slot 1 alone, slots 3 to
    // 258, which are 256 nulls, and slots 260 to 298, which are 39, so each way of writing nulls
    // occurs once.
    std::vector<Field> slots(300);
    slots[0] = Field::Of(shared);
    slots[2] = Field::Of(shared);  // one null, then 2..255 as a short run, 256 and more as a long one
    slots[259] = Field::Of(shared);
    // The grid is 1, the library 2, the root array 3 and the shared array 4. Its two repeats use
    // up 5 and 6 although they are written as references to 4, so this array becomes 7.
    slots[299] = Field::Of(s.Array("Y", {}));  // the counter advanced on each repeated reference
    auto root = s.Array("X", std::move(slots));
    // Built by hand because the Array helper makes single-dimension nodes. It is the root of the
    // stream and takes a flat list of 2 * 2 = 4 values.
    auto grid = std::make_shared<Node>();
    grid->arrayType = ArrayType::Rectangular;
    grid->lengths = {2, 2};
    grid->element = WriteType::Class("X", kLib);
    grid->values = {Field::Null(), Field::Null(), Field::Of(root), Field::Null()};

    StreamBuilder b;
    b.Header(1).Library(2, kLib);
    // The two neighbouring nulls stay separate records here; runs are used in the single-dimension
    // array below but not in a rectangular one.
    b.U8(7).I32(1).U8(2).I32(2).I32(2).I32(2).U8(4).Lps("X").I32(2).Null().Null().Ref(3).Null();
    b.SingleArray(3, 300).U8(4).Lps("X").I32(2).Ref(4).Null().Ref(4).Nulls(256).Ref(4).Nulls256(39).Ref(7);
    // Arrays are written as references in their slots and follow as records of their own, in the
    // order in which they were first met. The shared one appears once.
    b.SingleArray(4, 0).U8(4).Lps("PointInfo").I32(2);
    b.SingleArray(7, 0).U8(4).Lps("Y").I32(2);
    b.End();
    EXPECT_EQ(Writer::Write(grid), b.bytes);
    // Reads the expected bytes back to show that they are a valid stream too. Slot 258 is the last
    // of the long run and slot 259 the reference after it, so a run counted one off would show
    // here.
    const Graph g = MustRead(b.bytes);
    EXPECT_EQ(g.Find(3)->values[259].number, 4);
    EXPECT_TRUE(g.Find(3)->values[258].IsNull());
}
