#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

#include "store/cppsqlite3.h"
#include "store/records.h"
#include "store/task_store.h"

namespace wexo::test {

// A connection of its own to a store's database file: tests read rows and
// break tables behind the store's back through it, as another process
// would. Header only; the test links the store.
class SqlProbe {
public:
    explicit SqlProbe(const TaskStore& store) : SqlProbe(store.DatabasePath()) {}
    explicit SqlProbe(const std::string& path) { m_db.Open(path); }

    // Runs every statement of the text; false (with Error()) on failure.
    bool Exec(const std::string& sql) {
        try {
            m_db.ExecStatements(sql);
            return true;
        } catch (const CppSQLite3Exception& e) {
            m_sError = e.Message();
            return false;
        }
    }

    // The rows of one query, a NULL column absent; params bind to its "?".
    std::vector<SProperty> Rows(const std::string& sql,
                                std::initializer_list<SqlValue> params = {}) {
        std::vector<SProperty> rows;
        try {
            CppSQLite3Statement statement(m_db.Handle(), sql);
            int index = 1;
            for (const SqlValue& value : params) {
                if (const auto* n = std::get_if<std::int64_t>(&value))
                    statement.Bind(index, *n);
                else if (const auto* s = std::get_if<std::string_view>(&value))
                    statement.Bind(index, *s);
                else
                    statement.BindNull(index);
                ++index;
            }
            CppSQLite3Query query = statement.Query();
            while (!query.AtEnd()) {
                SProperty row;
                for (int i = 0; i < query.ColumnCount(); ++i)
                    if (const char* text = query.ColumnText(i))
                        row.emplace(query.ColumnName(i), text);
                rows.push_back(std::move(row));
                query.StepRow();
            }
        } catch (const CppSQLite3Exception& e) {
            m_sError = e.Message();
        }
        return rows;
    }

    const std::string& Error() const { return m_sError; }

private:
    CppSQLite3DB m_db;
    std::string m_sError;
};

}  // namespace wexo::test
