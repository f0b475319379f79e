/*
 * Builds the JSON bodies of the API's answers on one line, with UTF-8 written as is. Small answers
 * go through a fresh writer each. The sync answer is assembled as text around a single reused
 * writer, which turns each record into JSON and appends it to one string.
 */
#include "server/answers.h"

#include <json/writer.h>

#include <memory>
#include <sstream>

#include "wire/record_writers.h"
#include "wire/settings_answer.h"
#include "wire/wire_time.h"

namespace wexo::server {

namespace {

class CompactWriter {
public:
    CompactWriter() {
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        builder["emitUTF8"] = true;
        m_writer.reset(builder.newStreamWriter());
    }

    void Append(const Json::Value& value, std::string& out) {
        // The stream is emptied before each write, so one writer can be reused for many records
        // without earlier output being repeated.
        m_stream.str(std::string());
        m_writer->write(value, &m_stream);
        out += m_stream.str();
    }

    std::string Write(const Json::Value& value) {
        std::string out;
        Append(value, out);
        return out;
    }

private:
    std::unique_ptr<Json::StreamWriter> m_writer;
    std::ostringstream m_stream;
};

template <class Records, class ToValue>
void AppendCollection(CompactWriter& writer, const char* name, const Records& records,
                      ToValue toValue, std::string& out) {
    // Produces "name":{"entries":[...]} with the entries separated by commas. For example, two
    // records give "tasks":{"entries":[A,B]}, and none give "entries":[].
    out += '"';
    out += name;
    out += "\":{\"entries\":[";
    bool first = true;
    for (const auto& record : records) {
        if (!first) out += ',';
        first = false;
        writer.Append(toValue(record), out);
    }
    out += "]}";
}

Json::Value TaskEntry(const StoredTask& stored, bool withRevision) {
    // The stored reminders and assignment items sit beside the record, while TaskToValue reads
    // them through the record's pointer lists. The copy's lists are therefore rebuilt to point at
    // the stored ones, which stay alive for the call below.
    TaskRecord t = stored.record;
    t.vReminders.clear();
    t.vAssignItems.clear();
    for (const ReminderRecord& r : stored.vReminders)
        t.vReminders.push_back(const_cast<ReminderRecord*>(&r));
    for (const AssignItem& i : stored.vAssignItems)
        t.vAssignItems.push_back(const_cast<AssignItem*>(&i));
    Json::Value entry = TaskToValue(t, WireForm::Answer);
    // The revision is added only when asked for.
    if (withRevision) entry["revision"] = Json::Int64(stored.nRevision);
    return entry;
}

}  // namespace

std::string WriteTaskEntry(const StoredTask& task) {
    return CompactWriter().Write(TaskEntry(task, true));
}

std::string WriteRevisionAnswer(std::int64_t revision) {
    Json::Value v(Json::objectValue);
    v["revision"] = Json::Int64(revision);
    return CompactWriter().Write(v);
}

std::string WriteSyncAnswer(const ChangeSet& changes, bool withRevisions) {
    CompactWriter writer;
    // server_time comes first, then resources, with projects, contexts, tags, contacts and tasks
    // always in that order.
    std::string out = "{\"server_time\":";
    writer.Append(FormatWireTime(changes.tServerTime), out);
    out += ",\"resources\":{";
    AppendCollection(
        writer, "projects", changes.vProjects,
        [](const ProjectRecord& p) { return ProjectToValue(p, WireForm::Answer); }, out);
    out += ',';
    AppendCollection(
        writer, "contexts", changes.vContexts,
        [](const ContextRecord& c) { return ContextToValue(c, WireForm::Answer); }, out);
    out += ',';
    AppendCollection(
        writer, "tags", changes.vTags, [](const TagRecord& t) { return TagToValue(t); }, out);
    out += ',';
    AppendCollection(
        writer, "contacts", changes.vContacts,
        [](const ContactRecord& c) { return ContactToValue(c); }, out);
    out += ',';
    AppendCollection(
        writer, "tasks", changes.vTasks,
        [withRevisions](const StoredTask& stored) { return TaskEntry(stored, withRevisions); },
        out);
    out += "}}";
    return out;
}

std::string WriteSettingsAnswer(const UserInfo& info) {
    return CompactWriter().Write(UserSettingsToValue(info));
}

std::string WriteUpdateAnswer(const UpdateOffer& offer) {
    return CompactWriter().Write(UpdateOfferToJson(offer));
}

std::string WriteErrorAnswer(std::string_view message) {
    Json::Value v(Json::objectValue);
    // The message becomes a JSON string, so the writer escapes quotes and control characters in
    // it.
    v["error"] = std::string(message);
    return CompactWriter().Write(v);
}

}  // namespace wexo::server
