/*
 * Parses a binary-serialized stream in one forward pass into a Graph, or stops at the first fault
 * with a message and byte offset. Run reads the header and the top-level records; ObjectRecord
 * reads a class or array, whose members and slots come through ValueRecord, which calls
 * ObjectRecord again for nested records. InlineRun is a shortcut for long arrays of small value
 * records. References, inline ids and the root are checked once the end is reached, and the
 * objects' value spans are set once the slots have stopped growing, so Run does both last.
 */
#include "platform/nrbf/Reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <unordered_set>

#include "platform/nrbf/Records.h"

namespace Engine::Nrbf {
namespace {

// Thrown by Fail from any depth of the recursion and caught in Reader::Read, so the parsing
// methods need no error returns.
struct ReadError {
    std::string message;
    std::size_t offset;
};

// Good for one Run, which moves the graph out. Objects, slots and classes are growing vectors, so
// no reference or pointer into them may be kept across a nested read; the methods go back through
// indexes instead.
class StreamReader {
public:
    explicit StreamReader(std::span<const std::uint8_t> bytes) : bytes_(bytes), slotsLeft_(Reader::SlotBudget(bytes.size())) {}

    Graph Run() {
        // Inline value records (13 bytes for a pair of Int16) are most of a path file; objects are fewer.
        graph_.objects.reserve(bytes_.size() / 64 + 1);
        graph_.index.reserve(bytes_.size() / 64 + 1);
        // A pair record takes 13 bytes (type byte, two 4-byte ids, two Int16) and 5 entries (id,
        // class index, offset, two members), hence the 5/13. A wrong estimate costs only a
        // reallocation or spare room.
        graph_.inlines.reserve(bytes_.size() * 5 / 13 + 1);
        graph_.slots.reserve(bytes_.size() / 12 + 64);
        // Inline records store their offset in 32 bits, so a larger stream can't be described. The
        // limit also keeps inline positions inside an int32: a record of n members takes at least
        // 9 + 2n bytes for 3 + n entries, less than half, so positions stay below 2^31.
        if (bytes_.size() > std::numeric_limits<std::uint32_t>::max()) Fail("stream larger than 4 GiB", 0);
        if (bytes_.empty() || bytes_[0] != static_cast<std::uint8_t>(RecordType::SerializedStreamHeader))
            Fail("stream does not start with a header", 0);
        pos_ = 1;
        graph_.rootId = I32();
        I32();  // header id
        const std::size_t versionAt = pos_;
        const std::int32_t major = I32(), minor = I32();
        if (major != 1 || minor != 0)
            Fail("unsupported version " + std::to_string(major) + "." + std::to_string(minor), versionAt);
        // MessageEnd is the only way out without an error; a stream that stops earlier fails in
        // U8. A null or a reference is refused at the top level, where only libraries and objects
        // may stand.
        for (;;) {
            const std::size_t at = pos_;
            const auto record = U8();
            if (record == static_cast<std::uint8_t>(RecordType::MessageEnd)) break;
            if (record == static_cast<std::uint8_t>(RecordType::BinaryLibrary)) {
                Library(at);
                continue;
            }
            if (!IsObjectRecord(record)) Fail(UnexpectedRecord(record), at);
            ObjectRecord(record, at, 0, false);
        }
        for (std::size_t i = pos_; i < bytes_.size(); ++i)
            if (bytes_[i] != 0) Fail("non-zero byte after the end of the message", i);
        CheckInlineIds();
        // A reference may precede its target, so ids are looked up only now. Inline records aren't
        // in the index and can't be referred to; the walk over them happens only on failure, to
        // choose the message.
        for (const auto& ref : refs_) {
            const std::int32_t id = ref.first;
            const std::size_t at = ref.second;
            if (graph_.index.count(id)) continue;
            bool inlined = false;
            ForEachInline([&](std::int32_t inlineId, std::size_t) { inlined = inlined || inlineId == id; });
            Fail((inlined ? "reference to value-type record " : "reference to missing object ") + std::to_string(id), at);
        }
        // Offset 1 is where the root id sits, right after the header's type byte. An inline record
        // can't be the root, since only registered objects are in the index.
        if (!graph_.index.count(graph_.rootId)) Fail("root object " + std::to_string(graph_.rootId) + " missing", 1);
        // No slot is added from here on, so the spans stay valid; moving the graph hands over the
        // slots' buffer without relocating it.
        for (std::size_t i = 0; i < graph_.objects.size(); ++i) {
            Object& o = graph_.objects[i];
            o.values = {graph_.slots.data() + o.firstSlot, slotCounts_[i]};
        }
        return std::move(graph_);
    }

    [[noreturn]] static void Fail(std::string message, std::size_t offset) { throw ReadError{std::move(message), offset}; }

private:
    // Lists the records ObjectRecord has a case for. Run and ValueRecord ask here first, so a new
    // kind must be added in both places.
    static bool IsObjectRecord(std::uint8_t r) {
        switch (static_cast<RecordType>(r)) {
            case RecordType::ClassWithId:
            case RecordType::SystemClassWithMembersAndTypes:
            case RecordType::ClassWithMembersAndTypes:
            case RecordType::BinaryArray:
            case RecordType::ArraySingleObject: return true;
            default: return false;
        }
    }

    static std::string UnexpectedRecord(std::uint8_t r) {
        switch (static_cast<RecordType>(r)) {
            case RecordType::SerializedStreamHeader:
            case RecordType::MemberReference:
            case RecordType::ObjectNull:
            case RecordType::ObjectNullMultiple256:
            case RecordType::ObjectNullMultiple: return "unexpected record " + std::to_string(r);
            default: return "unsupported record " + std::to_string(r);
        }
    }

    // pos_ never passes the end, so the subtraction can't wrap. The error points to the end of the
    // stream, not to the field that was cut off.
    void Need(std::size_t n) {
        if (bytes_.size() - pos_ < n) Fail("stream ends inside a record", bytes_.size());
    }
    std::size_t Left() const { return bytes_.size() - pos_; }
    std::uint8_t U8() {
        Need(1);
        return bytes_[pos_++];
    }
    std::int16_t I16() {
        Need(2);
        const auto v = static_cast<std::uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
        pos_ += 2;
        return static_cast<std::int16_t>(v);
    }
    std::int32_t I32() {
        Need(4);
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | bytes_[pos_ + i];
        pos_ += 4;
        return static_cast<std::int32_t>(v);
    }
    // The length comes first, 7 bits a byte with the low group first and the top bit set while
    // more follow: 0x80 0x01 is 128.
    std::string String() {
        const std::size_t at = pos_;
        std::uint32_t length = 0;
        for (int i = 0;; ++i) {
            const auto b = U8();
            length |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
            if (i == 4 && (b & 0x80)) Fail("string length longer than 5 bytes", at);
            // Four bytes give 28 bits, so the fifth may add only 3 more; the length then stays
            // within 2^31 - 1.
            if (i == 4 && (b & 0x78)) Fail("string length out of range", at);
            if (!(b & 0x80)) break;
        }
        if (length > Left()) Fail("string of " + std::to_string(length) + " bytes past the end", at);
        std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
        pos_ += length;
        return s;
    }
    // Checks a count before memory is reserved for it. Dividing the bytes left avoids an
    // overflowing product: with 11 bytes left and 2 bytes each, at most 5 pass. A minimum of 0
    // skips the check against the bytes.
    std::int32_t Count(std::size_t minBytesEach, const char* what) {
        const std::size_t at = pos_;
        const std::int32_t n = I32();
        if (n < 0) Fail(std::string("negative ") + what, at);
        if (minBytesEach && static_cast<std::size_t>(n) > Left() / minBytesEach)
            Fail(std::string(what) + " " + std::to_string(n) + " exceeds the bytes left", at);
        return n;
    }

    void Library(std::size_t at) {
        const std::int32_t id = I32();
        std::string name = String();
        if (!graph_.libraries.emplace(id, std::move(name)).second)
            Fail("duplicate library id " + std::to_string(id), at);
    }

    void KnownLibrary(std::int32_t id, std::size_t at) {
        if (!graph_.libraries.count(id)) Fail("unknown library id " + std::to_string(id), at);
    }

    PrimitiveType Primitive() {
        const std::size_t at = pos_;
        const auto p = U8();
        if (p != static_cast<std::uint8_t>(PrimitiveType::Int16) && p != static_cast<std::uint8_t>(PrimitiveType::Int32))
            Fail("unsupported primitive type " + std::to_string(p), at);
        return static_cast<PrimitiveType>(p);
    }

    BinaryType TypeByte() {
        const std::size_t at = pos_;
        const auto t = U8();
        if (t > static_cast<std::uint8_t>(BinaryType::PrimitiveArray)) Fail("unknown binary type " + std::to_string(t), at);
        return static_cast<BinaryType>(t);
    }

    void ExtraInfo(MemberType& type) {
        switch (type.type) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray: type.primitive = Primitive(); break;
            case BinaryType::SystemClass: type.className = String(); break;
            case BinaryType::Class: {
                type.className = String();
                const std::size_t at = pos_;
                type.libraryId = I32();
                KnownLibrary(type.libraryId, at);
                break;
            }
            default: break;
        }
    }

    // One budget is shared by all arrays of the stream. The bytes left don't bound an object
    // array, since a 5-byte null run can cover up to 2^31 - 1 slots.
    void ClaimSlots(std::uint64_t n, std::size_t at) {
        if (n > slotsLeft_) Fail("array of " + std::to_string(n) + " slots exceeds the limit", at);
        slotsLeft_ -= n;
    }

    // Index and objects must grow together: the id maps to the position the new object is about to
    // take. The returned reference lasts only until the next object is added.
    Object& Register(std::int32_t id, std::size_t at) {
        if (id == 0) Fail("invalid object id 0", at);
        if (!graph_.index.emplace(id, graph_.objects.size()).second) Fail("duplicate object id " + std::to_string(id), at);
        minObjectId_ = std::min(minObjectId_, id);
        auto& o = graph_.objects.emplace_back();
        o.id = id;
        o.offset = at;
        return o;
    }

    // Reads the object record whose type byte (at `at`) has been read. In an array slot, a value-type record
    // (negative id, primitive members only) is kept inline.
    Value ObjectRecord(std::uint8_t record, std::size_t at, int depth, bool arraySlot) {
        if (depth > Reader::kMaxDepth) Fail("records nested too deeply", at);
        switch (static_cast<RecordType>(record)) {
            case RecordType::ClassWithMembersAndTypes:
            case RecordType::SystemClassWithMembersAndTypes: {
                const bool system = record == static_cast<std::uint8_t>(RecordType::SystemClassWithMembersAndTypes);
                const std::size_t idAt = pos_;
                const std::int32_t id = I32();
                ClassInfo info;
                info.name = String();
                // Each member needs at least 2 bytes, an empty name's length byte and a type byte.
                const std::int32_t count = Count(2, "member count");
                info.memberNames.reserve(count);
                for (std::int32_t i = 0; i < count; ++i) info.memberNames.push_back(String());
                info.memberTypes.resize(count);
                for (auto& t : info.memberTypes) t.type = TypeByte();
                for (auto& t : info.memberTypes) ExtraInfo(t);
                if (!system) {
                    const std::size_t libAt = pos_;
                    info.libraryId = I32();
                    KnownLibrary(info.libraryId, libAt);
                }
                const auto classIndex = static_cast<std::int32_t>(graph_.classes.size());
                graph_.classes.push_back(std::move(info));
                // Entered before the values are read, so that records nested in them can already
                // name this class. Inline records are entered too, as the first element of an
                // array can define the class its later ones use.
                if (!metadata_.emplace(id, classIndex).second) Fail("duplicate object id " + std::to_string(id), idAt);
                // Value types in class members stay Objects even with a negative id; only array
                // slots hold inline records.
                if (arraySlot && id < 0 && AllPrimitive(classIndex)) return InlineValues(id, classIndex, at);
                return Ref(ClassValues(id, classIndex, at, depth));
            }
            case RecordType::ClassWithId: {
                const std::int32_t id = I32();
                const std::size_t metaAt = pos_;
                const std::int32_t meta = I32();
                // Runs of records share one metadata id, so the last lookup is kept. The class
                // test matters at the start: the initial pair {0, -1} would otherwise match a
                // metadata id of 0.
                if (meta != lastMeta_.first || lastMeta_.second < 0) {
                    auto it = metadata_.find(meta);
                    if (it == metadata_.end()) Fail("unknown metadata id " + std::to_string(meta), metaAt);
                    lastMeta_ = {meta, it->second};
                    lastMetaInline_ = AllPrimitive(it->second);
                }
                const std::int32_t classIndex = lastMeta_.second;
                if (arraySlot && id < 0 && AllPrimitive(classIndex)) return InlineValues(id, classIndex, at);
                return Ref(ClassValues(id, classIndex, at, depth));
            }
            case RecordType::BinaryArray: {
                const std::int32_t id = I32();
                const std::size_t typeAt = pos_;
                const auto arrayType = U8();
                if (arrayType != static_cast<std::uint8_t>(ArrayType::Single) &&
                    arrayType != static_cast<std::uint8_t>(ArrayType::Rectangular))
                    Fail("unsupported array type " + std::to_string(arrayType), typeAt);
                const std::size_t rankAt = pos_;
                const std::int32_t rank = I32();
                if (rank < 1 || rank > 32 || (arrayType == static_cast<std::uint8_t>(ArrayType::Single) && rank != 1))
                    Fail("invalid array rank " + std::to_string(rank), rankAt);
                const std::size_t lengthsAt = pos_;
                std::vector<std::int32_t> lengths(rank);
                std::uint64_t slots = 1;
                for (auto& l : lengths) {
                    const std::size_t lengthAt = pos_;
                    l = I32();
                    if (l < 0) Fail("negative array length", lengthAt);
                    // Can't overflow: the product so far is at most 2^32 and a length is below
                    // 2^31, so the result is below 2^63. For 70000 x 70000 it is 4,900,000,000,
                    // and the second length is reported.
                    slots *= static_cast<std::uint64_t>(l);
                    if (slots > (std::uint64_t{1} << 32)) Fail("array of more than 2^32 slots", lengthAt);
                }
                MemberType element;
                element.type = TypeByte();
                ExtraInfo(element);
                return Ref(ArrayValues(id, static_cast<ArrayType>(arrayType), std::move(lengths), std::move(element), slots,
                                       at, lengthsAt, depth));
            }
            case RecordType::ArraySingleObject: {
                const std::int32_t id = I32();
                const std::size_t lengthAt = pos_;
                const std::int32_t length = I32();
                if (length < 0) Fail("negative array length", lengthAt);
                return Ref(ArrayValues(id, ArrayType::Single, {length}, MemberType{}, static_cast<std::uint64_t>(length),
                                       at, lengthAt, depth));
            }
            default: Fail(UnexpectedRecord(record), at);
        }
    }

    // Registers the object before its members, so an outer object precedes its nested ones in
    // Graph::objects, and reads the members in class order. Primitive members are bare bytes; the
    // others are records of their own.
    std::int32_t ClassValues(std::int32_t id, std::int32_t classIndex, std::size_t at, int depth) {
        const auto objectIndex = graph_.objects.size();
        Register(id, at).classIndex = classIndex;
        const auto count = graph_.classes[classIndex].memberTypes.size();
        const std::size_t first = Slots(objectIndex, count);
        for (std::size_t i = 0; i < count; ++i) {
            const MemberType& t = graph_.classes[classIndex].memberTypes[i];
            if (t.type == BinaryType::Primitive) {
                graph_.slots[first + i] = RawPrimitive(t.primitive);
                continue;
            }
            const std::size_t valueAt = pos_;
            std::uint32_t run = 0;
            const Value v = ValueRecord(depth, run, false);
            // A one-slot run is as good as a plain null here; a longer one would spill over into
            // the next members.
            if (run > 1) Fail("null run in a class member", valueAt);
            graph_.slots[first + i] = v;
        }
        return id;
    }

    std::int32_t ArrayValues(std::int32_t id, ArrayType arrayType, std::vector<std::int32_t> lengths, MemberType element,
                             std::uint64_t slots, std::size_t at, std::size_t lengthAt, int depth) {
        const bool primitive = element.type == BinaryType::Primitive;
        // Primitive elements take a fixed size in the stream, so an impossible length is refused
        // before its slots are allocated: 100 Int32 need 400 bytes.
        if (primitive) {
            const std::size_t size = element.primitive == PrimitiveType::Int16 ? 2 : 4;
            if (slots > Left() / size) Fail("array of " + std::to_string(slots) + " slots exceeds the bytes left", lengthAt);
        }
        ClaimSlots(slots, lengthAt);
        const auto objectIndex = graph_.objects.size();
        {
            Object& o = Register(id, at);
            o.kind = Object::Kind::Array;
            o.arrayType = arrayType;
            o.lengths = std::move(lengths);
            o.element = std::move(element);
        }
        const PrimitiveType primitiveType = graph_.objects[objectIndex].element.primitive;
        const auto count = static_cast<std::size_t>(slots);
        const std::size_t first = Slots(objectIndex, count);
        for (std::size_t i = 0; i < count;) {
            if (primitive) {
                graph_.slots[first + i++] = RawPrimitive(primitiveType);
                continue;
            }
            // Tries the fast path first; on 0 the record at pos_ hasn't been consumed and goes
            // through ValueRecord. The slot pointer stays good because InlineRun adds no slots.
            if (const std::size_t run = InlineRun(graph_.slots.data() + first + i, count - i)) {
                i += run;
                continue;
            }
            const std::size_t valueAt = pos_;
            std::uint32_t run = 0;
            Value v = ValueRecord(depth, run, true);  // may add slots
            if (run > count - i)
                Fail("null run of " + std::to_string(run) + " over " + std::to_string(count - i) + " slots", valueAt);
            // Slots start out null, so a null run only has to be skipped.
            if (run == 0) graph_.slots[first + i++] = v;
            else i += run;
        }
        return id;
    }

    // Room for an object's `count` values in the graph's slots (null until read); its first slot. Its `values` are
    // set when the slots stop moving.
    std::size_t Slots(std::size_t objectIndex, std::size_t count) {
        // Taking the whole block before any nested read keeps an object's values contiguous; the
        // blocks of nested objects come after it. The count is kept aside because the span can't
        // be made yet.
        const std::size_t first = graph_.slots.size();
        graph_.slots.resize(first + count);
        graph_.objects[objectIndex].firstSlot = first;
        if (slotCounts_.size() <= objectIndex) slotCounts_.resize(objectIndex + 1);
        slotCounts_[objectIndex] = count;
        return first;
    }

    static Value Ref(std::int32_t id) { return {Value::Kind::Ref, id}; }

    // fn(id, offset) for every inline record, in stream order.
    template <class Fn> void ForEachInline(Fn&& fn) const {
        // Records differ in width, so the class index of each gives the step to the next: 3 + 2
        // entries for a pair.
        for (std::size_t i = 0; i < graph_.inlines.size();) {
            const std::int32_t classIndex = graph_.inlines[i + 1];
            fn(graph_.inlines[i], static_cast<std::size_t>(static_cast<std::uint32_t>(graph_.inlines[i + 2])));
            i += 3 + graph_.classes[classIndex].memberTypes.size();
        }
    }

    // Inline ids are unique and clear of the objects' ids. Writers number them downwards: then no sort is needed,
    // nor any lookup when every object id lies above them.
    void CheckInlineIds() {
        if (graph_.inlines.empty()) return;
        // Sorting puts equal ids side by side, lower offset first, so the error names the second
        // record: id -5 at offsets 100 and 300 fails at 300.
        if (!inlineDescending_) {
            std::vector<std::pair<std::int32_t, std::size_t>> ids;
            ForEachInline([&](std::int32_t id, std::size_t at) { ids.emplace_back(id, at); });
            std::sort(ids.begin(), ids.end());
            for (std::size_t i = 1; i < ids.size(); ++i)
                if (ids[i - 1].first == ids[i].first) Fail("duplicate object id " + std::to_string(ids[i].first), ids[i].second);
        }
        // With objects at 1 and up and inline ids at -1 and down, the ranges can't meet and
        // nothing is looked up. Negative object ids, from value types in class members, can make
        // the lookup necessary.
        if (minObjectId_ > maxInlineId_) return;
        ForEachInline([&](std::int32_t id, std::size_t at) {
            if (graph_.index.count(id)) Fail("duplicate object id " + std::to_string(id), at);
        });
    }

    // Starts an inline record: id, class index, offset; its members follow.
    void NoteInline(std::int32_t id, std::int32_t classIndex, std::size_t at) {
        // The first record has no predecessor to compare with. An equal id also clears the flag,
        // so a flag still set means the ids are unique.
        if (!graph_.inlines.empty() && id >= lastInlineId_) inlineDescending_ = false;
        lastInlineId_ = id;
        maxInlineId_ = std::max(maxInlineId_, id);
        graph_.inlines.push_back(id);
        graph_.inlines.push_back(classIndex);
        graph_.inlines.push_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(at)));
    }

    // The common slots of a value-type array: ClassWithId records of the class last looked up, each whole in the bytes
    // left, read in one go into `out` (at most `max`). Returns how many; anything else takes the general path.
    std::size_t InlineRun(Value* out, std::size_t max) {
        const std::int32_t meta = lastMeta_.first, classIndex = lastMeta_.second;
        // The class must have been looked up by a ClassWithId before. In an array of pairs whose
        // first slot defines the class, that slot and the second take the general path, and the
        // third is the first one read here.
        if (classIndex < 0 || !lastMetaInline_) return 0;
        // The 9 bytes are the type byte, the id and the metadata id. For a pair of Int16 the
        // stride is 13 bytes in the stream and the width 5 entries in the graph.
        const std::size_t stride = 9 + inlineBytes_[classIndex];
        const std::size_t members = graph_.classes[classIndex].memberTypes.size();
        const std::size_t width = 3 + members;
        const bool allInt16 = inlineBytes_[classIndex] == 2 * members;
        const std::uint8_t* types = memberPrimitives_.data() + memberPrimitiveAt_[classIndex];
        auto& inlines = graph_.inlines;
        std::size_t done = 0;
        // In chunks: the record storage is sized ahead and trimmed to what was read.
        while (done < max) {
            // Limited to whole records in the bytes left, so the loop below needs no bounds
            // checks. A record cut off by the end is left to the general path, which reports it.
            const std::size_t chunk = std::min({max - done, Left() / stride, std::size_t{256}});
            if (chunk == 0) break;
            const std::size_t base = inlines.size();
            inlines.resize(base + chunk * width);
            std::int32_t* w = inlines.data() + base;
            const std::uint8_t* const start = bytes_.data();
            const std::uint8_t* p = start + pos_;
            std::int32_t lastId = base > 0 ? lastInlineId_ : std::numeric_limits<std::int32_t>::max();
            std::int32_t maxId = maxInlineId_;
            bool descending = true;
            std::size_t k = 0;
            for (; k < chunk; ++k, p += stride, w += width) {
                // A null, a reference or a record of another class ends the run unconsumed, so the
                // general path sees it from its type byte.
                if (p[0] != static_cast<std::uint8_t>(RecordType::ClassWithId)) break;
                const std::int32_t id = Load32(p + 1);
                if (id >= 0 || Load32(p + 5) != meta) break;
                descending &= id < lastId;
                lastId = id;
                maxId = std::max(maxId, id);
                w[0] = id;
                w[1] = classIndex;
                w[2] = static_cast<std::int32_t>(static_cast<std::uint32_t>(p - start));
                if (allInt16) {
                    for (std::size_t m = 0; m < members; ++m) w[3 + m] = Load16(p + 9 + 2 * m);
                } else {
                    const std::uint8_t* q = p + 9;
                    for (std::size_t m = 0; m < members; ++m) {
                        if (types[m] == 2) {
                            w[3 + m] = Load16(q);
                            q += 2;
                        } else {
                            w[3 + m] = Load32(q);
                            q += 4;
                        }
                    }
                }
                out[done + k] = {Value::Kind::Inline, static_cast<std::int32_t>(base + k * width)};
            }
            // Gives back the entries of records not read. The new pos_ is the start of the first
            // record left over.
            inlines.resize(base + k * width);
            pos_ = static_cast<std::size_t>(p - start);
            if (k > 0) {
                lastInlineId_ = lastId;
                maxInlineId_ = maxId;
                inlineDescending_ = inlineDescending_ && descending;
            }
            done += k;
            if (k < chunk) break;
        }
        return done;
    }

    static std::int32_t Load32(const std::uint8_t* p) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
        return static_cast<std::int32_t>(v);
    }
    static std::int32_t Load16(const std::uint8_t* p) {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
    }

    // Works out a class once and keeps the answer, together with the member sizes InlineRun reads
    // by. The tables grow to the class count when a newer class is asked for.
    bool AllPrimitive(std::int32_t classIndex) {
        if (allPrimitive_.size() <= static_cast<std::size_t>(classIndex)) {
            allPrimitive_.resize(graph_.classes.size(), -1);
            inlineBytes_.resize(graph_.classes.size(), 0);
            memberPrimitiveAt_.resize(graph_.classes.size(), 0);
        }
        auto& known = allPrimitive_[classIndex];
        if (known < 0) {
            known = 1;
            memberPrimitiveAt_[classIndex] = memberPrimitives_.size();
            for (const auto& t : graph_.classes[classIndex].memberTypes) {
                known &= t.type == BinaryType::Primitive;
                // A non-primitive member is entered as 4 too, but its size goes unused: such a
                // class never becomes inline.
                const std::uint8_t size = t.primitive == PrimitiveType::Int16 ? 2 : 4;
                inlineBytes_[classIndex] += size;
                memberPrimitives_.push_back(size);
            }
        }
        return known == 1;
    }

    Value InlineValues(std::int32_t id, std::int32_t classIndex, std::size_t at) {
        const auto position = static_cast<std::int32_t>(graph_.inlines.size());
        NoteInline(id, classIndex, at);
        for (const auto& t : graph_.classes[classIndex].memberTypes) graph_.inlines.push_back(RawPrimitive(t.primitive).number);
        return {Value::Kind::Inline, position};
    }

    Value RawPrimitive(PrimitiveType p) {
        Value v;
        if (p == PrimitiveType::Int16) {
            v.kind = Value::Kind::Int16;
            v.number = I16();
        } else {
            v.kind = Value::Kind::Int32;
            v.number = I32();
        }
        return v;
    }

    // A member value or array slot record. `run` is the number of null slots it covers (0 for a non-null value).
    Value ValueRecord(int depth, std::uint32_t& run, bool arraySlot) {
        // Library records may stand before a value and fill no slot, so they are taken in and the
        // loop goes on. For a non-null value `run` isn't written, so the caller must pass it in as
        // 0.
        for (;;) {
            const std::size_t at = pos_;
            const auto record = U8();
            switch (static_cast<RecordType>(record)) {
                case RecordType::BinaryLibrary: Library(at); continue;
                case RecordType::MemberReference: {
                    Value v;
                    v.kind = Value::Kind::Ref;
                    v.number = I32();
                    refs_.emplace_back(v.number, at);
                    return v;
                }
                case RecordType::ObjectNull: run = 1; return {};
                case RecordType::ObjectNullMultiple256:
                    run = U8();
                    // An empty run would leave the caller's `run` at 0, the mark of a non-null
                    // value.
                    if (run == 0) Fail("empty null run", at);
                    return {};
                case RecordType::ObjectNullMultiple: {
                    const std::int32_t n = I32();
                    if (n <= 0) Fail("invalid null run " + std::to_string(n), at);
                    run = static_cast<std::uint32_t>(n);
                    return {};
                }
                default: {
                    if (!IsObjectRecord(record)) Fail(UnexpectedRecord(record), at);
                    return ObjectRecord(record, at, depth + 1, arraySlot);
                }
            }
        }
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    std::uint64_t slotsLeft_;
    Graph graph_;
    std::unordered_map<std::int32_t, std::int32_t> metadata_;  // class record id -> class index
    std::vector<std::pair<std::int32_t, std::size_t>> refs_;     // referenced id, offset of the reference
    std::vector<std::size_t> slotCounts_;                          // per object: its number of values
    std::int32_t lastInlineId_ = 0, maxInlineId_ = std::numeric_limits<std::int32_t>::min();
    std::vector<std::int8_t> allPrimitive_;                        // per class: -1 unknown, 0, 1
    std::vector<std::size_t> inlineBytes_;                         // per class: its members' bytes
    std::vector<std::size_t> memberPrimitiveAt_;                   // per class: its first entry in memberPrimitives_
    std::vector<std::uint8_t> memberPrimitives_;                   // member sizes (2 or 4) of the classes checked
    // True while each inline id was below the one before it.
    bool inlineDescending_ = true;
    std::int32_t minObjectId_ = std::numeric_limits<std::int32_t>::max();
    std::pair<std::int32_t, std::int32_t> lastMeta_{0, -1};        // the last metadata id looked up, its class
    bool lastMetaInline_ = false;                                  // that class has primitive members only
};

}  // namespace

// On failure the partly built graph is dropped with the reader and `error` becomes, for example,
// "duplicate object id 5 at offset 120". On success `error` is left as it was. Exceptions other
// than ReadError, such as std::bad_alloc, pass through to the caller.
std::optional<Graph> Reader::Read(std::span<const std::uint8_t> bytes, std::string& error) {
    try {
        return StreamReader(bytes).Run();
    } catch (const ReadError& e) {
        error = e.message + " at offset " + std::to_string(e.offset);
        return std::nullopt;
    }
}

}  // namespace Engine::Nrbf
