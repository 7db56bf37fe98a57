#pragma once
// Reaching code of another framework module by name (no build-time reference), and the device identifier.
// Modules publish named static functions; the base module looks them up by type and method name.
#include <any>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

#include "BaseFrame/Common/EAssemblyName.h"

namespace Tarvik {

// A loaded code module: types by full name, each with named static functions.
struct CodeType {
    std::string fullName;
    std::map<std::string, std::any> staticMethods;  // each holds a std::function<...>
};

struct CodeModule {
    std::string name;
    std::map<std::string, CodeType> types;
};

class BaseUtil {
public:
    static constexpr const char* kFakeMacKey = "WindowsUtilGeneratedFakeMacByGuid";

    // Publishes `fn` as static method `methodName` of type `typeName` in module `moduleName` (loading the module).
    template <class F>
    static void RegisterStatic(const std::string& moduleName, const std::string& typeName, const std::string& methodName,
                               std::function<F> fn) {
        std::lock_guard lock(Mutex());
        CodeType& t = LoadModuleLocked(moduleName).types[typeName];
        t.fullName = typeName;
        t.staticMethods[methodName] = std::move(fn);
    }
    // Marks a module loaded (with no types yet).
    static void LoadModule(const std::string& moduleName);
    // Unloads every module but the base one (tests).
    static void ResetModules();

    // The loaded module named exactly `assName`; throws std::runtime_error when none is loaded.
    static const CodeModule& GetAssembly(const std::string& assName);
    // The type in the HUD module, or null; throws when that module is not loaded.
    static const CodeType* GetHUDType(const std::string& typeName);
    // The HUD module's static `methodName` of `typeName` as std::function<F>, or an empty function when the type
    // has no such method. Throws when the module or the type is missing, or the method has another signature.
    template <class F>
    static std::function<F> GetHUDStaticDelegate(const std::string& typeName, const std::string& methodName) {
        std::lock_guard lock(Mutex());
        const CodeModule& m = GetAssemblyLocked(EAssemblyName::HUD);
        auto t = m.types.find(typeName);
        if (t == m.types.end())
            throw std::runtime_error("type " + typeName + " not found in " + EAssemblyName::HUD);
        auto f = t->second.staticMethods.find(methodName);
        if (f == t->second.staticMethods.end()) return {};
        if (const auto* fn = std::any_cast<std::function<F>>(&f->second)) return *fn;
        throw std::invalid_argument("method " + typeName + "." + methodName + " has another signature");
    }

    // The physical address of the first interface that is up, else a generated GUID kept in the preferences.
    static std::string GetMacAddress();

private:
    static std::mutex& Mutex();
    static CodeModule& LoadModuleLocked(const std::string& moduleName);
    static const CodeModule& GetAssemblyLocked(const std::string& assName);
};

}  // namespace Tarvik
