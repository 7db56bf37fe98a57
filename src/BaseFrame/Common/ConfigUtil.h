#pragma once
// The two tab-separated text formats: key/value text and tables (header of field names, row id first).
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "BaseFrame/Common/IConfigTable.h"

namespace Tarvik {

class ConfigUtil {
public:
    using KVDictionary = std::map<std::string, std::string>;

    class ConfigRow : public IConfigRow {
    public:
        std::optional<std::string> GetId() override;
        std::string GetColumnValue(const std::string& column) const override;
        void SetColumnValue(const std::string& column, std::optional<std::string> value) override;
        void ForEachColumn(const ColumnIterator& iterator) const override;
        std::string ToString() const override;
        // Appends a column; ignored for a blank field name.
        void AddColumn(const std::optional<std::string>& id, std::optional<std::string> value);

        std::optional<std::string> id;

    private:
        std::vector<std::pair<std::string, std::optional<std::string>>> mCols;
    };

    class ConfigTable : public IConfigTable {
    public:
        std::shared_ptr<IConfigRow> Find(const std::optional<std::string>& id) const override;
        void ForEachRow(const RowIterator& iterator) const override;
        void AddRow(std::shared_ptr<IConfigRow> row) override;
        void RemoveRow(const std::optional<std::string>& id) override;
        std::shared_ptr<IConfigRow> CreateRow() const override;
        std::string ToString() const override;
        size_t RowCount() const { return mOrder.size(); }

        std::vector<std::string> fields;

    private:
        static std::shared_ptr<IConfigRow> InvalidRow();
        std::unordered_map<std::string, std::shared_ptr<IConfigRow>> mRows;
        std::vector<std::string> mOrder;
    };

    // Throws std::invalid_argument when a key occurs twice.
    static KVDictionary ParseKVPair(std::string_view txt);
    // Throws std::invalid_argument when a row id occurs twice.
    static std::unique_ptr<IConfigTable> ParseTable(std::string_view txt);
    // Null (with an error log) for an empty field list.
    static std::unique_ptr<IConfigTable> CreateTable(const std::vector<std::string>& fields);
    static void ExportTable(const std::string& path, const IConfigTable* table);

    // One "key<TAB>value" line per pair in the container's order; a null value is written empty.
    template <class Dict>
    static std::string KVPairToString(const Dict* dic) {
        if (!dic) return {};
        std::string out;
        for (const auto& [k, v] : *dic) {
            out += TextOf(k);
            out += '\t';
            out += TextOf(v);
            out += LineBreak();
        }
        return out;
    }
    template <class Dict>
    static std::string KVPairToString(const Dict& dic) { return KVPairToString(&dic); }

    // The platform's line break: CR LF on Windows, LF elsewhere.
    static const char* LineBreak();
    // Splits on LF, CR and CR LF (a final line break ends the last line).
    static std::vector<std::string_view> SplitLines(std::string_view txt);
    static std::vector<std::string_view> Split(std::string_view s, char sep);
    // Unicode white space (UTF-8) removed at both ends; blank: nothing else.
    static std::string_view Trim(std::string_view s);
    static bool IsBlank(std::string_view s) { return Trim(s).empty(); }
    static bool IsBlank(const std::string& s) { return IsBlank(std::string_view(s)); }
    static bool IsBlank(const char* s) { return !s || IsBlank(std::string_view(s)); }
    static bool IsBlank(const std::optional<std::string>& s) { return !s || IsBlank(std::string_view(*s)); }

private:
    template <class V>
    static std::string TextOf(const V& v) {
        if constexpr (std::is_convertible_v<const V&, std::string_view>) {
            return std::string(std::string_view(v));
        } else if constexpr (requires { v.has_value(); *v; }) {
            return v.has_value() ? TextOf(*v) : std::string();
        } else {
            return std::to_string(v);
        }
    }
};

}  // namespace Tarvik
