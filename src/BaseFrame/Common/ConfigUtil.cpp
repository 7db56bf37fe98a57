/*
 * Reads and writes tab-separated text, either as key-value pairs or as a table whose first line
 * names the columns. Parsing cuts the text into lines and then into cells as views, and copies
 * them into strings when they are stored. A table keeps its rows in a map for lookup by id and a
 * separate id list for insertion order; the two must always change together. Rows hold optional
 * cells, so a null cell differs from an empty one until the table is written out.
 */
#include "BaseFrame/Common/ConfigUtil.h"

#include <fstream>
#include <stdexcept>

#include "BaseFrame/Common/Utf8Text.h"
#include "platform/core/Application.h"
#include "platform/core/Debug.h"

namespace Tarvik {

using Engine::Debug;

const char* ConfigUtil::LineBreak() {
    auto p = Engine::Application::platform();
    return (p == Engine::RuntimePlatform::WindowsPlayer || p == Engine::RuntimePlatform::WindowsEditor) ? "\r\n" : "\n";
}

// Accepts LF, CR and CRLF. Blank lines in the middle are kept as empty views, but a final line
// break adds none: "a", CRLF, "b", LF gives just "a" and "b". The views point into txt, which must
// outlive them.
std::vector<std::string_view> ConfigUtil::SplitLines(std::string_view txt) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < txt.size(); ++i) {
        char c = txt[i];
        if (c != '\n' && c != '\r') continue;
        lines.push_back(txt.substr(start, i - start));
        // Skips the LF of a CRLF pair, which would otherwise count as an extra empty line.
        if (c == '\r' && i + 1 < txt.size() && txt[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < txt.size()) lines.push_back(txt.substr(start));
    return lines;
}

// Always returns one part more than there are separators, so "a,,b" gives three parts and empty
// input gives one empty part.
std::vector<std::string_view> ConfigUtil::Split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t p = s.find(sep, start);
        if (p == std::string_view::npos) {
            parts.push_back(s.substr(start));
            return parts;
        }
        parts.push_back(s.substr(start, p - start));
        start = p + 1;
    }
}

std::string_view ConfigUtil::Trim(std::string_view s) { return Utf8Text::TrimWhiteSpace(s); }

ConfigUtil::KVDictionary ConfigUtil::ParseKVPair(std::string_view txt) {
    KVDictionary dic;
    if (IsBlank(txt)) return dic;
    for (std::string_view line : SplitLines(txt)) {
        auto parts = Split(line, '\t');
        // Lines without exactly one tab are skipped silently, which lets plain text lines stand
        // between the pairs.
        if (parts.size() != 2) continue;
        std::string key(Trim(parts[0]));
        // Keys are compared after trimming, so two that differ only in outer white space collide
        // and throw.
        if (!dic.emplace(key, std::string(Trim(parts[1]))).second)
            throw std::invalid_argument("An item with the same key has already been added. Key: " + key);
    }
    return dic;
}

std::unique_ptr<IConfigTable> ConfigUtil::ParseTable(std::string_view txt) {
    auto table = std::make_unique<ConfigTable>();
    if (IsBlank(txt)) return table;
    auto lines = SplitLines(txt);
    if (lines.empty() || IsBlank(lines[0])) return table;
    // Unlike key-value pairs, column names and cells are stored untrimmed.
    for (std::string_view f : Split(lines[0], '\t')) table->fields.emplace_back(f);
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (line.empty()) continue;
        auto parts = Split(line, '\t');
        // A row must have as many cells as the header, which also keeps fields[k] in range below.
        // With two columns, a line of three cells is logged and dropped while parsing goes on.
        if (parts.size() != table->fields.size()) {
            Debug::LogError("解析行出现错误:" + std::string(line));
            continue;
        }
        auto row = std::make_shared<ConfigRow>();
        // The first cell serves as the row id and is stored as a column as well. AddRow logs and
        // drops a blank id and throws on a repeated one.
        row->id = std::string(parts[0]);
        for (size_t k = 0; k < parts.size(); ++k) row->AddColumn(table->fields[k], std::string(parts[k]));
        table->AddRow(row);
    }
    return table;
}

std::unique_ptr<IConfigTable> ConfigUtil::CreateTable(const std::vector<std::string>& fields) {
    // Callers must be ready for a null result when no columns are given.
    if (fields.empty()) {
        Debug::LogError("没有指定fields");
        return nullptr;
    }
    auto table = std::make_unique<ConfigTable>();
    table->fields = fields;
    return table;
}

void ConfigUtil::ExportTable(const std::string& path, const IConfigTable* table) {
    if (!table || IsBlank(path)) {
        Debug::LogError("导出table错误");
        return;
    }
    // The text is built before the file is opened, so a failure here leaves an existing file
    // untouched.
    std::string text = table->ToString();
    // Binary mode writes the line breaks exactly as LineBreak chose them; text mode on Windows
    // would expand the LF of each CRLF again.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("Could not open file for writing: " + path);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) throw std::runtime_error("Could not write file: " + path);
}

// ---- ConfigRow

std::optional<std::string> ConfigUtil::ConfigRow::GetId() {
    // Takes the first column's value as the id once and keeps it, so a later change to that column
    // does not alter the id.
    if (!id && !mCols.empty()) id = mCols.front().second;
    return id;
}

std::string ConfigUtil::ConfigRow::GetColumnValue(const std::string& column) const {
    // An unknown column and a null cell both read as empty text.
    for (const auto& [f, v] : mCols)
        if (f == column) return v.value_or(std::string());
    return {};
}

// Changes existing columns only; an unknown name is ignored and no column is added.
void ConfigUtil::ConfigRow::SetColumnValue(const std::string& column, std::optional<std::string> value) {
    for (auto& [f, v] : mCols)
        if (f == column) {
            v = std::move(value);
            return;
        }
}

void ConfigUtil::ConfigRow::ForEachColumn(const ColumnIterator& iterator) const {
    if (!iterator) return;
    for (const auto& [f, v] : mCols) iterator(f, v);
}

std::string ConfigUtil::ConfigRow::ToString() const {
    std::string out;
    for (size_t i = 0; i < mCols.size(); ++i) {
        if (i) out += '\t';
        if (mCols[i].second) out += *mCols[i].second;
    }
    return out;
}

void ConfigUtil::ConfigRow::AddColumn(const std::optional<std::string>& fieldName, std::optional<std::string> value) {
    if (IsBlank(fieldName)) return;
    mCols.emplace_back(*fieldName, std::move(value));
}

// ---- ConfigTable

std::shared_ptr<IConfigRow> ConfigUtil::ConfigTable::InvalidRow() {
    // One shared row without columns stands for every failed lookup, so callers of Find can read
    // from the result without a null test.
    static const std::shared_ptr<IConfigRow> sInvalidRow = std::make_shared<ConfigRow>();
    return sInvalidRow;
}

std::shared_ptr<IConfigRow> ConfigUtil::ConfigTable::Find(const std::optional<std::string>& id) const {
    if (IsBlank(id)) return InvalidRow();
    auto it = mRows.find(*id);
    return it == mRows.end() ? InvalidRow() : it->second;
}

void ConfigUtil::ConfigTable::ForEachRow(const RowIterator& iterator) const {
    if (!iterator) return;
    // Follows insertion order. The callback must not add or remove rows, since that would change
    // mOrder during the loop.
    for (const auto& id : mOrder) iterator(*mRows.at(id));
}

void ConfigUtil::ConfigTable::AddRow(std::shared_ptr<IConfigRow> row) {
    // The id is read before the row is moved into the map, and the row stays filed under it even
    // if its id changes later.
    std::optional<std::string> id = row ? row->GetId() : std::nullopt;
    if (IsBlank(id)) {
        Debug::LogError("添加Row失败");
        return;
    }
    // Checked before either container changes, so the exception leaves map and order list in step.
    if (mRows.count(*id)) throw std::invalid_argument("An item with the same key has already been added. Key: " + *id);
    mRows.emplace(*id, std::move(row));
    mOrder.push_back(*id);
}

void ConfigUtil::ConfigTable::RemoveRow(const std::optional<std::string>& id) {
    if (IsBlank(id)) return;
    if (mRows.erase(*id)) std::erase(mOrder, *id);
}

// The new row has every named column set to null and is not yet part of the table; fill in the id
// or first column before passing it to AddRow.
std::shared_ptr<IConfigRow> ConfigUtil::ConfigTable::CreateRow() const {
    auto row = std::make_shared<ConfigRow>();
    for (const auto& f : fields) row->AddColumn(f, std::nullopt);
    return row;
}

// Writes the header and then the rows in insertion order, each ended by a line break, in the
// layout ParseTable reads.
std::string ConfigUtil::ConfigTable::ToString() const {
    const char* nl = LineBreak();
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) out += '\t';
        out += fields[i];
    }
    out += nl;
    for (const auto& id : mOrder) {
        out += mRows.at(id)->ToString();
        out += nl;
    }
    return out;
}

}  // namespace Tarvik
