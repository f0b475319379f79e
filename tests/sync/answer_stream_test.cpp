// The sync answer read in place must give what the document readers give
// for the same text, or leave the text to them.
#include <gtest/gtest.h>

#include <string>

#include "wire/answer_stream.h"
#include "wire/json_values.h"
#include "wire/record_readers.h"
#include "wire/record_writers.h"

using namespace wexo;

namespace {

// Every field a reader fills, as one text per entry.
std::string Dump(const WireTask& e, std::int64_t revision) {
    // The task goes through the answer-form writer, then gains its four flags, its revision and
    // each reminder's and assign item's owner, so one string comparison shows any difference
    // between the two readers.
    Json::Value v = TaskToValue(e.task, WireForm::Answer);
    // Each bool becomes one digit, e.g. "1010" for a task with a repeater and reminders but no
    // assignment and no tags.
    v["~flags"] = std::to_string(e.bRepeater) + std::to_string(e.bAssignment) +
                  std::to_string(e.bReminders) + std::to_string(e.bTags);
    v["~revision"] = Json::Int64(revision);
    Json::Value links(Json::arrayValue);
    // Each reminder and assignment item carries its task's id and repeat number, so linking it to
    // the wrong task changes this list.
    for (const ReminderRecord* r : e.task.vReminders) links.append(r->sTaskId + "|" + r->sRepeatNo);
    for (const AssignItem* i : e.task.vAssignItems) links.append(i->sTaskId + "|" + i->sRepeatNo);
    v["~links"] = links;
    return WriteBody(v);
}

std::string Dump(const ContactRecord& c) {
    // Notes and birthday are appended as raw text as well, so both readers must agree on them.
    return WriteBody(ContactToValue(c)) + c.sNotes + c.sBirthday;
}

// Turns each visitor callback into one prefixed line (P, C, G, M, T) plus one "done" line per
// collection, the same shape ReadAsDocument builds; returning true asks the stream to go on.
class Recorder : public SyncAnswerVisitor {
public:
    std::vector<std::string> lines;
    bool Project(ProjectRecord& p) override {
        lines.push_back("P" + WriteBody(ProjectToValue(p, WireForm::Answer)));
        return true;
    }
    bool Context(ContextRecord& c) override {
        lines.push_back("C" + WriteBody(ContextToValue(c, WireForm::Answer)));
        return true;
    }
    bool Tag(TagRecord& t) override {
        lines.push_back("G" + WriteBody(TagToValue(t)));
        return true;
    }
    bool Contact(ContactRecord& c) override {
        lines.push_back("M" + Dump(c));
        return true;
    }
    bool Task(WireTask& t, std::int64_t revision) override {
        lines.push_back("T" + Dump(t, revision));
        return true;
    }
    bool CollectionDone(const char* collection, std::size_t entries) override {
        lines.push_back(std::string("done ") + collection + " " + std::to_string(entries));
        return true;
    }
};

// What the document readers make of the text, in the merge's order.
std::vector<std::string> ReadAsDocument(const std::string& text) {
    std::vector<std::string> lines;
    Json::Value answer;
    // A text that does not parse or is not a sync answer becomes one line that no stream result
    // can equal.
    if (!ParseJson(text, answer) || !IsSyncAnswer(answer)) return {"not an answer"};
    // Collections are listed in the fixed order projects, contexts, tags, contacts, tasks,
    // whatever order the text has them in, so the stream's callbacks must come in this order too.
    for (const Json::Value& e : SyncEntries(answer, "projects"))
        lines.push_back("P" + WriteBody(ProjectToValue(ReadProject(e), WireForm::Answer)));
    // The done line carries SyncEntries' size, which the count passed to CollectionDone must
    // match.
    lines.push_back("done projects " + std::to_string(SyncEntries(answer, "projects").size()));
    for (const Json::Value& e : SyncEntries(answer, "contexts"))
        lines.push_back("C" + WriteBody(ContextToValue(ReadContext(e), WireForm::Answer)));
    lines.push_back("done contexts " + std::to_string(SyncEntries(answer, "contexts").size()));
    for (const Json::Value& e : SyncEntries(answer, "tags"))
        lines.push_back("G" + WriteBody(TagToValue(ReadTag(e))));
    lines.push_back("done tags " + std::to_string(SyncEntries(answer, "tags").size()));
    for (const Json::Value& e : SyncEntries(answer, "contacts"))
        lines.push_back("M" + Dump(ReadContact(e)));
    lines.push_back("done contacts " + std::to_string(SyncEntries(answer, "contacts").size()));
    for (const Json::Value& e : SyncEntries(answer, "tasks"))
        lines.push_back("T" + Dump(ReadTaskEntry(e), ReadRevision(e)));
    lines.push_back("done tasks " + std::to_string(SyncEntries(answer, "tasks").size()));
    // The server time ends both lists, as ReadAsStream appends it after Read.
    lines.push_back("time " + std::to_string(SyncServerTime(answer)));
    return lines;
}

// text is taken by value because the stream works on the string in place.
std::vector<std::string> ReadAsStream(std::string text, bool* checked) {
    SyncAnswerStream stream(text);
    *checked = stream.Check();
    // A text that fails Check yields no lines; callers look at checked first.
    if (!*checked) return {};
    Recorder recorder;
    // Recorder never stops the read, so a false here fails the test.
    EXPECT_TRUE(stream.Read(recorder));
    recorder.lines.push_back("time " + std::to_string(stream.ServerTime()));
    return recorder.lines;
}

// Wraps task entries in a minimal answer; more goes before tasks, so it must end with a comma when
// not empty, and Answer("") gives an empty task list.
std::string Answer(const std::string& tasks, const std::string& more = "") {
    return R"({"server_time": "2011-03-13 15:06:40 +0800", "resources": {)" + more +
           R"("tasks": {"entries": [)" + tasks + "]}}}";
}

// Puts many cases in one answer: a non-object entry, an unknown nested member, escaped text,
// reminders and tags of mixed types, and a second task with members of other types.
const char* const kFullAnswer = R"json({
  "server_time": "2011-03-13 15:06:40 +0800",
  "resources": {
    "projects": {"entries": [
      {"name": "Home", "pos": 2, "position": 9, "created": "2011-03-13 07:06:40 +0000",
       "completed": null, "deleted": "2011-03-14 07:06:40 +0000", "unknown": [1, {"a": [2]}]},
      "not an object", {"name": "Caf\u00e9 \"quoted\"", "pos": 2.0}
    ]},
    "contexts": {"entries": [{"name": "Office", "pos": 5, "created": "2011-03-13 07:06:40 +0000"}]},
    "tags": {"entries": [{"name": "work", "rank": 3, "deleted": null}, {"name": 7, "rank": 1.5}]},
    "contacts": {"entries": [{"email": "ann@example.com", "name": "Ann", "phone": "123",
                              "birthday": "1980-02-03", "notes": "met in\nShanghai", "status": "ok",
                              "updated": "2011-03-13 07:06:40 +0000"}]},
    "tasks": {"entries": [
      {"revision": 7, "assignment": {"attribute": "assign", "autocomplete": "1",
                      "items": [{"contact": "ann@example.com", "status": "waiting"}, null, []]},
       "id": "q83vEjRWeJCrze8SNFZ4kA==", "repeat_no": "", "title": "Buy milk", "notes": "2 litres",
       "context": "Office", "project": "Home", "attribute": "next", "forwarded_by": "bob@example.com",
       "forworded_by": "not this one", "all_day": true, "priority": 2,
       "start_at": null, "end_at": "2011-03-13 09:06:40 +0000", "completed": null,
       "created": "2011-03-13 07:06:40 +0000", "updated": "2011-03-13 07:07:40 +0000",
       "repeater": {"cycle": 2, "mode": "daily", "ends_on": null},
       "reminders": [{"mode": "popup", "view": "absolute", "time": "2011-03-13 08:00:00 +0000",
                      "sent": 1, "send": 0}, "popup", {"mode": "email"}],
       "tags": ["work", "home", null, 3, {}, "\u4e2d\u6587"]},
      {"id": "second", "repeater": null, "assignment": [], "reminders": {"mode": "popup"},
       "tags": "work", "revision": "7", "all_day": "", "priority": "high"}
    ]}
  }
})json";

}  // namespace

// Texts the stream reader takes: it must read them exactly as the document
// readers do.
class StreamedAnswer : public testing::TestWithParam<std::string> {};

// checked is asserted first, so a text the stream refuses is reported with its text and not as a
// line mismatch.
TEST_P(StreamedAnswer, shouldReadWhatTheDocumentReadersRead) {
    bool checked = false;
    const std::vector<std::string> streamed = ReadAsStream(GetParam(), &checked);
    ASSERT_TRUE(checked) << GetParam();
    EXPECT_EQ(streamed, ReadAsDocument(GetParam()));
}

// The numeric cases sit on the edges of the 32-bit and 64-bit ranges, or are not integers, for
// priority, all_day and revision.
INSTANTIATE_TEST_SUITE_P(
    Answers, StreamedAnswer,
    testing::Values(
        std::string(kFullAnswer),
        // Collections in another order, missing, or of other types.
        R"({"resources": {"tasks": {"entries": [{"id": "t"}]}, "projects": {"entries": [{"name": "p"}]},
            "tags": null, "contexts": [], "contacts": {"entries": {"0": {"email": "x"}}}},
            "server_time": "2011-03-13 15:06:40 +0800"})",
        R"({"server_time": "2011-03-13 15:06:40 +0800", "resources": {}})", Answer(""),
        // Members missing, null or of the wrong type, as the readers' tests have them.
        Answer(R"({}, null, 42, "entry", [{"name": "Home"}])"),
        Answer(R"({"name": null, "pos": null, "created": null, "deleted": null, "email": null,
            "id": null, "title": null, "all_day": null, "priority": null, "start_at": null,
            "repeater": null, "assignment": null, "reminders": null, "tags": null})"),
        Answer(R"({"name": 7, "pos": "2", "created": 1300000000, "deleted": true, "email": ["a"],
            "rank": 1.5, "title": false, "forwarded_by": 3, "all_day": "", "priority": "high",
            "start_at": {"t": 1}, "completed": [], "updated": 1300000000, "repeater": "daily",
            "assignment": [], "reminders": {"mode": "popup"}, "tags": "work", "id": []})"),
        Answer(R"({"id": "n", "priority": 4294967296, "all_day": 0.0, "revision": -3},
                  {"id": "m", "priority": -2147483649, "all_day": 1e-300, "revision": 1e3},
                  {"id": "o", "priority": 2147483647.0, "all_day": -0, "revision": 18446744073709551615},
                  {"id": "p", "priority": 1e300, "all_day": [0], "revision": 2.5},
                  {"id": "q", "priority": -2147483648, "all_day": {"a": 0}, "revision": true})"),
        // Flags by the format's boolean conversion.
        Answer(
            R"({"id": "a", "all_day": "0"}, {"id": "b", "all_day": 2}, {"id": "c", "all_day": -1},
                  {"id": "d", "all_day": 0.5}, {"id": "e", "all_day": []}, {"id": "f", "all_day": {}},
                  {"id": "g", "all_day": false}, {"id": "h", "all_day": "\u0000"})"),
        // Escapes in keys and values, and text that needs no escape.
        Answer(R"({"i\u0064": "esc\"aped\\\/", "title": "tab\there \ud83d\ude00",
                  "no\u0074es": "\u00fcber", "project": "plain \u4e2d"})"),
        // Times with and without their zone, impossible ones, and in other forms.
        Answer(
            R"({"id": "t", "start_at": "2011-03-13 15:06:40", "end_at": "2026-02-30 25:61:61 +0000",
                  "completed": "1969-12-31 23:59:59 +0000", "trashed": "2011-03-13 15:06:40 +0530",
                  "hidden": "yesterday", "created": "", "deleted": 5})"),
        // Unknown members of every kind, nested.
        Answer(R"({"id": "u", "x": {"y": [1, 2.5, "z", null, true, {"w": []}]}, "title": "kept"})",
               R"("unknown": {"entries": [{"id": "no"}]}, "projects": {"entries": [], "x": 1},)")));

// Texts it leaves to the document readers.
class FallbackAnswer : public testing::TestWithParam<std::string> {};

// checked starts true, so only a Check that ran and refused passes.
TEST_P(FallbackAnswer, shouldLeaveTheTextToTheDocumentReaders) {
    bool checked = true;
    ReadAsStream(GetParam(), &checked);
    EXPECT_FALSE(checked) << GetParam();
}

// Besides texts that are not an answer object, these include text after the answer, a comment, raw
// control characters, bad escapes, a lone surrogate, duplicate keys at any depth, a repeated
// collection, a number too large, 100 nested brackets, a bad literal, a leading zero, and a
// missing, malformed or repeated server_time or a resources member that is not an object.
INSTANTIATE_TEST_SUITE_P(
    Answers, FallbackAnswer,
    testing::Values(
        "", "{", "[]", "null", "\"text\"", "<html>502 Bad Gateway</html>",
        Answer(R"({"id": "t"})") + " trailing", Answer(R"({"id": "t"})") + " {}",
        Answer(R"({"id": "t"} // a comment
        )"),
        Answer("{\"id\": \"t\", \"title\": \"Caf\xC3 \xFF\"}"),
        Answer(R"({"id": "t", "title": "raw	tab"})"),
        Answer(R"({"id": "t", "title": "bad \x escape"})"),
        Answer(R"({"id": "t", "title": "lone \ud800 surrogate"})"),
        Answer(R"({"id": "t", "title": "one", "title": "two"})"),
        Answer(R"({"id": "t", "repeater": {"mode": "daily", "mode": "weekly"}})"),
        Answer(R"({"id": "t"})", R"("tasks": {"entries": []},)"),
        Answer(R"({"id": "t", "priority": 123456789012345678901234567890})"),
        Answer(R"({"id": "t", "x": )" + std::string(100, '[') + std::string(100, ']') + "}"),
        Answer(R"({"id": "t", "all_day": tru})"), Answer(R"({"id": "t", "priority": 01})"),
        R"({"resources": {"tasks": {"entries": []}}})",
        R"({"server_time": "2011-03-13 15:06:40 +0800", "resources": []})",
        R"({"server_time": "never", "resources": {}})",
        R"({"server_time": "2011-03-13 15:06:40 +0800", "server_time": "2011-03-13 15:06:41 +0800", "resources": {}})"));

// The comparison runs after the stream's scope ends, so any change the stream makes to the buffer
// must be undone by then.
TEST(AnswerStream, shouldGiveTheTextBackAsItWas) {
    const std::string original = Answer(R"({"id": "t"})");
    std::string text = original;
    {
        SyncAnswerStream stream(text);
        ASSERT_TRUE(stream.Check());
        Recorder recorder;
        ASSERT_TRUE(stream.Read(recorder));
    }
    EXPECT_EQ(text, original);
}

// Task returns true on the first call (m_tasks 1 < 2) and false on the second (2 < 2), so Read
// must return false with no third task line.
TEST(AnswerStream, shouldStopWhereTheVisitorStops) {
    class StopAtSecondTask : public Recorder {
    public:
        bool Task(WireTask& t, std::int64_t revision) override {
            Recorder::Task(t, revision);
            return ++m_tasks < 2;
        }

    private:
        int m_tasks = 0;
    };
    std::string text = Answer(R"({"id": "a"}, {"id": "b"}, {"id": "c"})");
    SyncAnswerStream stream(text);
    ASSERT_TRUE(stream.Check());
    StopAtSecondTask visitor;
    EXPECT_FALSE(stream.Read(visitor));
    EXPECT_EQ(std::count_if(visitor.lines.begin(), visitor.lines.end(),
                            [](const std::string& l) { return l[0] == 'T'; }),
              2);
}
