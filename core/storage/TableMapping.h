#pragma once

#include "core/storage/SQLiteValue.h"
#include "core/support/OffsetDateTime.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace core {

// How a record type of ours maps onto a table: the table is named after the
// record type, each stored member is a column named after the member, and the
// first column is the integer key that the database assigns on insert.
// Each stored record type specialises RecordMapping<T> with
// `static const TableMapping<T>& Get();`.
template <class T>
struct RecordMapping;

namespace table_mapping_detail {

template <class V>
using Tag = std::type_identity<V>;

[[noreturn]] inline void Mismatch(const char* expected) {
    throw std::runtime_error(std::string("a stored value is not ") + expected);
}

inline int64_t AsInteger(const SQLiteValue& value) {
    if (std::holds_alternative<std::monostate>(value)) return 0;
    if (const auto* i = std::get_if<int64_t>(&value)) return *i;
    if (const auto* d = std::get_if<double>(&value)) return static_cast<int64_t>(*d);
    Mismatch("an integer");
}

// Identifiers come from our own constants, but are quoted all the same so that
// a member named like an SQL word still works.
inline std::string QuoteIdentifier(std::string_view identifier) {
    std::string quoted = "\"";
    for (char c : identifier) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

inline const char* SqlType(Tag<int32_t>) { return "INTEGER"; }
inline const char* SqlType(Tag<int64_t>) { return "INTEGER"; }
inline const char* SqlType(Tag<bool>) { return "INTEGER"; }
inline const char* SqlType(Tag<double>) { return "REAL"; }
inline const char* SqlType(Tag<float>) { return "REAL"; }
inline const char* SqlType(Tag<std::string>) { return "TEXT"; }
inline const char* SqlType(Tag<std::optional<std::string>>) { return "TEXT"; }
inline const char* SqlType(Tag<OffsetDateTime>) { return "INTEGER"; }  // UTC ticks

inline SQLiteValue ToSql(int32_t v) { return int64_t{v}; }
inline SQLiteValue ToSql(int64_t v) { return v; }
inline SQLiteValue ToSql(bool v) { return int64_t{v ? 1 : 0}; }
inline SQLiteValue ToSql(double v) { return v; }
inline SQLiteValue ToSql(float v) { return double{v}; }
inline SQLiteValue ToSql(const std::string& v) { return v; }
inline SQLiteValue ToSql(const std::optional<std::string>& v) {
    return v ? SQLiteValue(*v) : SQLiteValue(std::monostate{});
}
inline SQLiteValue ToSql(const OffsetDateTime& v) { return v.UtcTicks(); }

inline int32_t FromSql(const SQLiteValue& v, Tag<int32_t>) { return static_cast<int32_t>(AsInteger(v)); }
inline int64_t FromSql(const SQLiteValue& v, Tag<int64_t>) { return AsInteger(v); }
inline bool FromSql(const SQLiteValue& v, Tag<bool>) { return AsInteger(v) != 0; }
inline double FromSql(const SQLiteValue& v, Tag<double>) {
    if (const auto* d = std::get_if<double>(&v)) return *d;
    return static_cast<double>(AsInteger(v));
}
inline float FromSql(const SQLiteValue& v, Tag<float>) { return static_cast<float>(FromSql(v, Tag<double>{})); }
inline std::optional<std::string> FromSql(const SQLiteValue& v, Tag<std::optional<std::string>>) {
    if (std::holds_alternative<std::monostate>(v)) return std::nullopt;
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    Mismatch("a text");
}
inline std::string FromSql(const SQLiteValue& v, Tag<std::string>) {
    return FromSql(v, Tag<std::optional<std::string>>{}).value_or(std::string());
}
inline OffsetDateTime FromSql(const SQLiteValue& v, Tag<OffsetDateTime>) {
    if (std::holds_alternative<std::monostate>(v)) return OffsetDateTime();
    return OffsetDateTime::FromUtcTicks(AsInteger(v));
}

}  // namespace table_mapping_detail

template <class T>
class TableMapping {
public:
    struct Column {
        std::string name;
        std::string type;
        std::function<SQLiteValue(const T&)> read;
        std::function<void(T&, const SQLiteValue&)> write;
    };

    explicit TableMapping(std::string table) : table_(std::move(table)) {}

    // The integer primary key; must come first.
    template <class Get, class Set>
    TableMapping& Key(std::string name, Get get, Set set) {
        if (!columns_.empty()) throw std::logic_error("the key is the first column of a table");
        keyGet_ = [get](const T& record) { return static_cast<int32_t>(std::invoke(get, record)); };
        keySet_ = [set](T& record, int32_t id) { std::invoke(set, record, id); };
        return Member(std::move(name), get, set);
    }

    // A stored member: its getter gives the value, its setter takes it back.
    template <class Get, class Set>
    TableMapping& Member(std::string name, Get get, Set set) {
        namespace d = table_mapping_detail;
        using V = std::remove_cvref_t<std::invoke_result_t<Get, const T&>>;
        columns_.push_back({std::move(name), d::SqlType(d::Tag<V>{}),
                            [get](const T& record) { return d::ToSql(std::invoke(get, record)); },
                            [set](T& record, const SQLiteValue& value) {
                                std::invoke(set, record, d::FromSql(value, d::Tag<V>{}));
                            }});
        return *this;
    }

    const std::string& Table() const { return table_; }
    const std::vector<Column>& Columns() const { return columns_; }
    const Column& KeyColumn() const { return columns_.front(); }
    int32_t KeyOf(const T& record) const { return keyGet_(record); }
    void SetKey(T& record, int32_t id) const { keySet_(record, id); }

    const Column* Find(std::string_view name) const {
        for (const auto& column : columns_)
            if (column.name == name) return &column;
        return nullptr;
    }

private:
    std::string table_;
    std::vector<Column> columns_;
    std::function<int32_t(const T&)> keyGet_;
    std::function<void(T&, int32_t)> keySet_;
};

}  // namespace core
