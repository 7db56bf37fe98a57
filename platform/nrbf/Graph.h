#pragma once
// The object graph of a binary-serialized (.NET NRBF) stream, as the reader gives it.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace Engine::Nrbf {

enum class BinaryType : std::uint8_t {
    Primitive = 0, String = 1, Object = 2, SystemClass = 3, Class = 4, ObjectArray = 5, StringArray = 6,
    PrimitiveArray = 7,
};

enum class PrimitiveType : std::uint8_t { None = 0, Int16 = 7, Int32 = 8 };

// A member's or an array element's type: kind, primitive type (Primitive, PrimitiveArray) or class name
// (SystemClass, Class) and, for Class, the library's id in the stream.
struct MemberType {
    BinaryType type = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::None;
    std::string className;
    std::int32_t libraryId = 0;

    bool operator==(const MemberType&) const = default;
};

struct ClassInfo {
    std::string name;
    std::int32_t libraryId = 0;  // 0 for a system class
    std::vector<std::string> memberNames;
    std::vector<MemberType> memberTypes;

    // Index of the member named `member`, or -1.
    int MemberIndex(std::string_view member) const;
};

// A member value or an array slot: a null, a primitive, the id of an object record, or an inline value record.
struct Value {
    enum class Kind : std::uint8_t { Null, Int16, Int32, Ref, Inline };
    Kind kind = Kind::Null;
    std::int32_t number = 0;  // the primitive, the referenced id, or the inline record's position in Graph::inlines

    bool IsNull() const { return kind == Kind::Null; }
};

enum class ArrayType : std::uint8_t { Single = 0, Rectangular = 2 };

struct Object {
    enum class Kind : std::uint8_t { Class, Array };
    Kind kind = Kind::Class;
    std::int32_t id = 0;
    std::size_t offset = 0;      // where its record starts in the stream
    std::int32_t classIndex = -1;  // Class: index into Graph::classes
    ArrayType arrayType = ArrayType::Single;
    std::vector<std::int32_t> lengths;  // Array: one per rank
    MemberType element;                 // Array: element type
    std::span<const Value> values;      // members in class order, or slots row-major (in Graph::slots)
    std::size_t firstSlot = 0;          // where `values` starts in Graph::slots
};

// Leaves elements default-initialised on resize (storage written right after).
template <class T> struct UninitAllocator : std::allocator<T> {
    template <class U> struct rebind { using other = UninitAllocator<U>; };
    UninitAllocator() = default;
    template <class U> UninitAllocator(const UninitAllocator<U>&) {}
    template <class U> void construct(U* p) { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// An array slot's value-type record (negative id, primitive members only), kept flat rather than as an Object.
struct InlineRecord {
    std::int32_t id = 0;
    std::int32_t classIndex = -1;
    std::size_t offset = 0;                // where its record starts in the stream
    const std::int32_t* values = nullptr;  // the members in class order
};

// Move-only: objects' values point into its slots.
struct Graph {
    Graph() = default;
    Graph(Graph&&) = default;
    Graph& operator=(Graph&&) = default;
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

    std::int32_t rootId = 0;
    std::unordered_map<std::int32_t, std::string> libraries;
    std::vector<ClassInfo> classes;
    std::vector<Object> objects;
    std::unordered_map<std::int32_t, std::size_t> index;  // object id -> position in objects
    std::vector<Value> slots;           // every object's values, each object's together
    std::vector<std::int32_t, UninitAllocator<std::int32_t>> inlines;  // per inline record: id, class index, offset, members

    const Object* Find(std::int32_t id) const;
    const Object* Root() const { return Find(rootId); }
    const ClassInfo* ClassOf(const Object& object) const;
    // The inline record of a Value of kind Inline.
    InlineRecord Inline(const Value& v) const {
        const std::int32_t* at = inlines.data() + v.number;
        return {at[0], at[1], static_cast<std::uint32_t>(at[2]), at + 3};
    }
};

}  // namespace Engine::Nrbf
