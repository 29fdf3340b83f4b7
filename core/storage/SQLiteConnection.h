#pragma once

#include "core/storage/SQLiteStatement.h"
#include "core/storage/SQLiteValue.h"
#include "core/storage/TableMapping.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>


namespace core {

// One open SQLite database and the typed record operations on it. Every value
// is a bound parameter; SQL text is made only from the mappings' names. Not
// thread-safe: a connection is used by one thread at a time.
class SQLiteConnection {
public:
    // Opens read-write and creates the file when missing. Throws SQLiteError.
    explicit SQLiteConnection(const std::filesystem::path& path);
    ~SQLiteConnection();
    SQLiteConnection(const SQLiteConnection&) = delete;
    SQLiteConnection& operator=(const SQLiteConnection&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    SQLiteStatement Prepare(std::string_view sql);
    // Runs a statement; returns the number of rows it changed.
    int Execute(std::string_view sql, const std::vector<SQLiteValue>& parameters = {});
    // The first value of the first row; none when there is no row.
    std::optional<SQLiteValue> ExecuteScalar(std::string_view sql, const std::vector<SQLiteValue>& parameters = {});
    int64_t LastInsertRowId() const;

    // The record's table with its key assigned by the database (never reused,
    // starting at 1). Nothing happens when the table is already there.
    template <class T>
    void CreateTable() {
        const auto& mapping = RecordMapping<T>::Get();
        std::string sql = "CREATE TABLE IF NOT EXISTS " + Quote(mapping.Table()) + " (";
        bool first = true;
        for (const auto& column : mapping.Columns()) {
            if (!first) sql += ", ";
            sql += Quote(column.name) + " " + column.type;
            if (first) sql += " PRIMARY KEY AUTOINCREMENT NOT NULL";
            first = false;
        }
        Execute(sql + ")");
    }

    // Inserts every column but the key and writes the new key into the record.
    template <class T>
    void Insert(T& record) {
        const auto& mapping = RecordMapping<T>::Get();
        const auto& columns = mapping.Columns();
        std::string names, places;
        std::vector<SQLiteValue> values;
        for (std::size_t i = 1; i < columns.size(); ++i) {
            names += (i > 1 ? ", " : "") + Quote(columns[i].name);
            places += i > 1 ? ", ?" : "?";
            values.push_back(columns[i].read(record));
        }
        Execute("INSERT INTO " + Quote(mapping.Table()) + " (" + names + ") VALUES (" + places + ")", values);
        mapping.SetKey(record, static_cast<int32_t>(LastInsertRowId()));
    }

    // Rewrites the row with the record's key; returns the rows changed (0 or 1).
    template <class T>
    int Update(const T& record) {
        const auto& mapping = RecordMapping<T>::Get();
        const auto& columns = mapping.Columns();
        std::string assignments;
        std::vector<SQLiteValue> values;
        for (std::size_t i = 1; i < columns.size(); ++i) {
            assignments += (i > 1 ? ", " : "") + Quote(columns[i].name) + " = ?";
            values.push_back(columns[i].read(record));
        }
        values.push_back(int64_t{mapping.KeyOf(record)});
        return Execute("UPDATE " + Quote(mapping.Table()) + " SET " + assignments + " WHERE " +
                           Quote(mapping.KeyColumn().name) + " = ?",
                       values);
    }

    // Rewrites only the named members of the record's row, leaving its other
    // columns as stored; returns the rows changed (0 or 1).
    template <class T>
    int UpdateMembers(const T& record, std::initializer_list<std::string_view> members) {
        const auto& mapping = RecordMapping<T>::Get();
        std::string assignments;
        std::vector<SQLiteValue> values;
        for (const auto member : members) {
            const auto* column = mapping.Find(member);
            if (!column) throw std::invalid_argument(mapping.Table() + " has no member " + std::string(member));
            assignments += (values.empty() ? "" : ", ") + Quote(member) + " = ?";
            values.push_back(column->read(record));
        }
        values.push_back(int64_t{mapping.KeyOf(record)});
        return Execute("UPDATE " + Quote(mapping.Table()) + " SET " + assignments + " WHERE " +
                           Quote(mapping.KeyColumn().name) + " = ?",
                       values);
    }

    // Returns the rows deleted (0 or 1).
    template <class T>
    int Delete(int32_t key) {
        const auto& mapping = RecordMapping<T>::Get();
        return Execute("DELETE FROM " + Quote(mapping.Table()) + " WHERE " + Quote(mapping.KeyColumn().name) + " = ?",
                       {int64_t{key}});
    }

    // Every row in table order (the order of insertion). A row holding a value
    // that its member cannot take throws StoredValueError; given `unreadable`,
    // such a row is left out and counted there instead, and the rest is read.
    template <class T>
    std::vector<std::shared_ptr<T>> QueryAll(std::size_t* unreadable = nullptr) {
        const auto& mapping = RecordMapping<T>::Get();
        // Keys count from 1, so the highest is room enough for every row: the
        // list is made once rather than grown.
        const auto highest = ExecuteScalar("SELECT max(" + Quote(mapping.KeyColumn().name) + ") FROM " +
                                           Quote(mapping.Table()));
        const auto* rows = highest ? std::get_if<int64_t>(&*highest) : nullptr;
        return Query<T>(SelectFrom(mapping) + OrderByKey(mapping), {}, unreadable,
                        rows && *rows > 0 ? static_cast<std::size_t>(std::min<int64_t>(*rows, kMostReserved)) : 0);
    }

    // QueryAll's rows handed to `take` one by one as they are read, for a
    // reader that keeps few of them or files them elsewhere.
    template <class T, class Take>
    void ForEachRow(Take&& take, std::size_t* unreadable = nullptr) {
        const auto& mapping = RecordMapping<T>::Get();
        Read<T>(SelectFrom(mapping) + OrderByKey(mapping), {}, take, unreadable);
    }

    // The rows whose `member` equals `value`, in table order.
    template <class T>
    std::vector<std::shared_ptr<T>> QueryWhere(std::string_view member, const SQLiteValue& value) {
        const auto& mapping = RecordMapping<T>::Get();
        if (!mapping.Find(member))
            throw std::invalid_argument(mapping.Table() + " has no member " + std::string(member));
        return Query<T>(SelectFrom(mapping) + " WHERE " + Quote(member) + " = ?" + OrderByKey(mapping), {value});
    }

private:
    static std::string Quote(std::string_view identifier) { return table_mapping_detail::QuoteIdentifier(identifier); }

    template <class T>
    static std::string SelectFrom(const TableMapping<T>& mapping) {
        std::string sql = "SELECT ";
        bool first = true;
        for (const auto& column : mapping.Columns()) {
            sql += (first ? "" : ", ") + Quote(column.name);
            first = false;
        }
        return sql + " FROM " + Quote(mapping.Table());
    }

    template <class T>
    static std::string OrderByKey(const TableMapping<T>& mapping) {
        return " ORDER BY " + Quote(mapping.KeyColumn().name);
    }

    // A key written by other means could claim any number of rows.
    static constexpr int64_t kMostReserved = 1 << 20;

    template <class T>
    std::vector<std::shared_ptr<T>> Query(const std::string& sql, const std::vector<SQLiteValue>& parameters,
                                          std::size_t* unreadable = nullptr, std::size_t expected = 0) {
        std::vector<std::shared_ptr<T>> records;
        records.reserve(expected);
        const auto keep = [&records](std::shared_ptr<T> record) { records.push_back(std::move(record)); };
        Read<T>(sql, parameters, keep, unreadable);
        return records;
    }

    template <class T, class Take>
    void Read(const std::string& sql, const std::vector<SQLiteValue>& parameters, Take& take,
              std::size_t* unreadable) {
        const auto& mapping = RecordMapping<T>::Get();
        const auto& columns = mapping.Columns();
        const int count = static_cast<int>(columns.size());
        SQLiteStatement statement = Prepare(sql);
        statement.BindAll(parameters);
        while (statement.Step()) {
            auto record = mapping.Make();
            try {
                for (int i = 0; i < count; ++i) columns[static_cast<std::size_t>(i)].load(*record, statement, i);
            } catch (const StoredValueError&) {
                if (!unreadable) throw;
                ++*unreadable;
                continue;
            }
            take(std::move(record));
        }
    }

    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
};

}  // namespace core
