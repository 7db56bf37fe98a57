/*
 * Turns a node graph into one byte stream, breadth first. Run numbers the root and drains a queue;
 * writing a node's slots numbers the nodes it references and appends the new ones, so the loop
 * ends once no unwritten node is left. Objects, libraries and inline values draw ids from one
 * counter, so the order of calls decides the numbers as well as the bytes. Bytes are only
 * appended, so a library record has to go out before the record that needs it is begun.
 */
#include "platform/nrbf/Writer.h"

#include <deque>
#include <map>
#include <stdexcept>
#include <unordered_map>

#include "platform/nrbf/Records.h"

namespace Engine::Nrbf {
namespace {

class StreamWriter {
public:
    std::vector<std::uint8_t> Run(const NodePtr& root) {
        if (!root) throw std::invalid_argument("no root object");
        // Numbered before anything else, so the root gets id 1 from the fresh counter and is first
        // in the queue.
        const std::int32_t rootId = IdOf(root);
        Byte(RecordType::SerializedStreamHeader);
        I32(rootId);
        I32(-1);
        I32(1);
        I32(0);
        while (!queue_.empty()) {
            // Copied out because pop_front destroys the entry; Record may append to the queue
            // meanwhile.
            auto [node, id] = queue_.front();
            queue_.pop_front();
            Record(*node, id);
        }
        Byte(RecordType::MessageEnd);
        return std::move(out_);
    }

private:
    void Byte(RecordType r) { out_.push_back(static_cast<std::uint8_t>(r)); }
    void U8(std::uint8_t v) { out_.push_back(v); }
    void I16(std::int16_t v) {
        // Low byte first: -2 becomes 0xFFFE and is written as FE FF.
        const auto u = static_cast<std::uint16_t>(v);
        out_.push_back(static_cast<std::uint8_t>(u));
        out_.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    void I32(std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
    }
    // The length prefix counts bytes and goes out seven bits at a time, low bits first; a set high
    // bit says another byte follows. 300 gives 0xAC (44 | 0x80), then 0x02. The do-while makes an
    // empty string still write one 0 byte.
    void String(const std::string& s) {
        auto n = static_cast<std::uint32_t>(s.size());
        do {
            std::uint8_t b = n & 0x7F;
            n >>= 7;
            if (n) b |= 0x80;
            out_.push_back(b);
        } while (n);
        out_.insert(out_.end(), s.begin(), s.end());
    }

    std::int32_t NextId() { return ++counter_; }

    // The id of a referenced object; a new one is queued. The counter advances on every reference, as the
    // .NET formatter's does.
    std::int32_t IdOf(const NodePtr& node) {
        // Taken before the lookup, so a repeated reference uses up a number too: with the root as
        // 1, two references to the same new node both yield 2 but leave the counter at 3, and the
        // next new node gets 4.
        const std::int32_t next = NextId();
        auto [it, isNew] = ids_.emplace(node.get(), next);
        if (isNew) queue_.emplace_back(node, next);
        return it->second;
    }

    // Emits the library record on first use as a side effect, so a call in the middle of another
    // record's fixed part would split that record.
    std::int32_t LibraryId(const std::string& name) {
        auto it = libraries_.find(name);
        if (it != libraries_.end()) return it->second;
        const std::int32_t id = NextId();
        libraries_.emplace(name, id);
        Byte(RecordType::BinaryLibrary);
        I32(id);
        String(name);
        return id;
    }

    void EnsureLibraries(const WriteType& t) {
        if (t.type == BinaryType::Class) LibraryId(t.library);
    }

    // Looks the library id up with at(), which throws if the library has no record yet, so
    // EnsureLibraries must have run for the type.
    void TypeExtra(const WriteType& t) {
        switch (t.type) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray: U8(static_cast<std::uint8_t>(t.primitive)); break;
            case BinaryType::SystemClass: String(t.className); break;
            case BinaryType::Class:
                String(t.className);
                I32(libraries_.at(t.library));
                break;
            default: break;
        }
    }

    void Record(const Node& node, std::int32_t id) {
        if (node.shape) ClassRecord(node, id);
        else ArrayRecord(node, id);
    }

    void ClassRecord(const Node& node, std::int32_t id) {
        const Shape& shape = *node.shape;
        // Slots are typed by index further down, so members, types and values must be equally
        // long.
        if (shape.members.size() != shape.types.size() || node.values.size() != shape.members.size())
            throw std::invalid_argument("object of " + shape.name + " does not match its shape");
        // Shapes are matched by name and library, not by address, so two shapes with the same pair
        // must list the same members and types: the later one is written against the first one's
        // record.
        const std::string key = shape.name + '\n' + shape.library;
        auto known = metadata_.find(key);
        if (known != metadata_.end()) {
            Byte(RecordType::ClassWithId);
            I32(id);
            // Negative when the full record was written for an inline value.
            I32(known->second);
        } else {
            if (!shape.library.empty()) LibraryId(shape.library);
            for (const auto& t : shape.types) EnsureLibraries(t);
            metadata_.emplace(key, id);
            Byte(shape.library.empty() ? RecordType::SystemClassWithMembersAndTypes : RecordType::ClassWithMembersAndTypes);
            I32(id);
            String(shape.name);
            I32(static_cast<std::int32_t>(shape.members.size()));
            for (const auto& m : shape.members) String(m);
            // All type bytes come first, then all extras, both in member order; joining the two
            // loops would change the layout.
            for (const auto& t : shape.types) U8(static_cast<std::uint8_t>(t.type));
            for (const auto& t : shape.types) TypeExtra(t);
            if (!shape.library.empty()) I32(libraries_.at(shape.library));
        }
        for (std::size_t i = 0; i < node.values.size(); ++i) Slot(shape.types[i], node.values[i]);
    }

    void ArrayRecord(const Node& node, std::int32_t id) {
        std::size_t slots = 1;
        for (auto l : node.lengths) slots *= static_cast<std::size_t>(l);
        // The product of no lengths is 1, so an empty list needs its own test or it would pass
        // with a single value. Lengths {2, 3} need 6 values.
        if (node.lengths.empty() || slots != node.values.size())
            throw std::invalid_argument("array lengths do not match its values");
        EnsureLibraries(node.element);
        Byte(RecordType::BinaryArray);
        I32(id);
        U8(static_cast<std::uint8_t>(node.arrayType));
        I32(static_cast<std::int32_t>(node.lengths.size()));
        for (auto l : node.lengths) I32(l);
        U8(static_cast<std::uint8_t>(node.element.type));
        TypeExtra(node.element);
        const bool runs = node.arrayType == ArrayType::Single;
        for (std::size_t i = 0; i < node.values.size();) {
            // Primitives are raw numbers with no record that could stand for null, and arrays
            // other than Single write their nulls one by one, so both go through Slot.
            if (!runs || node.values[i].kind != Value::Kind::Null || node.element.type == BinaryType::Primitive) {
                Slot(node.element, node.values[i++]);
                continue;
            }
            std::size_t n = 1;
            while (i + n < node.values.size() && node.values[i + n].kind == Value::Kind::Null) ++n;
            // Picks the shortest form that fits: 1 null takes one byte, 2 to 255 take two, 256 or
            // more take five.
            if (n == 1) {
                Byte(RecordType::ObjectNull);
            } else if (n < 256) {
                Byte(RecordType::ObjectNullMultiple256);
                U8(static_cast<std::uint8_t>(n));
            } else {
                Byte(RecordType::ObjectNullMultiple);
                I32(static_cast<std::int32_t>(n));
            }
            i += n;
        }
    }

    void Slot(const WriteType& type, const Field& f) {
        // The declared type, not the field's kind, sets the width, and no record byte precedes the
        // number.
        if (type.type == BinaryType::Primitive) {
            if (type.primitive == PrimitiveType::Int16) I16(static_cast<std::int16_t>(f.number));
            else I32(f.number);
            return;
        }
        if (f.kind != Value::Kind::Ref || !f.node) {
            Byte(RecordType::ObjectNull);
            return;
        }
        // Inline values bypass ids_ and the queue, so a node used in two slots is written twice,
        // each time with a fresh negative id.
        if (f.node->shape && f.node->shape->valueType) {
            ClassRecord(*f.node, -NextId());
            return;
        }
        Byte(RecordType::MemberReference);
        I32(IdOf(f.node));
    }

    std::vector<std::uint8_t> out_;
    std::int32_t counter_ = 0;
    // Keyed by address, so equal nodes at different addresses are written separately. The caller's
    // root keeps the nodes alive during the run.
    std::unordered_map<const Node*, std::int32_t> ids_;
    std::deque<std::pair<NodePtr, std::int32_t>> queue_;
    std::map<std::string, std::int32_t> libraries_;
    std::map<std::string, std::int32_t> metadata_;  // class key -> id of its full record
};

}  // namespace

std::vector<std::uint8_t> Writer::Write(const NodePtr& root) { return StreamWriter().Run(root); }

}  // namespace Engine::Nrbf
