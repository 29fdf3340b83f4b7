#pragma once

#include "core/storage/SQLiteStatement.h"
#include "core/storage/SQLiteValue.h"
#include "core/support/OffsetDateTime.h"

#include <cstdint>
#include <functional>
#include <memory>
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

// A stored value that its member cannot take: text where a number belongs,
// say, from a change of the file by other means than this app.
class StoredValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace table_mapping_detail {

template <class V>
using Tag = std::type_identity<V>;

[[noreturn]] inline void Mismatch(const char* expected) {
    throw StoredValueError(std::string("a stored value is not ") + expected);
}

using Type = SQLiteStatement::Type;

using Value = SQLiteStatement::Value;

inline int64_t IntegerOf(const Value& value) {
    switch (value.Kind()) {
        case Type::Integer: return value.Integer();
        case Type::Null: return 0;
        case Type::Real: return static_cast<int64_t>(value.Real());
        default: Mismatch("an integer");
    }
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

inline int32_t FromColumn(const Value& value, Tag<int32_t>) { return static_cast<int32_t>(IntegerOf(value)); }
inline int64_t FromColumn(const Value& value, Tag<int64_t>) { return IntegerOf(value); }
inline bool FromColumn(const Value& value, Tag<bool>) { return IntegerOf(value) != 0; }
inline double FromColumn(const Value& value, Tag<double>) {
    if (value.Kind() == Type::Real) return value.Real();
    return static_cast<double>(IntegerOf(value));
}
inline float FromColumn(const Value& value, Tag<float>) {
    return static_cast<float>(FromColumn(value, Tag<double>{}));
}
inline std::optional<std::string> FromColumn(const Value& value, Tag<std::optional<std::string>>) {
    switch (value.Kind()) {
        case Type::Null: return std::nullopt;
        case Type::Text:
        case Type::Blob: return std::string(value.Text());
        default: Mismatch("a text");
    }
}
inline std::string FromColumn(const Value& value, Tag<std::string>) {
    return FromColumn(value, Tag<std::optional<std::string>>{}).value_or(std::string());
}
inline OffsetDateTime FromColumn(const Value& value, Tag<OffsetDateTime>) {
    if (value.Kind() == Type::Null) return OffsetDateTime();
    return OffsetDateTime::FromUtcTicks(IntegerOf(value));
}

}  // namespace table_mapping_detail

template <class T>
class TableMapping {
public:
    struct Column {
        std::string name;
        std::string type;
        SQLiteValue (*read)(const T&);
        // Sets the member from column `index` of the statement's current row;
        // throws StoredValueError when the value does not fit.
        void (*load)(T&, const SQLiteStatement&, int);
    };

    explicit TableMapping(std::string table) : table_(std::move(table)) {}

    // The integer primary key; must come first.
    template <auto Get, auto Set>
    TableMapping& Key(std::string name) {
        if (!columns_.empty()) throw std::logic_error("the key is the first column of a table");
        keyGet_ = [](const T& record) { return static_cast<int32_t>(std::invoke(Get, record)); };
        keySet_ = [](T& record, int32_t id) { std::invoke(Set, record, id); };
        return Member<Get, Set>(std::move(name));
    }

    // A stored member: its getter gives the value, its setter takes it back.
    // Both are template arguments so that a loaded row goes straight into the
    // record, without a call through a pointer for every value.
    template <auto Get, auto Set>
    TableMapping& Member(std::string name) {
        namespace d = table_mapping_detail;
        using V = std::remove_cvref_t<std::invoke_result_t<decltype(Get), const T&>>;
        columns_.push_back({std::move(name), d::SqlType(d::Tag<V>{}),
                            [](const T& record) { return d::ToSql(std::invoke(Get, record)); },
                            [](T& record, const SQLiteStatement& row, int index) {
                                std::invoke(Set, record, d::FromColumn(row.At(index), d::Tag<V>{}));
                            }});
        return *this;
    }

    // How a record to be loaded is made, for a type whose default constructor
    // does work that the loaded row's values undo.
    template <auto Make>
    TableMapping& MadeBy() {
        make_ = [] { return std::shared_ptr<T>(Make()); };
        return *this;
    }

    std::shared_ptr<T> Make() const { return make_(); }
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
    std::shared_ptr<T> (*make_)() = [] { return std::make_shared<T>(); };
    int32_t (*keyGet_)(const T&) = nullptr;
    void (*keySet_)(T&, int32_t) = nullptr;
};

}  // namespace core
