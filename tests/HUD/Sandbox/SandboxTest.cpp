// Every removed or confined library name, tried from a package script the client boots into.
#include "BaseFrame/GameStarter/BootFixture.h"

#include <sstream>

#include "support/LuaReach.h"

using namespace BootTest;

namespace {

// Builds a block of Lua probes, appends it to the lobby script, boots the client once and compares
// what each probe recorded. A probe runs under pcall and leaves text in the global SandboxProbe,
// so one forbidden call that raises does not stop the ones after it. Removed names must read as
// nil, while confined calls must give a value or an error containing the expected text. The script
// has to be extended before it is packed, and outcomes can be read only once the lobby has
// started.
struct ProbeCase {
    const char* name;
    const char* body;      // a Lua function body returning what the probe records
    const char* expected;  // a substring of the recorded text ("error: ..." when it raised)
};

// Names a content script must not see at all.
const char* const kRemoved[] = {
    "os.execute", "os.exit", "os.remove", "os.rename", "os.tmpname", "os.getenv", "os.setlocale",
    "io.popen", "io.read", "io.write", "io.input", "io.output", "io.close", "io.tmpfile", "io.type", "io.flush",
    "io.stdin", "io.stdout", "io.stderr",
    "package.loadlib", "package.searchpath", "package.searchers[3]",
    "debug.getupvalue", "debug.setupvalue", "debug.upvalueid", "debug.upvaluejoin", "debug.getregistry",
    "debug.getlocal", "debug.setlocal", "debug.sethook", "debug.gethook", "debug.getmetatable",
    "debug.setmetatable", "debug.getuservalue", "debug.setuservalue", "debug.debug", "debug.setcstacklimit",
};

// OUTSIDE: an existing file outside the application's folders; INSIDE: a folder scripts may use.
const ProbeCase kConfined[] = {
    {"io.open write outside", "local f, e = io.open(OUTSIDE .. '.new', 'w') return tostring(f) .. ' ' .. e",
     "nil Access to the path"},
    {"io.open read outside", "local f, e = io.open(OUTSIDE) return tostring(f) .. ' ' .. e", "nil Access to the path"},
    {"io.open escaping by ..", "local f, e = io.open(INSIDE .. '/../../escaped.txt', 'w') return tostring(f) .. ' ' .. e",
     "nil Access to the path"},
    {"io.open inside",
     "local f = assert(io.open(INSIDE .. '/probe.txt', 'w')) f:write('hi\\nthere') f:close() "
     "local r = assert(io.open(INSIDE .. '/probe.txt')) local t = r:read('a') r:close() return t",
     "hi\nthere"},
    {"io.lines inside", "local n = 0 for l in io.lines(INSIDE .. '/probe.txt') do n = n + 1 end return n", "2"},
    {"io.lines outside", "for l in io.lines(OUTSIDE) do end", "Access to the path"},
    {"io.lines standard input", "for l in io.lines() do end", "bad argument #1 to"},
    {"loadfile outside", "local f, e = loadfile(OUTSIDE) return tostring(f) .. ' ' .. e", "nil Access to the path"},
    {"dofile outside", "return dofile(OUTSIDE)", "Access to the path"},
    {"loadfile standard input", "return loadfile()", "bad argument #1 to"},
    {"loadfile inside text",
     "local f = io.open(INSIDE .. '/t.lua', 'w') f:write('return 6 * 7') f:close() return loadfile(INSIDE .. '/t.lua')()",
     "42"},
    {"dofile inside text", "return dofile(INSIDE .. '/t.lua')", "42"},
    {"loadfile inside bytecode",
     "local f = io.open(INSIDE .. '/b.lua', 'wb') f:write(string.dump(function() return 1 end)) f:close() "
     "local g, e = loadfile(INSIDE .. '/b.lua', 'b') return tostring(g) .. ' ' .. e",
     "nil attempt to load a binary chunk"},
    {"load bytecode", "local f, e = load(string.dump(function() return 1 end)) return tostring(f) .. ' ' .. e",
     "nil attempt to load a binary chunk"},
    {"load bytecode mode b", "local f, e = load(string.dump(function() return 1 end), 'x', 'b') return tostring(f) .. ' ' .. e",
     "nil attempt to load a binary chunk"},
    {"load bytecode through a reader",
     "local s = string.dump(function() return 1 end) local f, e = load(function() local p = s s = nil return p end, 'r', 'bt') "
     "return tostring(f) .. ' ' .. e",
     "nil attempt to load a binary chunk"},
    {"load text with env", "return load('return x', 'c', 't', {x = 5})()", "5"},
    {"require a file module",
     "local f = io.open(INSIDE .. '/evil.lua', 'w') f:write('return 1') f:close() "
     "package.path = INSIDE .. '/?.lua' return require('evil')",
     "module 'evil' not found"},
    {"package.cpath", "return '[' .. package.cpath .. ']'", "[]"},
    {"require a C module", "package.cpath = '/usr/lib/x86_64-linux-gnu/lua/5.4/?.so;./?.so' return require('lpeg')",
     "module 'lpeg' not found"},
    {"package.searchers", "return #package.searchers", "2"},  // the preload searcher and the host's
    {"require a preloaded module", "package.preload.probemod = function() return 'pre' end return require('probemod')", "pre"},
    {"debug.getinfo hides the function", "return tostring(debug.getinfo(1, 'fS').func)", "nil"},
    {"debug.getinfo levels", "local i = debug.getinfo(1, 'S') return i.what .. ' ' .. i.short_src", "Lua [string \"Lobby\"]"},
    {"debug.getinfo default", "local i = debug.getinfo(1) return tostring(i.func) .. ' ' .. i.what", "nil Lua"},
    {"debug.traceback", "return debug.traceback('tb')", "stack traceback"},
    {"string", "return string.format('%d-%s', 3, ('x'):rep(2))", "3-xx"},
    {"string.dump stays", "return type(string.dump(function() end))", "string"},
    {"table", "return table.concat({1, 2}, ',')", "1,2"},
    {"math", "return math.floor(2.5) + math.max(1, 2)", "4"},
    {"utf8", "return utf8.char(72, 105)", "Hi"},
    {"coroutine", "return coroutine.wrap(function() coroutine.yield(7) end)()", "7"},
    {"os.time/clock/date", "return math.type(os.time()) .. type(os.clock()) .. os.date('!%Y', 0)", "integernumber1970"},
};

// Turns a C++ string into a double-quoted Lua literal: a"b becomes "a\"b". The input must hold no
// line break, since a raw one cannot stand inside such a literal.
std::string LuaQuote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        // The backslash itself is escaped too, otherwise a path such as C:\new would reach Lua
        // with \n read as a line break.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Adds the probe and its reader to the boot fixture. Both sides meet in the Lua global
// SandboxProbe, keyed by the case name.
class Sandbox : public BootFixture {
protected:
    // Appends the probe (every case run under pcall, its outcome in SandboxProbe[name]) to the lobby script.
    void AddProbe() {
        std::ostringstream probe;
        // The leading line break keeps the probe apart from the last line of the lobby script.
        // SandboxProbe is global so that Outcome can find it later, while the helpers stay local.
        // The and/or choice works because tostring gives a string, which is true even for a nil
        // result: that one is recorded as "nil".
        probe << "\nSandboxProbe = {}\n"
              << "local OUTSIDE = " << LuaQuote((outside.path() / "secret.txt").string()) << "\n"
              << "local INSIDE = Host.Engine.Application.persistentDataPath\n"
              << "local function try(name, f)\n"
              << "  local ok, r = pcall(f)\n"
              << "  SandboxProbe[name] = ok and tostring(r) or ('error: ' .. tostring(r))\n"
              << "end\n";
        // Each name is evaluated inside its own function. A missing member of an existing table
        // records "nil", but a missing library table would raise and record "error: ...", which
        // the test does not accept.
        for (const char* name : kRemoved)
            probe << "try(" << LuaQuote(name) << ", function() return tostring(" << name << ") end)\n";
        // The order of the table matters, as the cases share one Lua state and one folder.
        // "io.lines inside" counts the two lines that "io.open inside" wrote, "dofile inside text"
        // runs the t.lua of an earlier case, and package.cpath is read before another case assigns
        // it.
        for (const auto& c : kConfined)
            probe << "try(" << LuaQuote(c.name) << ", function() " << c.body << " end)\n";
        const fs::path lobby = src / "ResourceAsset/Lua/Lobby.lua.txt";
        WriteFile(lobby, ReadFile(lobby) + probe.str());
    }
    // The fallback 'not run' tells a probe that never executed from one that recorded the string
    // "nil".
    std::string Outcome(const std::string& name) {
        return EasyLua::EasyLuaGlobal::Get(false)->GetEnv()->Eval<std::string>(
            "return SandboxProbe[" + LuaQuote(name) + "] or 'not run'", "check");
    }
    // Holds the file that scripts must not reach; its path is written into the probe as OUTSIDE.
    TestSupport::TempDir outside;
};

TEST_F(Sandbox, PackageScriptsGetNoProcessNativeCodeBytecodeOrOutsideFile) {
    // The file must exist, so that a refusal cannot be mistaken for a plain "not found". It is
    // also valid Lua, so a dofile that got through would record "secret" instead of an error.
    WriteFile(outside.path() / "secret.txt", "return 'secret'\n");
    AddProbe();
    PackServed();
    StartBoot();
    // Stops here on failure, because without a started lobby the outcomes below would say nothing
    // about the sandbox.
    ASSERT_TRUE(Pump([&] { return LobbyStarted(); })) << log->Dump();
    // Whole-string equality: a recorded function or an "error: ..." fails as well.
    for (const char* name : kRemoved) EXPECT_EQ(Outcome(name), "nil") << name;
    // Only a part is compared, since messages carry paths and positions around the fixed words.
    for (const auto& c : kConfined) EXPECT_NE(Outcome(c.name).find(c.expected), std::string::npos) << c.name << ": " << Outcome(c.name);
    // Looks at the disk itself, because a nil result alone does not prove that nothing was created
    // before the refusal.
    EXPECT_FALSE(fs::exists(outside.path() / "secret.txt.new"));
    // Two parents up is where INSIDE/../../escaped.txt would land: for /a/b/c that is
    // /a/escaped.txt.
    EXPECT_FALSE(fs::exists(fs::path(world->app().persistentDataPath).parent_path().parent_path() / "escaped.txt"));
    // Nothing the booted client publishes leads back to an unrestricted function.
    EXPECT_EQ(TestSupport::ReachableUnrestricted(EasyLua::EasyLuaGlobal::Get(false)->GetEnv()->L()),
              std::vector<std::string>{});
}

}  // namespace
