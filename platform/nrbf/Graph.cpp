/*
 * Looks up members, objects and classes in a graph that has been read; a miss gives -1 or a null
 * pointer.
 */
#include "platform/nrbf/Graph.h"

namespace Engine::Nrbf {

int ClassInfo::MemberIndex(std::string_view member) const {
    for (std::size_t i = 0; i < memberNames.size(); ++i)
        if (memberNames[i] == member) return static_cast<int>(i);
    return -1;
}

const Object* Graph::Find(std::int32_t id) const {
    auto it = index.find(id);
    return it == index.end() ? nullptr : &objects[it->second];
}

// An array gives null, as does a class index outside the table.
const ClassInfo* Graph::ClassOf(const Object& object) const {
    if (object.kind != Object::Kind::Class || object.classIndex < 0 ||
        static_cast<std::size_t>(object.classIndex) >= classes.size())
        return nullptr;
    return &classes[object.classIndex];
}

}  // namespace Engine::Nrbf
