/*
 * TaskStore's handling of projects, contexts, tags and contacts. It loads them into maps keyed by
 * name (contacts by email), writes them to the database and the maps together, lists them, and
 * reads and clears their status_log marks. The add, update, delete and mark-clearing methods hold
 * m_csStore and touch a map only after the SQL succeeded, then call Changed(). The List methods
 * and ContactName use try_to_lock and give up when the lock is busy. Records are stored with
 * status_log cleared.
 */
#include <algorithm>

#include "base/name_order.h"
#include "row_reader.h"
#include "store/task_store.h"

namespace {

// Returns a non-owning pointer, or nullptr; it stays valid only while the entry remains in the
// map.
template <typename Record>
Record* FindIn(const std::map<std::string, std::unique_ptr<Record>>& map, const std::string& key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : it->second.get();
}

// Adapts wexo::SortByName to a record type by passing the member that holds the name.
template <typename Record>
void SortByName(std::vector<Record*>& list, std::string Record::*name) {
    wexo::SortByName(list, [name](const Record* r) -> const std::string& { return r->*name; });
}

}  // namespace

// QueryRecords is given a factory that is called with the query. It builds one RowReader, so
// column names are looked up once, and returns the per-row callback that reads each row with that
// reader. Each row lands in map under its key member. A later row with the same key replaces the
// earlier one, and the map is not emptied first.
template <typename Record>
WxResult TaskStore::LoadSideList(const char* sql,
                                 std::map<std::string, std::unique_ptr<Record>>& map,
                                 std::string Record::*key) {
    const char* codePage = StoredTextCodePage();
    return QueryRecords(sql, [&, codePage](const CppSQLite3Query& query) {
        return [&, reader = RowReader<Record>(query, codePage)](const CppSQLite3Query&) {
            auto record = std::make_unique<Record>();
            reader.Read(*record);
            std::string name = (*record).*key;
            map[std::move(name)] = std::move(record);
        };
    });
}

// ORDER BY fixes only the read order; the map orders entries by name, and with duplicate names the
// last row read wins.
WxResult TaskStore::LoadProjects() {
    return LoadSideList("SELECT * FROM project ORDER BY position", m_projects,
                        &ProjectRecord::sName);
}

WxResult TaskStore::LoadContexts() {
    return LoadSideList("SELECT * FROM context ORDER BY position;", m_contexts,
                        &ContextRecord::sName);
}

WxResult TaskStore::LoadTags() {
    return LoadSideList("SELECT * FROM tag ORDER BY rank;", m_tags, &TagRecord::sName);
}

// Contacts are keyed by email, so UpdateContact and DeleteContact take an email.
WxResult TaskStore::LoadContacts() {
    return LoadSideList("SELECT * FROM contact ORDER BY name", m_contacts, &ContactRecord::sEmail);
}

// On success the record moves into m_projects under its name, replacing any entry with that name;
// on failure it is destroyed with p.
WxResult TaskStore::AddProject(std::unique_ptr<ProjectRecord> p) {
    std::lock_guard lock(m_csStore);
    p->sStatusLog.clear();
    WxResult status = ExecSql(
        "INSERT INTO project (name, completed, created, deleted, position, status_log) VALUES "
        "(?,?,?,?,?,?);",
        {p->sName, p->tCompleted, p->tCreated, p->tDeleted, std::int64_t{p->nPosition},
         p->sStatusLog});
    if (status == WX_OK) {
        m_projects[p->sName] = std::move(p);
        Changed();
    }
    return status;
}

// Returns WX_ERROR_NOT_FOUND before touching the database when oldName is not loaded.
WxResult TaskStore::UpdateProject(const std::string& oldName, std::unique_ptr<ProjectRecord> p) {
    std::lock_guard lock(m_csStore);
    if (!FindIn(m_projects, oldName)) return WX_ERROR_NOT_FOUND;
    p->sStatusLog.clear();
    WxResult status = ExecSql(
        "UPDATE project SET name = ?, completed = ?, created = ?, deleted = ?, position = ?, "
        "status_log = ? "
        "where name = ?",
        {p->sName, p->tCompleted, p->tCreated, p->tDeleted, std::int64_t{p->nPosition},
         p->sStatusLog, oldName});
    if (status != WX_OK) return status;
    // The erase must come before the insert; in the other order, an update that keeps the name
    // would remove the new entry.
    m_projects.erase(oldName);
    m_projects[p->sName] = std::move(p);
    Changed();
    return WX_OK;
}

WxResult TaskStore::DeleteProject(const std::string& name) {
    std::lock_guard lock(m_csStore);
    if (!FindIn(m_projects, name)) return WX_ERROR_NOT_FOUND;
    WxResult status = ExecSql("DELETE FROM project where name = ?;", {name});
    if (status == WX_OK) {
        m_projects.erase(name);
        Changed();
    }
    return status;
}

WxResult TaskStore::AddContext(std::unique_ptr<ContextRecord> c) {
    std::lock_guard lock(m_csStore);
    c->sStatusLog.clear();
    WxResult status = ExecSql(
        "INSERT INTO context( name, created, deleted, position, status_log) VALUES(?, ?, ?, ?, ?);",
        {c->sName, c->tCreated, c->tDeleted, std::int64_t{c->nPosition}, c->sStatusLog});
    if (status == WX_OK) {
        m_contexts[c->sName] = std::move(c);
        Changed();
    }
    return status;
}

WxResult TaskStore::UpdateContext(const std::string& oldName, std::unique_ptr<ContextRecord> c) {
    std::lock_guard lock(m_csStore);
    if (!FindIn(m_contexts, oldName)) return WX_ERROR_NOT_FOUND;
    c->sStatusLog.clear();
    WxResult status = ExecSql(
        "UPDATE context SET name = ?, created = ?, deleted = ?, position= ?, status_log = ? where "
        "name=?;",
        {c->sName, c->tCreated, c->tDeleted, std::int64_t{c->nPosition}, c->sStatusLog, oldName});
    if (status != WX_OK) return status;
    m_contexts.erase(oldName);
    m_contexts[c->sName] = std::move(c);
    Changed();
    return WX_OK;
}

// Unlike DeleteProject and DeleteTag, this keeps the row, stamps deleted with the current time and
// empties status_log, then drops the context from m_contexts. It has no not-found check, so the
// UPDATE runs for any name.
WxResult TaskStore::RemoveContext(const std::string& name) {
    std::lock_guard lock(m_csStore);
    WxResult status = ExecSql("UPDATE context SET deleted = ?, status_log = ? where name = ?;",
                              {wexo::Now(), std::string_view(), name});
    if (status == WX_OK) {
        m_contexts.erase(name);
        Changed();
    }
    return status;
}

WxResult TaskStore::AddTag(std::unique_ptr<TagRecord> t) {
    std::lock_guard lock(m_csStore);
    t->sStatusLog.clear();
    WxResult status = ExecSql(
        "INSERT INTO tag( name, created, deleted, rank, status_log) VALUES (?, ?, ?, ?, ?);",
        {t->sName, t->tCreated, t->tDeleted, std::int64_t{t->nRank}, t->sStatusLog});
    if (status == WX_OK) {
        m_tags[t->sName] = std::move(t);
        Changed();
    }
    return status;
}

WxResult TaskStore::UpdateTag(const std::string& oldName, std::unique_ptr<TagRecord> t) {
    std::lock_guard lock(m_csStore);
    if (!FindIn(m_tags, oldName)) return WX_ERROR_NOT_FOUND;
    t->sStatusLog.clear();
    WxResult status = ExecSql(
        "UPDATE tag SET name = ?, created = ?, deleted = ?, rank = ?, status_log = ? where name "
        "=?;",
        {t->sName, t->tCreated, t->tDeleted, std::int64_t{t->nRank}, t->sStatusLog, oldName});
    if (status != WX_OK) return status;
    m_tags.erase(oldName);
    m_tags[t->sName] = std::move(t);
    Changed();
    return WX_OK;
}

WxResult TaskStore::DeleteTag(const std::string& name) {
    std::lock_guard lock(m_csStore);
    if (!FindIn(m_tags, name)) return WX_ERROR_NOT_FOUND;
    WxResult status = ExecSql("DELETE FROM tag where name = ?;", {name});
    if (status == WX_OK) {
        m_tags.erase(name);
        Changed();
    }
    return status;
}

WxResult TaskStore::AddContact(std::unique_ptr<ContactRecord> c) {
    std::lock_guard lock(m_csStore);
    c->sStatusLog.clear();
    WxResult status = ExecSql(
        "INSERT INTO contact( email, birthday, notes, name, phone, status, deleted, created, "
        "updated, status_log) "
        "VALUES(?, ?,?,?,?,?,?,?,?,?);",
        {c->sEmail, c->sBirthday, c->sNotes, c->sName, c->sPhone, c->sStatus, c->tDeleted,
         c->tCreated, c->tUpdated, c->sStatusLog});
    if (status == WX_OK) {
        m_contacts[c->sEmail] = std::move(c);
        Changed();
    }
    return status;
}

WxResult TaskStore::UpdateContact(const std::string& oldEmail, std::unique_ptr<ContactRecord> c) {
    std::lock_guard lock(m_csStore);
    if (!FindIn(m_contacts, oldEmail)) return WX_ERROR_NOT_FOUND;
    c->sStatusLog.clear();
    WxResult status = ExecSql(
        "UPDATE contact SET email = ?, birthday = ?, notes = ?,name = ?, phone = ?, status = ?, "
        "deleted = ?, "
        "created = ?, updated = ?, status_log = ? where email = ?",
        {c->sEmail, c->sBirthday, c->sNotes, c->sName, c->sPhone, c->sStatus, c->tDeleted,
         c->tCreated, c->tUpdated, c->sStatusLog, oldEmail});
    if (status != WX_OK) return status;
    m_contacts.erase(oldEmail);
    m_contacts[c->sEmail] = std::move(c);
    Changed();
    return WX_OK;
}

WxResult TaskStore::DeleteContact(const std::string& email) {
    std::lock_guard lock(m_csStore);
    if (!FindIn(m_contacts, email)) return WX_ERROR_NOT_FOUND;
    WxResult status = ExecSql("DELETE FROM contact where email = ?;", {email});
    if (status == WX_OK) {
        m_contacts.erase(email);
        Changed();
    }
    return status;
}

// Appends projects that are neither completed nor deleted, then sorts the whole list by name,
// earlier entries included, and returns its size. When the lock is busy, it returns at once with
// list unchanged.
size_t TaskStore::ListProjects(std::vector<ProjectRecord*>& list) const {
    std::unique_lock lock(m_csStore, std::try_to_lock);
    if (!lock) return list.size();
    for (const auto& [name, p] : m_projects)
        if (p->tCompleted == 0 && p->tDeleted == 0) list.push_back(p.get());
    SortByName(list, &ProjectRecord::sName);
    return list.size();
}

size_t TaskStore::ListContexts(std::vector<ContextRecord*>& list) const {
    std::unique_lock lock(m_csStore, std::try_to_lock);
    if (!lock) return list.size();
    // Contexts have no completed time; only deleted ones are skipped.
    for (const auto& [name, c] : m_contexts)
        if (c->tDeleted == 0) list.push_back(c.get());
    SortByName(list, &ContextRecord::sName);
    return list.size();
}

size_t TaskStore::ListTags(std::vector<TagRecord*>& list) const {
    std::unique_lock lock(m_csStore, std::try_to_lock);
    if (!lock) return list.size();
    // Tags are listed without any filter.
    for (const auto& [name, t] : m_tags) list.push_back(t.get());
    SortByName(list, &TagRecord::sName);
    return list.size();
}

// Returns false when the lock is busy, the email is unknown or the contact's name is empty; name
// changes only when true is returned.
bool TaskStore::ContactName(const std::string& email, std::string& name) const {
    std::unique_lock lock(m_csStore, std::try_to_lock);
    if (!lock) return false;
    const ContactRecord* contact = FindIn(m_contacts, email);
    if (!contact || contact->sName.empty()) return false;
    name = contact->sName;
    return true;
}

// Empties every in-memory task and side-list collection under the lock, after ForgetChanges; the
// database is left as it is.
void TaskStore::FreeCollections() {
    std::lock_guard lock(m_csStore);
    ForgetChanges();
    m_taskIndex.clear();
    m_mapActive.clear();
    m_mapCompleted.clear();
    m_mapTrash.clear();
    m_mapRemoved.clear();
    m_reminders.clear();
    m_assignItems.clear();
    m_projects.clear();
    m_contexts.clear();
    m_tags.clear();
    m_contacts.clear();
}

// Reads marked rows from the database rather than from m_projects and appends them without taking
// the store lock. On a query failure, projects is left unchanged.
WxResult TaskStore::MarkedProjects(std::vector<ProjectRecord>& projects) {
    std::vector<SProperty> rows;
    WxResult status = QueryRows("SELECT * FROM project WHERE status_log !=''", {}, rows);
    if (status != WX_OK) return status;
    // StoredTextCodePage is called again for each row.
    for (const SProperty& row : rows) projects.push_back(ReadProjectRow(row, StoredTextCodePage()));
    return WX_OK;
}

WxResult TaskStore::MarkedContexts(std::vector<ContextRecord>& contexts) {
    std::vector<SProperty> rows;
    WxResult status = QueryRows("SELECT * FROM context WHERE status_log !=''", {}, rows);
    if (status != WX_OK) return status;
    for (const SProperty& row : rows) contexts.push_back(ReadContextRow(row, StoredTextCodePage()));
    return WX_OK;
}

// Clears the mark in the database and then in the loaded record, if there is one; a name that is
// not loaded still succeeds when the UPDATE does.
WxResult TaskStore::ClearProjectMark(const std::string& name) {
    std::lock_guard lock(m_csStore);
    WxResult status = ExecSql("UPDATE project SET status_log = '' WHERE name = ?;", {name});
    if (status != WX_OK) return status;
    if (ProjectRecord* p = FindIn(m_projects, name)) p->sStatusLog.clear();
    return WX_OK;
}

WxResult TaskStore::ClearContextMark(const std::string& name) {
    std::lock_guard lock(m_csStore);
    WxResult status = ExecSql("UPDATE context SET status_log = '' WHERE name = ?;", {name});
    if (status != WX_OK) return status;
    if (ContextRecord* c = FindIn(m_contexts, name)) c->sStatusLog.clear();
    return WX_OK;
}
