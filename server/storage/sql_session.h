#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "server/result.h"

namespace wexo::server::sql {

// Statements use $1, $2, ... for their parameters on every backend; values
// are always bound, never written into the text.
using Param = std::variant<std::int64_t, std::string>;
using Params = std::vector<Param>;

// A query's answer as text cells; NULL reads as "".
class Rows {
public:
    Rows() = default;
    explicit Rows(std::size_t columns) : m_columns(columns) {}

    std::size_t size() const { return m_columns ? m_cells.size() / m_columns : 0; }
    bool empty() const { return size() == 0; }
    const std::string& Text(std::size_t row, std::size_t column) const {
        return m_cells[row * m_columns + column];
    }
    std::int64_t Int(std::size_t row, std::size_t column) const;

    void Add(std::string cell) { m_cells.push_back(std::move(cell)); }
    void Reserve(std::size_t rows) { m_cells.reserve(rows * m_columns); }

private:
    std::size_t m_columns = 0;
    std::vector<std::string> m_cells;
};

enum class Transaction {
    kWrite,         // takes the write lock at once (SQLite) / plain BEGIN (PostgreSQL)
    kRelaxedWrite,  // the same, for writes whose loss in a crash is harmless: not flushed
    kSnapshot,      // a read-only, consistent view for several statements
};

// One connection to the database, used by one thread at a time.
class Session {
public:
    virtual ~Session() = default;

    virtual Result<void> Execute(std::string_view sql, const Params& params = {}) = 0;
    virtual Result<Rows> Query(std::string_view sql, const Params& params = {}) = 0;

    virtual Result<void> Begin(Transaction kind) = 0;
    virtual Result<void> Commit() = 0;
    virtual void Rollback() = 0;

    // True when the connection is lost and must not be reused.
    virtual bool Broken() const { return false; }
};

}  // namespace wexo::server::sql
