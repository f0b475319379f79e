/*
 * Reads a sync answer in two passes with simdjson's on-demand parser. Check walks the whole text
 * once, rejecting bad JSON, duplicate known members, excessive nesting, trailing text or a missing
 * server time. While doing so it reads every entry and notes where each entry of the five
 * collections lies. Read then parses each noted entry on its own and hands the resulting records
 * to a visitor, collection by collection, ending each with CollectionDone. The caller's string is
 * padded in place for the parser and trimmed again when the stream is destroyed, so it must stay
 * unchanged and alive between Check and Read.
 */
#include "wire/answer_stream.h"

#include <simdjson.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "wire/json_values.h"
#include "wire/wire_time.h"

namespace wexo {

namespace od = simdjson::ondemand;

namespace {

// Deeper than any answer nests; deeper text goes to the other reader.
constexpr int kMaxDepth = 64;

// One member value as the readers of the format see it.
struct Member {
    // A member whose type is an array or object gets only its type and its truth; the other fields
    // stay at their defaults.
    od::json_type type = od::json_type::null;
    // Holds a non-empty string, a non-zero number, the boolean's value, or a non-empty array or
    // object.
    bool bTruth = false;  // JsonTruth
    // For example, 7, -7 and 7.0 set this, while 3000000000 and 7.5 do not.
    bool bInt = false;    // a JSON integer (or integral number) within 32 bits
    std::int32_t nInt = 0;
    // Set for any number that is integral and within the signed 64-bit range.
    bool bInt64 = false;
    std::int64_t nInt64 = 0;
    // Filled only for strings, and unescaped.
    std::string text;  // for strings
};

// Known members of one object, each allowed once.
class SeenMembers {
public:
    // Returns false when `index` was already seen in this object. Indices must stay below 64 for
    // the shift; the longest name list, a task's, has 24.
    bool First(int index) {
        const std::uint64_t bit = std::uint64_t{1} << index;
        if (m_bits & bit) return false;
        m_bits |= bit;
        return true;
    }

private:
    std::uint64_t m_bits = 0;
};

// Returns the position of `key` in `names`, or -1 for a member the reader does not know.
int IndexOf(std::string_view key, std::initializer_list<const char*> names) {
    int i = 0;
    for (const char* name : names) {
        if (key == name) return i;
        ++i;
    }
    return -1;
}

}  // namespace

struct SyncAnswerStream::Impl {
    explicit Impl(std::string& text) : m_text(text) {}

    // Where one entry lies in the text, and whether it is an object (the
    // others read as all defaults).
    struct Span {
        std::size_t nOffset = 0;
        std::size_t nSize = 0;
        bool bObject = false;
    };

    // The caller's string, which gets padded in place and must outlive the stream.
    std::string& m_text;
    // The text's length before padding, which Finish restores.
    std::size_t m_nSize = 0;
    od::parser m_parser;
    od::document m_doc;
    // Start may iterate only once, so a second Check fails.
    bool m_bIterated = false;
    bool m_bChecked = false;
    // The entries of each collection, in the order of the merge. The check
    // reads the whole text once; then each entry is read on its own, so that
    // the whole text's index is not kept while the merge runs.
    std::vector<Span> m_spans[5];
    od::parser m_entryParser;
    // Unescape goes through this parser; Read switches it to m_entryParser, which parses the
    // entries then.
    od::parser* m_current = &m_parser;  // the one that reads now
    // The destination for unescaping, reused for every string.
    std::vector<std::uint8_t> m_scratch;
    // The most recent key, overwritten by each Key call, so it holds only until the next field is
    // read.
    std::string m_key;
    // Null during Check, so entries are read there only to test them.
    SyncAnswerVisitor* m_visitor = nullptr;  // null while checking

    // Fails on a second call or when the parser rejects the padded text.
    bool Start() {
        if (m_bIterated) return false;
        m_bIterated = true;
        m_nSize = m_text.size();
        // simdjson needs SIMDJSON_PADDING readable bytes after the JSON, so spaces are appended to
        // the text itself. The view still spans only the first m_nSize bytes.
        m_text.append(simdjson::SIMDJSON_PADDING, ' ');
        simdjson::padded_string_view view(m_text.data(), m_nSize, m_text.size());
        return !m_parser.iterate(view).get(m_doc);
    }

    // Null when the iterator reports no current location, which it does once the document is used
    // up. Check relies on this for its end test, and CheckCollection for the bounds of an entry.
    const char* Location() {
        const char* at = nullptr;
        return m_doc.current_location().get(at) ? nullptr : at;
    }

    void Finish() {
        // The padding goes again; the text is the caller's.
        if (m_text.size() > m_nSize) m_text.resize(m_nSize);
    }

    // The text of a JSON string, unescaped only when it holds escapes.
    bool Unescape(od::raw_json_string raw, std::string& out) {
        // `raw` starts just after the opening quote, so the scan stops at the first quote not
        // preceded by a backslash. For example, `ab\"c"` gives n = 5 with escapes, so the string
        // is unescaped.
        const char* p = raw.raw();
        std::size_t n = 0;
        bool escaped = false;
        while (p[n] != '"') {
            if (p[n] == '\\') {
                escaped = true;
                n += 2;
            } else {
                ++n;
            }
        }
        // A string without escapes is copied straight from the text, skipping the unescape.
        if (!escaped) {
            out.assign(p, n);
            return true;
        }
        // Sized at the raw length plus the library's padding.
        m_scratch.resize(n + simdjson::SIMDJSON_PADDING);
        std::uint8_t* dst = m_scratch.data();
        std::string_view text;
        if (m_current->unescape(raw, dst).get(text)) return false;
        out.assign(text);
        return true;
    }

    bool Key(od::field& field) { return Unescape(field.key(), m_key); }

    // Any value, checked all through; its truth for a flag.
    bool Walk(od::value value, int depth, bool* truth = nullptr) {
        // Nesting beyond kMaxDepth fails the read instead of recursing further.
        if (depth > kMaxDepth) return false;
        od::json_type type;
        if (value.type().get(type)) return false;
        bool nonEmpty = false;
        switch (type) {
            case od::json_type::object: {
                od::object object;
                if (value.get_object().get(object)) return false;
                for (auto item : object) {
                    od::field field;
                    if (std::move(item).get(field) || !Key(field)) return false;
                    nonEmpty = true;
                    if (!Walk(field.value(), depth + 1)) return false;
                }
                break;
            }
            case od::json_type::array: {
                od::array array;
                if (value.get_array().get(array)) return false;
                for (auto item : array) {
                    od::value element;
                    if (std::move(item).get(element)) return false;
                    nonEmpty = true;
                    if (!Walk(element, depth + 1)) return false;
                }
                break;
            }
            default: {
                Member m;
                if (!Scalar(value, type, m)) return false;
                // A scalar's truth is its own; an array or object is true when it holds at least
                // one element or member.
                nonEmpty = m.bTruth;
            }
        }
        if (truth) *truth = nonEmpty;
        return true;
    }

    // Fills `m` for a string, number, boolean or null. Any other type, or a value that cannot be
    // read as its reported type, fails.
    bool Scalar(od::value& value, od::json_type type, Member& m) {
        m.type = type;
        switch (type) {
            case od::json_type::string: {
                od::raw_json_string raw;
                if (value.get_raw_json_string().get(raw) || !Unescape(raw, m.text)) return false;
                m.bTruth = !m.text.empty();
                return true;
            }
            case od::json_type::number: {
                od::number n;
                if (value.get_number().get(n)) return false;
                switch (n.get_number_type()) {
                    case od::number_type::signed_integer: {
                        const std::int64_t v = n.get_int64();
                        m.bTruth = v != 0;
                        m.bInt64 = true;
                        m.nInt64 = v;
                        // For example, -5 sets bInt and nInt to -5, while 3000000000 keeps only
                        // its 64-bit value.
                        m.bInt = v >= std::numeric_limits<std::int32_t>::min() &&
                                 v <= std::numeric_limits<std::int32_t>::max();
                        m.nInt = m.bInt ? static_cast<std::int32_t>(v) : 0;
                        break;
                    }
                    case od::number_type::unsigned_integer: {
                        const std::uint64_t v = n.get_uint64();
                        m.bTruth = v != 0;
                        // A value above the int64 maximum, such as 2^64 - 1, keeps only its truth;
                        // both integer flags stay false.
                        m.bInt64 = v <= static_cast<std::uint64_t>(
                                            std::numeric_limits<std::int64_t>::max());
                        m.nInt64 = m.bInt64 ? static_cast<std::int64_t>(v) : 0;
                        m.bInt = v <= static_cast<std::uint64_t>(
                                          std::numeric_limits<std::int32_t>::max());
                        m.nInt = m.bInt ? static_cast<std::int32_t>(v) : 0;
                        break;
                    }
                    default: {
                        const double v = n.get_double();
                        m.bTruth = v != 0.0;
                        // An integral number counts as an integer of the range it fits.
                        const bool integral = std::isfinite(v) && std::trunc(v) == v;
                        m.bInt = integral && v >= std::numeric_limits<std::int32_t>::min() &&
                                 v <= std::numeric_limits<std::int32_t>::max();
                        m.nInt = m.bInt ? static_cast<std::int32_t>(v) : 0;
                        // The bounds are -2^63, which is included, and 2^63, which is excluded:
                        // the doubles that fit in int64. For example, 1e300 is integral but sets
                        // neither flag.
                        m.bInt64 =
                            integral && v >= -9223372036854775808.0 && v < 9223372036854775808.0;
                        m.nInt64 = m.bInt64 ? static_cast<std::int64_t>(v) : 0;
                    }
                }
                return true;
            }
            case od::json_type::boolean: {
                bool b = false;
                if (value.get_bool().get(b)) return false;
                m.bTruth = b;
                return true;
            }
            case od::json_type::null: {
                bool null = false;
                if (value.is_null().get(null)) return false;
                // Succeeds only when the value really is the literal null.
                return null;
            }
            default:
                return false;
        }
    }

    // A member read for its scalar meaning; arrays and objects are walked.
    bool Read(od::value value, Member& m) {
        od::json_type type;
        if (value.type().get(type)) return false;
        if (type == od::json_type::array || type == od::json_type::object) {
            m.type = type;
            return Walk(value, 1, &m.bTruth);
        }
        return Scalar(value, type, m);
    }

    // Only a string gives text; a number such as 5 gives "", not "5".
    static std::string Text(const Member& m) {
        return m.type == od::json_type::string ? m.text : std::string();
    }
    static std::string CleanText(const Member& m) { return wexo::CleanText(Text(m)); }
    // Gives 0 for anything outside 32 bits, for non-integers and for non-numbers.
    static std::int32_t Int(const Member& m) { return m.bInt ? m.nInt : 0; }
    // Only strings are parsed as times; a number such as 1700000000 gives 0.
    static UnixTime Time(const Member& m) {
        return m.type == od::json_type::string ? ParseWireTime(std::string_view(m.text)) : 0;
    }

    // Walks the fields of an object, handing known ones (by index in
    // `names`) to `known`; a known member given twice fails.
    template <typename Known>
    bool Fields(od::object& object, std::initializer_list<const char*> names, int depth,
                Known known) {
        // Unknown members are walked rather than skipped, so the whole entry is still checked.
        // SeenMembers is local, so duplicates are caught per object.
        SeenMembers seen;
        for (auto item : object) {
            od::field field;
            if (std::move(item).get(field) || !Key(field)) return false;
            const int index = IndexOf(m_key, names);
            if (index < 0) {
                if (!Walk(field.value(), depth + 1)) return false;
                continue;
            }
            // For example, {"name":"a","name":"b"} fails the whole read, not just the entry.
            if (!seen.First(index) || !known(index, field.value())) return false;
        }
        return true;
    }

    // An entry that is not an object reads as all defaults.
    template <typename Known>
    bool Entry(od::value value, std::initializer_list<const char*> names, Known known) {
        od::json_type type;
        if (value.type().get(type)) return false;
        // A non-object entry is still walked, at depth 4, and its record keeps its defaults.
        if (type != od::json_type::object) return Walk(value, 4);
        od::object object;
        if (value.get_object().get(object)) return false;
        return Fields(object, names, 4, known);
    }

    // The indices follow the order of the name list; the default branch is "pos".
    bool ReadProject(od::value value, ProjectRecord& p) {
        return Entry(value, {"name", "completed", "created", "deleted", "pos"},
                     [&](int i, od::value v) {
                         Member m;
                         if (!Read(v, m)) return false;
                         switch (i) {
                             case 0:
                                 p.sName = CleanText(m);
                                 break;
                             case 1:
                                 p.tCompleted = Time(m);
                                 break;
                             case 2:
                                 p.tCreated = Time(m);
                                 break;
                             case 3:
                                 p.tDeleted = Time(m);
                                 break;
                             default:
                                 p.nPosition = Int(m);
                         }
                         return true;
                     });
    }

    bool ReadContext(od::value value, ContextRecord& c) {
        return Entry(value, {"name", "created", "deleted", "pos"}, [&](int i, od::value v) {
            Member m;
            if (!Read(v, m)) return false;
            switch (i) {
                case 0:
                    c.sName = CleanText(m);
                    break;
                case 1:
                    c.tCreated = Time(m);
                    break;
                case 2:
                    c.tDeleted = Time(m);
                    break;
                default:
                    c.nPosition = Int(m);
            }
            return true;
        });
    }

    bool ReadTag(od::value value, TagRecord& t) {
        return Entry(value, {"name", "created", "deleted", "rank"}, [&](int i, od::value v) {
            Member m;
            if (!Read(v, m)) return false;
            switch (i) {
                case 0:
                    t.sName = CleanText(m);
                    break;
                case 1:
                    t.tCreated = Time(m);
                    break;
                case 2:
                    t.tDeleted = Time(m);
                    break;
                default:
                    t.nRank = Int(m);
            }
            return true;
        });
    }

    bool ReadContact(od::value value, ContactRecord& c) {
        return Entry(value,
                     {"email", "birthday", "notes", "name", "phone", "status", "created", "deleted",
                      "updated"},
                     [&](int i, od::value v) {
                         Member m;
                         if (!Read(v, m)) return false;
                         // The first six names map to text fields and the rest to times. For
                         // example, index 6, "created", goes to times[0].
                         std::string* texts[] = {&c.sEmail, &c.sBirthday, &c.sNotes,
                                                 &c.sName,  &c.sPhone,    &c.sStatus};
                         UnixTime* times[] = {&c.tCreated, &c.tDeleted, &c.tUpdated};
                         if (i < 6)
                             *texts[i] = CleanText(m);
                         else
                             *times[i - 6] = Time(m);
                         return true;
                     });
    }

    // Reads `value` when it is of `type`, else walks it: whether it was.
    template <typename Body>
    bool Carried(od::value value, od::json_type type, bool& carried, Body body) {
        od::json_type actual;
        if (value.type().get(actual)) return false;
        carried = actual == type;
        // A value of another type leaves the flag false and only gets walked, so the task fields
        // it would set keep their earlier values.
        if (!carried) return Walk(value, 5);
        return body(value);
    }

    bool ReadRepeater(od::value value, WireTask& out) {
        TaskRecord& t = out.task;
        return Carried(value, od::json_type::object, out.bRepeater, [&](od::value v) {
            // The fields are reset first, so a repeater object that lists only some members leaves
            // the rest empty rather than stale.
            t.nCycle = 0;
            t.tEndsOn = 0;
            t.sMode.clear();
            t.sDate.clear();
            t.sDay.clear();
            t.sMonth.clear();
            t.sWeek.clear();
            od::object object;
            if (v.get_object().get(object)) return false;
            return Fields(
                object, {"cycle", "ends_on", "mode", "date", "day", "month", "week"}, 5,
                [&](int i, od::value member) {
                    Member m;
                    if (!Read(member, m)) return false;
                    // The text members start at index 2, so "mode" goes to texts[0] and "week" to
                    // texts[4].
                    std::string* texts[] = {&t.sMode, &t.sDate, &t.sDay, &t.sMonth, &t.sWeek};
                    if (i == 0)
                        t.nCycle = Int(m);
                    else if (i == 1)
                        t.tEndsOn = Time(m);
                    else
                        *texts[i - 2] = Text(m);
                    return true;
                });
        });
    }

    bool ReadItems(od::value value, WireTask& out) {
        // Only a local flag is needed here; whether items were present is not recorded.
        bool isArray = false;
        return Carried(value, od::json_type::array, isArray, [&](od::value v) {
            od::array array;
            if (v.get_array().get(array)) return false;
            for (auto element : array) {
                od::value item;
                od::json_type type;
                if (std::move(element).get(item) || item.type().get(type)) return false;
                if (type != od::json_type::object) {
                    if (!Walk(item, 7)) return false;
                    continue;
                }
                // The record is owned by out.assignItems, and the task holds a raw pointer to it.
                // Moving the unique_ptr does not move the record, so the pointer stays valid.
                auto record = std::make_unique<AssignItem>();
                od::object object;
                if (item.get_object().get(object)) return false;
                // Item members sit at depth 7: the entry is at 4, the assignment at 5 and the
                // items array at 6.
                if (!Fields(object, {"contact", "status"}, 7, [&](int i, od::value member) {
                        Member m;
                        if (!Read(member, m)) return false;
                        (i == 0 ? record->sContact : record->sStatus) = Text(m);
                        return true;
                    }))
                    return false;
                out.task.vAssignItems.push_back(record.get());
                out.assignItems.push_back(std::move(record));
            }
            return true;
        });
    }

    bool ReadAssignment(od::value value, WireTask& out) {
        TaskRecord& t = out.task;
        return Carried(value, od::json_type::object, out.bAssignment, [&](od::value v) {
            t.sAssignmentAutocomplete.clear();
            t.sAssignmentAttribute.clear();
            od::object object;
            if (v.get_object().get(object)) return false;
            return Fields(
                object, {"autocomplete", "attribute", "items"}, 5, [&](int i, od::value member) {
                    // "items" goes to its own reader, which walks anything that is not an array.
                    if (i == 2) return ReadItems(member, out);
                    Member m;
                    if (!Read(member, m)) return false;
                    (i == 0 ? t.sAssignmentAutocomplete : t.sAssignmentAttribute) = Text(m);
                    return true;
                });
        });
    }

    bool ReadReminders(od::value value, WireTask& out) {
        return Carried(value, od::json_type::array, out.bReminders, [&](od::value v) {
            od::array array;
            if (v.get_array().get(array)) return false;
            for (auto element : array) {
                od::value item;
                od::json_type type;
                if (std::move(element).get(item) || item.type().get(type)) return false;
                if (type != od::json_type::object) {
                    if (!Walk(item, 6)) return false;
                    continue;
                }
                auto reminder = std::make_unique<ReminderRecord>();
                od::object object;
                if (item.get_object().get(object)) return false;
                if (!Fields(object, {"sent", "mode", "view", "time"}, 6,
                            [&](int i, od::value member) {
                                Member m;
                                if (!Read(member, m)) return false;
                                if (i == 0)
                                    reminder->bSent = m.bTruth ? 1 : 0;
                                else if (i == 1)
                                    reminder->sMode = Text(m);
                                else if (i == 2)
                                    reminder->sView = Text(m);
                                else
                                    reminder->tTime = Time(m);
                                return true;
                            }))
                    return false;
                out.task.vReminders.push_back(reminder.get());
                out.reminders.push_back(std::move(reminder));
            }
            return true;
        });
    }

    bool ReadTags(od::value value, WireTask& out) {
        return Carried(value, od::json_type::array, out.bTags, [&](od::value v) {
            od::array array;
            if (v.get_array().get(array)) return false;
            for (auto element : array) {
                od::value item;
                if (std::move(element).get(item)) return false;
                Member m;
                if (!Read(item, m)) return false;
                // Elements that are not strings are still read, so they are checked, but they add
                // no tag.
                if (m.type == od::json_type::string)
                    out.task.vTags.push_back(wexo::CleanText(std::move(m.text)));
            }
            return true;
        });
    }

    bool ReadTask(od::value value, WireTask& out, std::int64_t& revision) {
        TaskRecord& t = out.task;
        // The reset is needed because a task without "all_day" must read as false.
        t.bAllDay = 0;  // as a missing member reads
        const bool read = Entry(
            value, {"id",        "repeat_no",    "title",      "notes",     "context",  "project",
                    "attribute", "forwarded_by", "all_day",    "priority",  "archived", "completed",
                    "created",   "deleted",      "end_at",     "start_at",  "trashed",  "updated",
                    "hidden",    "repeater",     "assignment", "reminders", "tags",     "revision"},
            [&](int i, od::value v) {
                // The four nested members, repeater, assignment, reminders and tags, use their own
                // readers, which check the type first. Every other index goes through the generic
                // scalar Read.
                switch (i) {
                    case 19:
                        return ReadRepeater(v, out);
                    case 20:
                        return ReadAssignment(v, out);
                    case 21:
                        return ReadReminders(v, out);
                    case 22:
                        return ReadTags(v, out);
                    default:
                        break;
                }
                Member m;
                if (!Read(v, m)) return false;
                switch (i) {
                    case 0:
                        t.sId = Text(m);
                        break;
                    case 1:
                        t.sRepeatNo = Text(m);
                        break;
                    case 2:
                        t.sTitle = CleanText(m);
                        break;
                    case 3:
                        t.sNotes = CleanText(m);
                        break;
                    case 4:
                        t.sContext = CleanText(m);
                        break;
                    case 5:
                        t.sProject = CleanText(m);
                        break;
                    case 6:
                        t.sAttribute = Text(m);
                        break;
                    case 7:
                        t.sForwordedBy = Text(m);
                        break;
                    case 8:
                        t.bAllDay = m.bTruth ? 1 : 0;
                        break;
                    case 9:
                        t.nPriority = Int(m);
                        break;
                    case 10:
                        t.tArchived = Time(m);
                        break;
                    case 11:
                        t.tCompleted = Time(m);
                        break;
                    case 12:
                        t.tCreated = Time(m);
                        break;
                    case 13:
                        t.tDeleted = Time(m);
                        break;
                    case 14:
                        t.tEndAt = Time(m);
                        break;
                    case 15:
                        t.tStartAt = Time(m);
                        break;
                    case 16:
                        t.tTrashed = Time(m);
                        break;
                    case 17:
                        t.tUpdated = Time(m);
                        break;
                    case 18:
                        t.tHidden = Time(m);
                        break;
                    default:
                        // The default branch is "revision". It takes the 64-bit value, so 1.5 or a
                        // string gives 0.
                        revision = m.bInt64 ? m.nInt64 : 0;
                }
                return true;
            });
        // The lists belong to the entry's task, whatever the order of its members.
        for (ReminderRecord* r : t.vReminders) {
            r->sTaskId = t.sId;
            r->sRepeatNo = t.sRepeatNo;
        }
        for (AssignItem* item : t.vAssignItems) {
            item->sTaskId = t.sId;
            item->sRepeatNo = t.sRepeatNo;
        }
        return read;
    }

    // The entries of one collection: "entries" of an object; anything else
    // holds none.
    template <typename Each>
    bool Entries(od::value list, std::size_t& count, Each each) {
        od::json_type type;
        if (list.type().get(type)) return false;
        if (type != od::json_type::object) return Walk(list, 3);
        od::object object;
        if (list.get_object().get(object)) return false;
        // A second "entries" member fails like any duplicate known member.
        return Fields(object, {"entries"}, 3, [&](int, od::value entries) {
            od::json_type entriesType;
            if (entries.type().get(entriesType)) return false;
            if (entriesType != od::json_type::array) return Walk(entries, 4);
            od::array array;
            if (entries.get_array().get(array)) return false;
            for (auto element : array) {
                od::value entry;
                if (std::move(element).get(entry) || !each(entry)) return false;
                ++count;
            }
            return true;
        });
    }

    // One entry of a collection: read, and handed to the visitor if there
    // is one.
    bool Entry(int which, od::value e) {
        // With no visitor, only reading the entry decides the result.
        SyncAnswerVisitor* v = m_visitor;
        switch (which) {
            case 0: {
                ProjectRecord p;
                // The records are locals, so the visitor must copy anything it keeps.
                return ReadProject(e, p) && (!v || v->Project(p));
            }
            case 1: {
                ContextRecord c;
                return ReadContext(e, c) && (!v || v->Context(c));
            }
            case 2: {
                TagRecord t;
                return ReadTag(e, t) && (!v || v->Tag(t));
            }
            case 3: {
                ContactRecord c;
                return ReadContact(e, c) && (!v || v->Contact(c));
            }
            default: {
                WireTask task;
                std::int64_t revision = 0;
                return ReadTask(e, task, revision) && (!v || v->Task(task, revision));
            }
        }
    }

    // Checks the entries of a collection and notes where each lies.
    bool CheckCollection(int which, od::value list) {
        std::size_t count = 0;
        return Entries(list, count, [&](od::value e) {
            od::json_type type;
            // The begin is taken before the entry's type is read, and the end after Entry has
            // consumed the entry. The span therefore covers the entry's text.
            const char* begin = Location();
            if (!begin || e.type().get(type) || !Entry(which, e)) return false;
            const char* end = Location();
            if (!end || end < begin) return false;
            // The offsets are relative to m_text.data(). They stay valid in Read because the text
            // was padded before parsing and is not changed afterwards.
            m_spans[which].push_back({static_cast<std::size_t>(begin - m_text.data()),
                                      static_cast<std::size_t>(end - begin),
                                      type == od::json_type::object});
            return true;
        });
    }

    // Reads the noted entries of a collection, each on its own.
    bool ReadCollection(int which) {
        // Indexed by `which`, in the same order as the collection names in Check.
        static const char* const kNames[] = {"projects", "contexts", "tags", "contacts", "tasks"};
        for (const Span& span : m_spans[which]) {
            if (!span.bObject) {
                // Not an object: every field at its default, as the document readers give.
                if (!Entry(which, NoObject())) return false;
                continue;
            }
            // The capacity runs to the end of the padded text, so the bytes after the entry serve
            // as the parser's padding.
            const simdjson::padded_string_view view(m_text.data() + span.nOffset, span.nSize,
                                                    m_text.size() - span.nOffset);
            od::document entry;
            od::value value;
            if (m_entryParser.iterate(view).get(entry) || entry.get_value().get(value) ||
                !Entry(which, value))
                return false;
        }
        // Reports the count of noted entries, including those that were not objects. m_visitor is
        // set because only Read calls this method.
        return m_visitor->CollectionDone(kNames[which], m_spans[which].size());
    }

    // A value that is no object, for the entries that are none.
    od::value NoObject() {
        // The "[null]" text is parsed afresh on every call. Its first element is a value that is
        // not an object, so Entry walks it as a null and leaves the record at its defaults.
        static const simdjson::padded_string kNull("[null]", 6);
        od::array array;
        if (m_nullParser.iterate(kNull).get(m_nullDoc) || m_nullDoc.get_array().get(array))
            return od::value();
        return *array.begin();
    }

    // These hold the document that NoObject's value points into, so they live as long as the
    // stream.
    od::parser m_nullParser;
    od::document m_nullDoc;
};

SyncAnswerStream::SyncAnswerStream(std::string& text) : m_impl(std::make_unique<Impl>(text)) {}

SyncAnswerStream::~SyncAnswerStream() {
    // Removes the padding Start appended, so the caller's string ends as it began.
    m_impl->Finish();
}

std::size_t SyncAnswerStream::Padding() {
    return simdjson::SIMDJSON_PADDING;
}

// Reserving room for the padding lets Start's append stay within the string's capacity.
void ReserveForStream(std::string& text, std::size_t size) {
    text.reserve(size + simdjson::SIMDJSON_PADDING);
}

bool SyncAnswerStream::Check() {
    Impl& s = *m_impl;
    // Clearing the visitor means entries are read only to test them during the check. The server
    // time is reset so a failed check leaves 0.
    s.m_visitor = nullptr;
    m_tServerTime = 0;
    // Only one check is allowed, and Start refuses a second pass as well.
    if (s.m_bChecked || !s.Start()) return false;
    od::object root;
    if (s.m_doc.get_object().get(root)) return false;
    bool resources = false;
    // Root members sit at depth 1. Unknown root members are walked, and a duplicate "server_time"
    // or "resources" fails.
    const bool read = s.Fields(root, {"server_time", "resources"}, 1, [&](int i, od::value value) {
        if (i == 0) {
            Member m;
            if (!s.Read(value, m)) return false;
            m_tServerTime = Impl::Time(m);
            return true;
        }
        od::json_type type;
        if (value.type().get(type)) return false;
        // A "resources" value that is not an object leaves `resources` false, so the check fails.
        if (type != od::json_type::object) return s.Walk(value, 2);
        resources = true;
        od::object object;
        if (value.get_object().get(object)) return false;
        // The collections may come in any order in the text; their spans are grouped by kind.
        return s.Fields(object, {"projects", "contexts", "tags", "contacts", "tasks"}, 2,
                        [&](int which, od::value list) { return s.CheckCollection(which, list); });
    });
    // Nothing may follow the answer.
    const bool atEnd = read && s.Location() == nullptr;
    // All four conditions must hold: the answer read cleanly, nothing follows it, "resources" is
    // an object, and the server time is positive.
    s.m_bChecked = read && atEnd && resources && m_tServerTime > 0;
    // The index of the whole text is not needed any more.
    s.m_doc = od::document();
    s.m_parser = od::parser();
    return s.m_bChecked;
}

bool SyncAnswerStream::Read(SyncAnswerVisitor& visitor) {
    Impl& s = *m_impl;
    // Read requires a successful Check, since the spans and the padded text come from it.
    if (!s.m_bChecked) return false;
    s.m_visitor = &visitor;
    // From here on, strings come from the entry parser, so Unescape must use it.
    s.m_current = &s.m_entryParser;
    // The collections go to the visitor in a fixed order: projects, contexts, tags, contacts, then
    // tasks, whatever their order in the text. The first failure stops the rest.
    for (int which = 0; which < 5; ++which) {
        if (!s.ReadCollection(which)) return false;
    }
    return true;
}

}  // namespace wexo
