/*
 * Publishes dates, spans, time helpers and timers to a Lua state, and gathers the foundation
 * bindings behind one call. PublishFoundationUtils runs the time, storage and encrypt publishers
 * in turn on the state it is given, while RegisterFoundationTypes fills the engine's type registry
 * once per process. The timer bindings turn a script function and its trailing arguments into an
 * id and a callback, which TimerUtil then schedules and keeps under that id.
 */
#include <mutex>
#include <stdexcept>

#include "BaseFrame/Common/DateTime.h"
#include "BaseFrame/Common/TimeExtensions.h"
#include "HUD/Common/Utils/FoundationLua.h"
#include "HUD/Common/Utils/TimeUtil.h"
#include "HUD/Common/Utils/TimerUtil.h"
#include "platform/core/TypeInfo.h"
#include "platform/lua/Lua.h"

namespace Tarvik {
namespace {

using Engine::Lua::LuaFunction;
using Engine::Lua::VarArgs;

// The timer id of a script function: its reference number, stable for the function's life.
int TimerIdOf(const LuaFunction& f) {
    // Nil and other values that are not functions stop here, before an id is read or a timer is
    // touched.
    if (!f.IsFunction()) throw std::invalid_argument("function expected");
    // Narrowed to int because TimerUtil keys its timers by int.
    return static_cast<int>(f.Id());
}

// The callback owns the function and its arguments by value, so both outlive the binding call that
// created them. The lambda is not mutable, so a repeating timer passes the same stored arguments
// on each tick.
TimerUtil::Callback CallbackOf(LuaFunction f, VarArgs args) {
    return [f = std::move(f), args = std::move(args)] { f.Call(args); };
}

}  // namespace

// The enum and the two value types come first; the helpers published after them take or return
// these types.
void PublishTimeUtils(Engine::Lua::LuaState& lua) {
    using Engine::Lua::Class;
    Engine::Lua::Enum<DateTimeKind>(lua, "Tarvik.DateTimeKind")
        .Value("Unspecified", DateTimeKind::Unspecified)
        .Value("Utc", DateTimeKind::Utc)
        .Value("Local", DateTimeKind::Local);
    // Lua derives the other comparisons from these three: a > b runs __lt with the operands
    // swapped, and a ~= b negates __eq. No constructor is published, so scripts get spans from
    // FromSeconds, from GetPastSpan or by subtracting two dates.
    Class<TimeSpan>(lua, "Tarvik.TimeSpan")
        .Property("Ticks", [](const TimeSpan& s) { return s.ticks; })
        .Property("TotalSeconds", &TimeSpan::TotalSeconds)
        .Property("TotalDays", &TimeSpan::TotalDays)
        .Property("Days", &TimeSpan::Days)
        .Static("FromSeconds", &TimeSpan::FromSeconds)
        .MetaMethod("__eq", [](const TimeSpan& a, const TimeSpan& b) { return a == b; })
        .MetaMethod("__lt", [](const TimeSpan& a, const TimeSpan& b) { return a < b; })
        .MetaMethod("__le", [](const TimeSpan& a, const TimeSpan& b) { return a <= b; });
    // ToString has one form with a format and one without; the second takes the same path as Lua's
    // tostring. Now, UtcNow and MinValue are static properties, so scripts read them without a
    // call. The minus operator is bound for two dates only; to shift a date by a duration, scripts
    // use AddSeconds.
    Class<DateTime>(lua, "Tarvik.DateTime")
        .Ctor<int, int, int>()
        .Ctor<int, int, int, int, int, int>()
        .Property("Ticks", &DateTime::Ticks)
        .Property("Kind", &DateTime::Kind)
        .Property("Year", &DateTime::Year)
        .Property("Month", &DateTime::Month)
        .Property("Day", &DateTime::Day)
        .Property("Hour", &DateTime::Hour)
        .Property("Minute", &DateTime::Minute)
        .Property("Second", &DateTime::Second)
        .Property("Millisecond", &DateTime::Millisecond)
        .Property("DayOfWeek", &DateTime::DayOfWeek)
        .Property("Date", &DateTime::Date)
        .Method("AddSeconds", &DateTime::AddSeconds)
        .Method("ToString", [](const DateTime& d, const std::string& format) { return d.ToString(format); })
        .Method("ToString", [](const DateTime& d) { return d.ToString(""); })
        .StaticProperty("Now", &DateTime::Now)
        .StaticProperty("UtcNow", &DateTime::UtcNow)
        .StaticProperty("MinValue", &DateTime::MinValue)
        .MetaMethod("__eq", [](const DateTime& a, const DateTime& b) { return a == b; })
        .MetaMethod("__lt", [](const DateTime& a, const DateTime& b) { return a < b; })
        .MetaMethod("__le", [](const DateTime& a, const DateTime& b) { return a <= b; })
        .MetaMethod("__sub", [](const DateTime& a, const DateTime& b) { return a - b; })
        .MetaMethod("__tostring", [](const DateTime& d) { return d.ToString(""); });
    // DeserializeDateTime goes through a lambda that fixes the script call to a single text
    // argument.
    Class<TimeExtensions>(lua, "Tarvik.TimeExtensions")
        .Static("ToShortTimeStamp", &TimeExtensions::ToShortTimeStamp)
        .Static("SafeTimeStamp", &TimeExtensions::SafeTimeStamp)
        .Static("SerializeDateTime", &TimeExtensions::SerializeDateTime)
        .Static("DeserializeDateTime", [](const std::string& text) { return TimeExtensions::DeserializeDateTime(text); });
    // The format constants are handed over as std::string, so scripts can pass them straight back
    // to TimeFormatForDateTime or FormatUtcSecondTimestamp.
    Class<TimeUtil>(lua, "Tarvik.TimeUtil")
        .Constant("LongDateFormat", std::string(TimeUtil::LongDateFormat))
        .Constant("ShortDateFormat", std::string(TimeUtil::ShortDateFormat))
        .Constant("DateFormat", std::string(TimeUtil::DateFormat))
        .Constant("LongTimeFormat", std::string(TimeUtil::LongTimeFormat))
        .Constant("ShortTimeFormat", std::string(TimeUtil::ShortTimeFormat))
        .Constant("DaySeconds", TimeUtil::DaySeconds)
        .Constant("WeekSeconds", TimeUtil::WeekSeconds)
        .Constant("HourSeconds", TimeUtil::HourSeconds)
        .Static("IsDateTimeLocalToday", &TimeUtil::IsDateTimeLocalToday)
        .Static("IsUnixSecondsLocalToday", &TimeUtil::IsUnixSecondsLocalToday)
        .Static("LocalDateTimeOfUnixSeconds", &TimeUtil::LocalDateTimeOfUnixSeconds)
        .Static("UtcDateTimeOfUnixSeconds", &TimeUtil::UtcDateTimeOfUnixSeconds)
        .Static("UnixSecondsOfUtcNow", &TimeUtil::UnixSecondsOfUtcNow)
        .Static("UnixMilliSecondsOfUtcNow", &TimeUtil::UnixMilliSecondsOfUtcNow)
        .Static("UtcDateTimeOfUnixStart", &TimeUtil::UtcDateTimeOfUnixStart)
        .Static("GetUnixStartTime", &TimeUtil::GetUnixStartTime)
        .Static("Seconds2Day", &TimeUtil::Seconds2Day)
        .Static("Seconds2Hour", &TimeUtil::Seconds2Hour)
        .Static("TimeFormatForSeconds", &TimeUtil::TimeFormatForSeconds)
        .Static("Seconds2MMSS", &TimeUtil::Seconds2MMSS)
        .Static("TimeFormatForDateTime", &TimeUtil::TimeFormatForDateTime)
        .Static("FormatUtcSecondTimestamp", &TimeUtil::FormatUtcSecondTimestamp)
        .Static("GetPastSpan", &TimeUtil::GetPastSpan)
        .Static("GetPastDays", &TimeUtil::GetPastDays)
        .Static("GetUtcSecondsForDay", &TimeUtil::GetUtcSecondsForDay)
        .Static("GetLastUtcSecondsForDay", &TimeUtil::GetLastUtcSecondsForDay);
    // The base named here is MonoBehaviour, the same one given in RegisterFoundationTypes,
    // although the C++ class derives through SingletonObject.
    Class<TimerUtil>(lua, "Tarvik.TimerUtil")
        .Base<Engine::MonoBehaviour>()
        .StaticProperty("Instance", &TimerUtil::Instance)
        .Static("Get", &TimerUtil::Get)
        .Method("Timeout",
                [](TimerUtil& t, float delay, LuaFunction f, VarArgs args) {
                    // Read in its own statement because the next one moves f. C++ leaves the
                    // evaluation order of arguments open, so inside that call the id could be
                    // taken from an emptied function.
                    const int id = TimerIdOf(f);
                    return t.Timeout(delay, id, CallbackOf(std::move(f), std::move(args)));
                })
        .Method("Interval",
                [](TimerUtil& t, float delay, float interval, LuaFunction f, VarArgs args) {
                    // Shares its ids with Timeout: starting an interval for a function that
                    // already has a pending timeout replaces that timeout.
                    const int id = TimerIdOf(f);
                    return t.Interval(delay, interval, id, CallbackOf(std::move(f), std::move(args)));
                })
        .Method("Clear", &TimerUtil::Clear);
}

// Can be called repeatedly and from several threads: later callers wait for a first run in
// progress and then skip the work. If that run throws, the flag stays unset and the next call
// tries again.
void RegisterFoundationTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Runs ahead of the TimerUtil registration, which names an engine type as its base.
        Engine::RegisterCoreTypes();
        Engine::TypeInfo::Register<TimerUtil, Engine::MonoBehaviour>("Tarvik.TimerUtil");
    });
}

// Has no once guard, unlike the type registration, because bindings belong to one Lua state and
// each new state needs its own call.
void PublishFoundationUtils(Engine::Lua::LuaState& lua) {
    PublishTimeUtils(lua);
    PublishStorageUtils(lua);
    PublishEncryptUntil(lua);
}

}  // namespace Tarvik
