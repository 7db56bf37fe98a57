/*
 * Tests the text processing that happens before Lua sees a script. EasyLuaLexer finds the class
 * annotation, its base and its public fields; EasyLuaLinker merges class scripts into one chunk
 * with their RegClass calls and keeps plain scripts apart; EasyLuaScriptLoader collects texts from
 * a source until a blank one. The tests work on strings alone and need no Lua state.
 */
#include <gtest/gtest.h>

#include "HUD/EasyLua/Src/EasyLuaLexer.h"
#include "HUD/EasyLua/Src/EasyLuaLinker.h"
#include "HUD/EasyLua/Src/EasyLuaScriptLoader.h"

using namespace EasyLua;
using namespace EasyLua::Lexer;

namespace {

// One script with the names expected from its class line; an empty base means that none was
// declared.
struct ClassLineCase {
    const char* script;
    const char* className;  // null: syntax error
    const char* baseName;
    const char* parentName;
};

TEST(EasyLuaLexerTest, ClassLineTable) {
    // Spacing around the annotation is free and trailing words are ignored, but a space after
    // @class is required, and a @field line ahead of the class line is an error.
    const ClassLineCase cases[] = {
        {"---@class Foo : Bar\nFoo = {}\n", "Foo", "Bar", "Bar"},
        {"--- @class Foo:Bar trailing words\n", "Foo", "Bar", "Bar"},
        {"---@class Foo\n", "Foo", "", ""},
        {"  ---   @class   Foo_2  \n", "Foo_2", "", ""},
        {"-- plain comment\nlocal x = 1\n---@class Foo\n", "Foo", "", ""},
        {"---@field public speed number\n---@class Foo\n", nullptr, "", ""},
        {"local x = 1\nprint(x)\n", nullptr, "", ""},
        {"---@classFoo\n", nullptr, "", ""},
        {"\r\n---@class Win : Base\r\nWin = {}\r\n", "Win", "Base", "Base"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        if (!c.className) {
            try {
                // Parsing happens in the constructor, so the error appears here and not at a
                // getter.
                EasyLuaLexer lx(c.script);
                ADD_FAILURE() << "no syntax error";
            } catch (const EasyLuaSyntaxError& e) {
                EXPECT_STREQ(e.what(), "class define syntax error : class must be declared in first line ");
            }
            continue;
        }
        EasyLuaLexer lx(c.script);
        EXPECT_EQ(lx.GetLuaClassName(), c.className);
        EXPECT_EQ(lx.GetBaseClassName(), c.baseName);
        EXPECT_EQ(lx.GetParentClassName(), c.parentName);
    }
}

TEST(EasyLuaLexerTest, PreparedScriptStartsAtFirstAnnotationLine) {
    EasyLuaLexer lx("-- header\nlocal hidden = 1\n---@class Foo\nFoo = {}");
    // Each line is written back with a newline, so the last line gains one that the input did not
    // have.
    EXPECT_EQ(lx.GetScript(), "---@class Foo\nFoo = {}\n");
    // Reading stops at a NUL.
    std::string withNul("---@class Foo\nFoo = {}\n\0junk", 28);
    // The length 28 is 14 for the class line, 9 for the second line, 1 for the NUL and 4 for
    // "junk". It is passed explicitly because a plain literal would end at the NUL.
    EXPECT_EQ(EasyLuaLexer(withNul).GetScript(), "---@class Foo\nFoo = {}\n");
}

TEST(EasyLuaLexerTest, FieldBlock) {
    EasyLuaLexer lx(
        "---@class Foo\n"
        "---@field private x number\n"
        "---@field public y string\n"
        "---@field public items Some.Type[]\n"
        "Foo = {}\n"
        "---@field public late number\n");
    const auto& fields = lx.GetScriptFields();
    // Of four field lines two remain: x is private, and late comes after the first code line,
    // which ends the block.
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].GetFieldName(), "y");
    EXPECT_EQ(fields[0].GetFieldType(), "string");
    EXPECT_EQ(fields[0].GetModifier(), "public");
    EXPECT_EQ(fields[1].GetFieldType(), "Some.Type[]");
    EXPECT_EQ(&lx.GetScriptFields(), &fields);  // kept
    // Reading again after the getter does not append the fields a second time.
    EXPECT_EQ(lx.ReadFields().size(), 2u);
}

TEST(EasyLuaLexerTest, TrimExtensionTable) {
    // The cut is at the first dot, not the last, so "a.b.c" becomes "a".
    const std::pair<const char*, const char*> cases[] = {
        {"Login.lua.txt", "Login"}, {"Panel.lua.bytes", "Panel"}, {"a.b.c", "a"}, {"Plain", "Plain"}, {"x.", "x"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(EasyLuaLexer::TrimExtension(in), out) << in;
}

TEST(EasyLuaLinkerTest, ClassScriptsJoinedWithRegistrationPlainScriptsKept) {
    EasyLuaLinker linker;
    linker.AddScript("-- top\n---@class Foo : Bar\nFoo = {}");
    linker.AddScript("print('plain')");
    linker.AddScript("---@class Baz\nBaz = {}");
    auto out = linker.GetLinkedScripts();
    // The plain script stays an entry of its own, and both class scripts share the final entry in
    // the order they were added. The comment above the annotation is kept here.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], "print('plain')");
    EXPECT_EQ(out[1],
              "\n-- top\n---@class Foo : Bar\nFoo = {}\nRegClass(Foo,'Foo','Bar')\n"
              "\n---@class Baz\nBaz = {}\nRegClass(Baz,'Baz')\n");
    linker.Clear();
    out = linker.GetLinkedScripts();
    // The entry for joined classes is present even when there is nothing to join.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1], "");
}

TEST(EasyLuaScriptLoaderTest, StopsAtFirstBlankText) {
    struct Source : EasyLuaScriptLoader {
        std::vector<std::string> texts{"a", "b", "  \n", "c"};
        size_t i = 0;
        // Returns an empty string once the list is used up, which the loader also takes as the
        // end.
        std::string GetNextScript() override { return i < texts.size() ? texts[i++] : ""; }
    } src;
    EXPECT_EQ(src.Scripts(), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
