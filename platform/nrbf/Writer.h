#pragma once
// Writes an object graph as binary-serialized (.NET NRBF) bytes in the layout the .NET formatter uses: header
// (root 1), each library before its first use, a full class record the first time a class appears and a
// ClassWithId after, value-type elements inline with negative ids, referenced objects after their referrer in
// first-reference order, null runs in one-dimension arrays and single nulls in rectangular ones.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/nrbf/Graph.h"

namespace Engine::Nrbf {

// A member's or element's type for writing: the library is named, not numbered.
struct WriteType {
    BinaryType type = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::None;
    std::string className;
    std::string library;  // Class only

    static WriteType Primitive(PrimitiveType p) { return {BinaryType::Primitive, p, {}, {}}; }
    static WriteType SystemClass(std::string name) { return {BinaryType::SystemClass, PrimitiveType::None, std::move(name), {}}; }
    static WriteType Class(std::string name, std::string library) {
        return {BinaryType::Class, PrimitiveType::None, std::move(name), std::move(library)};
    }
};

struct Shape {
    std::string name;
    std::string library;  // empty for a system class
    bool valueType = false;  // written inline wherever it appears
    std::vector<std::string> members;
    std::vector<WriteType> types;
};

struct Node;
using NodePtr = std::shared_ptr<const Node>;

struct Field {
    Value::Kind kind = Value::Kind::Null;
    std::int32_t number = 0;
    NodePtr node;  // Ref

    static Field Null() { return {}; }
    static Field Int16(std::int16_t v) { return {Value::Kind::Int16, v, nullptr}; }
    static Field Int32(std::int32_t v) { return {Value::Kind::Int32, v, nullptr}; }
    static Field Of(NodePtr n) {
        if (!n) return {};
        return {Value::Kind::Ref, 0, std::move(n)};
    }
};

// A class instance (shape set) or an array (shape null).
struct Node {
    std::shared_ptr<const Shape> shape;
    ArrayType arrayType = ArrayType::Single;
    std::vector<std::int32_t> lengths;
    WriteType element;
    std::vector<Field> values;
};

class Writer {
public:
    static std::vector<std::uint8_t> Write(const NodePtr& root);
};

}  // namespace Engine::Nrbf
