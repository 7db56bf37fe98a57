// The ball-path types as the runtime library declares them, and a tool over the standard binary formatter:
//   write GRAPH OUT  builds the graph GRAPH describes (lists by appending) and serializes it to OUT
//   read IN         deserializes IN and prints the graph in the GRAPH grammar
// Grammar: root "grid" Grid | "all" Grids13 Grids52; Grid: "N" | "G" Lines; Lines: "n" | count Line*;
// Line: "N" | "L" Points; Points: "n" | count (x y)*; Grids13/Grids52: "n" | that many Grid.
using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

[Serializable] public struct PointInfo { public short x; public short y; }
[Serializable] public class LineInfo { public List<PointInfo> line; }
[Serializable] public class GridLines { public List<LineInfo> lines; }
[Serializable] public class AllPathInfo { public GridLines[] gridLines; public GridLines[,] faceGridLines; }

public static class PathGraphs {
    static Queue<string> tokens;

    static string Next() { return tokens.Dequeue(); }

    static List<PointInfo> Points() {
        string t = Next();
        if (t == "n") return null;
        int n = int.Parse(t);
        var list = new List<PointInfo>();
        for (int i = 0; i < n; ++i) {
            var p = new PointInfo();
            p.x = short.Parse(Next());
            p.y = short.Parse(Next());
            list.Add(p);
        }
        return list;
    }

    static LineInfo Line() {
        if (Next() == "N") return null;
        var l = new LineInfo();
        l.line = Points();
        return l;
    }

    static GridLines Grid() {
        if (Next() == "N") return null;
        var g = new GridLines();
        string t = Next();
        if (t == "n") return g;
        int n = int.Parse(t);
        g.lines = new List<LineInfo>();
        for (int i = 0; i < n; ++i) g.lines.Add(Line());
        return g;
    }

    static object Root() {
        string kind = Next();
        if (kind == "grid") return Grid();
        var all = new AllPathInfo();
        if (tokens.Peek() == "n") Next();
        else {
            all.gridLines = new GridLines[13];
            for (int i = 0; i < 13; ++i) all.gridLines[i] = Grid();
        }
        if (tokens.Peek() == "n") Next();
        else {
            all.faceGridLines = new GridLines[4, 13];
            for (int k = 0; k < 4; ++k)
                for (int i = 0; i < 13; ++i) all.faceGridLines[k, i] = Grid();
        }
        return all;
    }

    static void Dump(StringBuilder s, GridLines g) {
        if (g == null) { s.Append(" N"); return; }
        s.Append(" G");
        if (g.lines == null) { s.Append(" n"); return; }
        s.Append(" " + g.lines.Count);
        foreach (var l in g.lines) {
            if (l == null) { s.Append(" N"); continue; }
            s.Append(" L");
            if (l.line == null) { s.Append(" n"); continue; }
            s.Append(" " + l.line.Count);
            foreach (var p in l.line) s.Append(" " + p.x + " " + p.y);
        }
    }

    public static int Main(string[] args) {
        var formatter = new BinaryFormatter();
        if (args.Length == 3 && args[0] == "write") {
            tokens = new Queue<string>(File.ReadAllText(args[1]).Split((char[])null, StringSplitOptions.RemoveEmptyEntries));
            using (var f = File.Create(args[2])) formatter.Serialize(f, Root());
            return 0;
        }
        if (args.Length == 2 && args[0] == "read") {
            object root;
            using (var f = File.OpenRead(args[1])) root = formatter.Deserialize(f);
            var s = new StringBuilder();
            var all = root as AllPathInfo;
            if (all == null) {
                s.Append("grid");
                Dump(s, (GridLines)root);
            } else {
                s.Append("all");
                if (all.gridLines == null) s.Append(" n");
                else foreach (var g in all.gridLines) Dump(s, g);
                if (all.faceGridLines == null) s.Append(" n");
                else for (int k = 0; k < 4; ++k) for (int i = 0; i < 13; ++i) Dump(s, all.faceGridLines[k, i]);
            }
            Console.Write(s.ToString());
            return 0;
        }
        Console.Error.WriteLine("usage: write GRAPH OUT | read IN");
        return 2;
    }
}
