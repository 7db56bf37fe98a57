/*
 * Gives the test components their type descriptions and the few bodies that do not sit in the
 * header. The registered names are the ones that the tests' JSON uses for types, fields and
 * methods, so renaming one here breaks the templates that mention it. Registration runs once per
 * process, while the event list in Probe is shared by all tests that run in it.
 */
#include "TestTypes.h"

#include <mutex>
#include <stdexcept>

#include "platform/assets/Asset.h"

namespace AssetsTest {
using namespace Engine;

// Takes a snapshot before logging, so a test can tell later whether parent, name and fields were
// set before waking.
void Probe::Awake() {
    parentAtAwake = transform()->parent();
    nameAtAwake = gameObject()->name();
    stateAtAwake = state;
    Events().push_back("Awake " + tag);
}

// The check comes first, so a refused value leaves the old one in place.
void Throwing::SetValue(int32_t v) {
    if (v < 0) throw std::runtime_error("negative value");
    mValue = v;
}

// Created on first use and kept until the program ends; events pile up until someone clears the
// list.
std::vector<std::string>& Probe::Events() {
    static std::vector<std::string> e;
    return e;
}

void RegisterTestTypes() {
    // Registering a type twice throws std::logic_error, so later calls must do nothing.
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterAssetTypes();
        // These pairs repeat the enum by hand and must be changed together with it.
        TypeInfo::RegisterEnum<EMode>("Test.EMode", {{"Low", 0}, {"Normal", 3}, {"High", 4}});
        TypeInfo::Register<WaitComp>("Test.WaitComp")
            .Field("waitArea", &WaitComp::waitArea)
            .Field("waitNeedBg", &WaitComp::waitNeedBg);
        TypeInfo::Register<Param>("Test.Param")
            .Field("name", &Param::name)
            .Field("intVal", &Param::intVal)
            .Field("floatVal", &Param::floatVal)
            .Field("engineObj", &Param::engineObj)
            .Field("arrObj", &Param::arrObj);
        // The calls list is left out on purpose of no description: it is neither read from files
        // nor copied.
        TypeInfo::Register<Kinds, MonoBehaviour>("Test.Kinds")
            .Field("b", &Kinds::b)
            .Field("i32", &Kinds::i32)
            .Field("i64", &Kinds::i64)
            .Field("f", &Kinds::f)
            .Field("d", &Kinds::d)
            .Field("s", &Kinds::s)
            .Field("mode", &Kinds::mode)
            .Field("v2", &Kinds::v2)
            .Field("v3", &Kinds::v3)
            .Field("v4", &Kinds::v4)
            .Field("q", &Kinds::q)
            .Field("c", &Kinds::c)
            .Field("go", &Kinds::go)
            .Field("tr", &Kinds::tr)
            .Field("other", &Kinds::other)
            .Field("text", &Kinds::text)
            .Field("any", &Kinds::any)
            .Field("wait", &Kinds::wait)
            .Field("ints", &Kinds::ints)
            .Field("flags", &Kinds::flags)
            .Field("strs", &Kinds::strs)
            .Field("params", &Kinds::params)
            .Field("objs", &Kinds::objs)
            .Field("onClick", &Kinds::onClick)
            .Field("onToggle", &Kinds::onToggle)
            .Field("runtime", &Kinds::runtime, FieldFlag::Script)
            .Method("OnButtonClick", &Kinds::OnButtonClick)
            .Method("SetLabel", &Kinds::SetLabel)
            .Method("OnToggleValueChange", &Kinds::OnToggleValueChange);
        // Goes through the setter and not straight to the member, so its exception is met while an
        // object is being built.
        TypeInfo::Register<Throwing, MonoBehaviour>("Test.Throwing")
            .Property("value", &Throwing::value, &Throwing::SetValue, FieldFlag::Authored | FieldFlag::Script);
        TypeInfo::Register<Probe, MonoBehaviour>("Test.Probe")
            .Field("tag", &Probe::tag)
            .Field("state", &Probe::state);
    });
}

}  // namespace AssetsTest
