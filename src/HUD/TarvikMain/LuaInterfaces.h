/*
 * Declares the abstract calls through which host code reaches script tables without handling the
 * Lua stack. LuaTableBridge implements all of them in one class, so the interfaces inherit
 * virtually and share a single ILuaObject base. A kName serves twice: stripped of its "I" it is
 * the global to look up, and whole it names the wanted type in conversion errors. Members marked
 * plain are called without the table as first argument.
 */
#pragma once
// Services the scripts implement, seen by host code as typed interfaces. Each stands for the script global
// of the same name without the leading "I".
#include <functional>
#include <memory>
#include <string>

#include "platform/lua/LuaRef.h"

namespace Tarvik::Main::Lua {

class ILuaObject {
public:
    virtual ~ILuaObject() = default;
    virtual std::string GetClassName() = 0;
    virtual std::string GetBaseName() = 0;
};

class ILuaBehavior : public virtual ILuaObject {
public:
    static constexpr const char* kName = "ILuaBehavior";
};

class ILuaSingleton : public virtual ILuaBehavior {
public:
    static constexpr const char* kName = "ILuaSingleton";
    virtual std::shared_ptr<ILuaSingleton> Get(ILuaSingleton* cls) = 0;  // plain
};

class IConfigMgr : public virtual ILuaObject {
public:
    static constexpr const char* kName = "IConfigMgr";
};

class IConfigAppMgr : public virtual IConfigMgr {
public:
    static constexpr const char* kName = "IConfigAppMgr";
    virtual int GetResVersion() = 0;
};

class IConfigLaunchMgr : public virtual IConfigMgr {
public:
    static constexpr const char* kName = "IConfigLaunchMgr";
    virtual std::string GetPackageName() = 0;
};

class IConfigs : public virtual ILuaSingleton {
public:
    static constexpr const char* kName = "IConfigs";
    using ILuaSingleton::Get;
    // This overload would hide the inherited one-argument Get without the using-declaration above.
    virtual std::shared_ptr<IConfigs> Get() = 0;  // plain
    // This accessor and the three below it stand for table fields, which the bridge reads or
    // writes without calling a script function.
    virtual std::shared_ptr<IConfigAppMgr> appConfig() = 0;
    virtual void SetAppConfig(const std::shared_ptr<IConfigAppMgr>& v) = 0;
    virtual std::shared_ptr<IConfigLaunchMgr> launch() = 0;
    virtual void SetLaunch(const std::shared_ptr<IConfigLaunchMgr>& v) = 0;
};

class ILuaBaseWindow : public virtual ILuaBehavior {
public:
    static constexpr const char* kName = "ILuaBaseWindow";
};

class ICmdIOLayerGame : public virtual ILuaObject {
public:
    static constexpr const char* kName = "ICmdIOLayerGame";
    virtual bool IsReplay() = 0;  // plain
};

class ITimeUtil : public virtual ILuaObject {
public:
    static constexpr const char* kName = "ITimeUtil";
    // A result that is not a number raises an error in the bridge.
    virtual double TimestampServerTime() = 0;  // plain
};

class IUtil : public virtual ILuaObject {
public:
    static constexpr const char* kName = "IUtil";
    virtual void Log(const Engine::Lua::LuaRef& msg, int traceLevel) = 0;  // plain
    virtual bool IsScreenHorizontal() = 0;                                  // plain
};

class IPopUpMgr : public virtual ILuaObject {
public:
    static constexpr const char* kName = "IPopUpMgr";
    virtual void PushOn(const std::shared_ptr<ILuaBaseWindow>& o) = 0;  // plain
};

class IUIMgrComponentDLC : public virtual ILuaObject {
public:
    static constexpr const char* kName = "IUIMgrComponentDLC";
    // An empty cb is allowed; the bridge then makes no callback function.
    virtual void CoShowWindowAsync(const std::shared_ptr<ILuaBaseWindow>& win,
                                   std::function<void(std::shared_ptr<ILuaBaseWindow>)> cb) = 0;
};

}  // namespace Tarvik::Main::Lua
