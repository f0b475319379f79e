#include <filesystem>

#include "store/task_store.h"

void TaskStore::AttachUndoJournal() {
    std::lock_guard lock(m_csConnection);
    if (m_sDataDir.empty() || !m_db.IsOpen()) return;
    std::vector<SProperty> rows;
    if (QueryRows("PRAGMA database_list;", {}, rows) != WX_OK) return;
    for (const SProperty& row : rows)
        if (RowText(row, "name") == "undo") return;
    const std::string saved = m_sLastError;
    const std::string file = (std::filesystem::path(m_sDataDir) / kUndoDbFile).string();
    // Losing the journal loses only the chance to undo: a file that cannot be
    // opened leaves the store working without it.
    if (ExecSql("ATTACH DATABASE ? AS undo;", {file}) == WX_OK) {
        ExecScript("PRAGMA undo.journal_mode=WAL; PRAGMA undo.synchronous=NORMAL;");
        ExecScript(
            "CREATE TABLE IF NOT EXISTS undo.undo_journal ( [number] INTEGER PRIMARY KEY "
            "AUTOINCREMENT, [entry] TEXT NOT NULL );");
    }
    m_sLastError = saved;
}

// The journal and the task table are two files: a change of both is atomic
// in each, not across them. An undo that is applied but still listed is
// harmless when applied again, because an undo gives back only the fields
// that still hold what the change set.
WxResult TaskStore::AppendUndoEntry(const std::string& entry, std::size_t keep) {
    std::lock_guard lock(m_csStore);
    StoreTransaction transaction(*this);
    WxResult status = transaction.Status();
    if (status == WX_OK)
        status = ExecSql("INSERT INTO undo.undo_journal (entry) VALUES (?);", {entry});
    if (status == WX_OK)
        status = ExecSql(
            "DELETE FROM undo.undo_journal WHERE number NOT IN "
            "(SELECT number FROM undo.undo_journal ORDER BY number DESC LIMIT ?);",
            {static_cast<std::int64_t>(keep)});
    if (status == WX_OK) status = transaction.Commit();
    return status;
}

WxResult TaskStore::LastUndoEntry(std::int64_t& number, std::string& entry) {
    std::vector<SProperty> rows;
    WxResult status = QueryRows(
        "SELECT number, entry FROM undo.undo_journal ORDER BY number DESC LIMIT 1;", {}, rows);
    if (status != WX_OK) return status;
    if (rows.empty()) return WX_ERROR_NOT_FOUND;
    number = RowInt64(rows.front(), "number");
    entry = RowText(rows.front(), "entry");
    return WX_OK;
}

WxResult TaskStore::RemoveUndoEntry(std::int64_t number) {
    return ExecSql("DELETE FROM undo.undo_journal WHERE number = ?;", {number});
}
