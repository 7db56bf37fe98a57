// Our path-file writer and reader against the standard .NET binary formatter (Debian's mono): a small C# tool
// builds the graphs the test describes by appending and serializes them, and reads our bytes back.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "HUD/Games/Zururi/BallPathFile.h"
#include "support/EngineFixture.h"

using Tarvik::BallPathFile;

namespace {

// The tool's grammar (see mono/PathGraphs.cs).
void Describe(std::string& s, const std::optional<GridLines>& g) {
    // Upper-case N stands for an absent object and lower-case n for an object that is there but
    // has a null list. The two must stay apart, because the files store them differently. A grid
    // of one line holding the point (5, 6) followed by a null entry becomes " G 2 L 1 5 6 N".
    if (!g) return void(s += " N");
    s += " G";
    if (!g->lines) return void(s += " n");
    s += " " + std::to_string(g->lines->size());
    for (const auto& l : *g->lines) {
        if (!l) {
            s += " N";
            continue;
        }
        s += " L";
        if (!l->line) {
            s += " n";
            continue;
        }
        s += " " + std::to_string(l->line->size());
        for (const auto& p : *l->line) s += " " + std::to_string(p.x) + " " + std::to_string(p.y);
    }
}

// The text starts with the kind of the root, then runs through the normal array and the face array
// in that fixed order. Unlike the lists, the arrays are written without their length, so the text
// cannot show a wrong slot count. With both arrays null the result is "all n n".
std::string Describe(const BallPathFile::Root& root) {
    std::string s;
    if (const auto* g = std::get_if<GridLines>(&root)) {
        s = "grid";
        Describe(s, *g);
        return s;
    }
    const auto& all = std::get<AllPathInfo>(root);
    s = "all";
    for (const auto* grids : {&all.gridLines, &all.faceGridLines}) {
        if (!*grids) s += " n";
        else
            for (const auto& g : **grids) Describe(s, g);
    }
    return s;
}

LineInfo Line(std::vector<std::pair<int, int>> pts) {
    LineInfo l;
    // Creates the list even when no points follow, which keeps Line({}), an empty list, distinct
    // from LineInfo{}, a null one.
    l.line.emplace();
    // The casts are needed because int to int16_t inside braces is a narrowing conversion, which
    // does not compile for values known only at run time.
    for (auto [x, y] : pts) l.line->push_back({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
    return l;
}

GridLines Grid(std::vector<std::optional<LineInfo>> lines) { return GridLines{std::move(lines)}; }

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class MonoCrossCheck : public ::testing::Test {
protected:
    // Builds the tool once for the suite. A failed build is only remembered here; the test asserts
    // on it and prints the compiler's text, which is still in output.
    static void SetUpTestSuite() {
        dir = new TestSupport::TempDir();
        exe = (dir->path() / "TarvikHUD-Runtime.exe").string();
        const auto source = TestSupport::SourceDir() / "tests/HUD/Games/Zururi/mono/PathGraphs.cs";
        // The assembly takes its name from the output file: "TarvikHUD-Runtime", version 0.0.0.0.
        compiled = Run("mcs -nologo -out:'" + exe + "' '" + source.string() + "'", output) == 0;
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    // Returns the wait status from pclose, not a plain exit code, so compare it with 0 only. It is
    // -1 if the shell cannot be started. The previous content of out is lost, and stderr ends up
    // in it together with stdout.
    static int Run(const std::string& command, std::string& out) {
        out.clear();
        FILE* p = popen((command + " 2>&1").c_str(), "r");
        if (!p) return -1;
        char buf[4096];
        // Drains the pipe until end of file before pclose, so a command that prints a lot cannot
        // block on a full pipe.
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        return pclose(p);
    }

    static inline TestSupport::TempDir* dir = nullptr;
    static inline std::string exe, output;
    static inline bool compiled = false;
};

TEST_F(MonoCrossCheck, BothSidesWriteTheSameBytesAndReadEachOthersGraphs) {
    ASSERT_TRUE(compiled) << "the C# tool did not build (scripts/deps.sh installs mono-mcs and mono-runtime): " << output;
    std::vector<std::pair<const char*, BallPathFile::Root>> cases;
    cases.emplace_back("the notes' example", Grid({Line({{-1, 317}, {2, 300}}), Line({})}));
    cases.emplace_back("a null list", GridLines{});
    cases.emplace_back("null entries and empty lists", Grid({std::nullopt, LineInfo{}, Line({}), Line({{5, 6}}), Line({}), std::nullopt}));
    // A .NET List starts at capacity 4 and doubles, and the formatter writes the whole backing
    // array. The counts sit on both sides of each step: 4 points fit capacity 4, 5 need 8, 9 need
    // 16 and 17 need 32.
    std::vector<std::optional<LineInfo>> grown;
    for (int n : {1, 4, 5, 8, 9, 17, 0, 3})
        grown.push_back(Line(std::vector<std::pair<int, int>>(n, {n, -n})));
    cases.emplace_back("capacities 4, 8, 16, 32", Grid(grown));
    cases.emplace_back("extremes", Grid({Line({{-32768, 32767}, {32767, -32768}, {0, 0}})}));
    {
        AllPathInfo all;
        all.gridLines.emplace(13);
        all.faceGridLines.emplace(52);
        // Leaves slots 0, 3, 6, 9 and 12 null, so no two nulls are neighbours here. The face array
        // below has long runs instead: 0 to 6 and 8 to 50.
        for (int i = 0; i < 13; ++i)
            if (i % 3) (*all.gridLines)[i] = Grid({Line({{i, 100 + i}}), Line({})});
        (*all.faceGridLines)[7] = Grid({Line({{7, 7}, {8, 8}})});
        (*all.faceGridLines)[51] = Grid({});
        cases.emplace_back("null runs in one dimension, single nulls in two", all);
    }
    {
        AllPathInfo all;
        all.gridLines.emplace(13);
        all.faceGridLines.emplace(52);
        for (int i = 0; i < 13; ++i) (*all.gridLines)[i] = Grid({Line({{i, 1}, {i, 2}}), Line({{i, 3}})});
        for (int i = 0; i < 52; ++i) (*all.faceGridLines)[i] = Grid({Line({{i, -1}})});
        cases.emplace_back("every slot filled", all);
    }
    cases.emplace_back("no arrays", AllPathInfo{});

    int n = 0;
    for (const auto& [name, root] : cases) {
        SCOPED_TRACE(name);
        const std::string graph = Describe(root);
        // Each case gets its own number, so its .graph, .net and .ours files never overwrite those
        // of another case.
        const auto base = dir->path() / std::to_string(n++);
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // mono opens it.
        std::ofstream(base.string() + ".graph") << graph;
        ASSERT_EQ(Run("mono '" + exe + "' write '" + base.string() + ".graph' '" + base.string() + ".net'", output), 0) << output;
        const std::vector<std::uint8_t> theirs = ReadAll(base.string() + ".net");
        const std::vector<std::uint8_t> ours = std::holds_alternative<GridLines>(root)
                                                   ? BallPathFile::Serialize(std::get<GridLines>(root))
                                                   : BallPathFile::Serialize(std::get<AllPathInfo>(root));
        // Only an expectation: if the bytes differ, both readers are still tried, which helps to
        // tell a layout difference from a wrong graph.
        EXPECT_EQ(ours, theirs) << ours.size() << " bytes against " << theirs.size();
        // Our reader on their bytes.
        std::string error;
        auto read = BallPathFile::Deserialize(theirs, error);
        ASSERT_TRUE(read) << error;
        EXPECT_EQ(Describe(*read), graph);
        // Their reader on our bytes.
        std::ofstream(base.string() + ".ours", std::ios::binary).write(reinterpret_cast<const char*>(ours.data()), ours.size());
        ASSERT_EQ(Run("mono '" + exe + "' read '" + base.string() + ".ours'", output), 0) << output;
        // Run merges stderr into output, so a stray warning from mono or a trailing newline would
        // also break this equality.
        EXPECT_EQ(output, graph);
    }
}

}  // namespace
