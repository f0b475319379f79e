#include <libical/ical.h>

#include <cstdlib>
#include <memory>
#include <set>

#include "ical/ics.h"
#include "ics_shared.h"
#include "planning/local_time.h"
#include "planning/repeat_rule.h"

namespace wexo {

namespace {

using ComponentPtr = std::unique_ptr<icalcomponent, void (*)(icalcomponent*)>;

// Local zone names in this set make TasksToIcs write plain UTC times, with no TZID and no
// VTIMEZONE.
bool IsUtcName(const std::string& zone) {
    static const std::set<std::string> utc = {"UTC",      "Etc/UTC", "UCT",     "Etc/UCT",  "Zulu",
                                              "Etc/Zulu", "GMT",     "Etc/GMT", "Universal"};
    return utc.count(zone) > 0;
}

icaltimetype UtcTime(UnixTime t) {
    // The UTC zone makes libical write the value with the trailing Z of a UTC time.
    return icaltime_from_timet_with_zone(static_cast<time_t>(t), 0,
                                         icaltimezone_get_utc_timezone());
}

icaltimetype LocalDate(UnixTime t) {
    LocalTime local;
    icaltimetype date = icaltime_null_time();
    // If the local conversion fails, the result is a UTC date-time rather than a DATE.
    if (ToLocalTime(t, local) != WX_OK) return UtcTime(t);
    date.year = local.nYear;
    date.month = local.nMonth;
    date.day = local.nDay;
    // Only year, month and day are set; is_date makes libical write the value as YYYYMMDD.
    date.is_date = 1;
    return date;
}

class Writer {
public:
    explicit Writer(std::string zone) : m_zone(std::move(zone)) {}

    // A DTSTART or DUE: a DATE for all-day tasks, else the wall time in the
    // zone (or UTC).
    void AddTime(icalcomponent* todo, icalproperty_kind kind, UnixTime t, bool allDay) {
        icalproperty* p = icalproperty_new(kind);
        if (allDay) {
            icalproperty_set_value(p, icalvalue_new_date(LocalDate(t)));
            // VALUE=DATE is needed because DTSTART and DUE default to DATE-TIME.
            icalproperty_add_parameter(p, icalparameter_new_value(ICAL_VALUE_DATE));
        } else if (m_zone.empty()) {
            icalproperty_set_value(p, icalvalue_new_datetime(UtcTime(t)));
        } else {
            LocalTime local;
            // The local wall-clock fields are written with TZID set to m_zone, so the value itself
            // carries no UTC offset.
            ToLocalTime(t, local);
            icaltimetype wall = icaltime_null_time();
            wall.year = local.nYear;
            wall.month = local.nMonth;
            wall.day = local.nDay;
            wall.hour = local.nHour;
            wall.minute = local.nMinute;
            wall.second = local.nSecond;
            icalproperty_set_value(p, icalvalue_new_datetime(wall));
            icalproperty_add_parameter(p, icalparameter_new_tzid(m_zone.c_str()));
            // Recorded so TasksToIcs knows to add the matching VTIMEZONE.
            m_bZoneUsed = true;
        }
        icalcomponent_add_property(todo, p);
    }

    void AddText(icalcomponent* todo, const char* xname, const std::string& value) {
        // Creates an X-property whose name is xname and whose text is value.
        icalproperty* p = icalproperty_new_x(value.c_str());
        icalproperty_set_x_name(p, xname);
        icalcomponent_add_property(todo, p);
    }

    void AddRule(icalcomponent* todo, const TaskRecord& t) {
        // A task with no repeat mode gets neither an RRULE nor an X-WEXO-REPEAT property.
        if (t.sMode.empty()) return;
        std::string until;
        if (HasRuleEnd(t)) {
            // All-day tasks end on a local DATE, matching their DATE-valued DTSTART.
            if (t.bAllDay) {
                icaltimetype date = LocalDate(t.tEndsOn);
                until = icaltime_as_ical_string(date);
            } else {
                // The rule's last day ends at the next local midnight.
                LocalTime end;
                UnixTime last = t.tEndsOn;
                if (ToLocalTime(t.tEndsOn, end) == WX_OK)
                    MakeLocalTime(end.nYear, end.nMonth, end.nDay + 1, 0, 0, 0, last);
                // UNTIL becomes one second before the next local midnight, written in UTC. If the
                // local conversion fails, last stays tEndsOn and UNTIL is the second before it.
                until = icaltime_as_ical_string(UtcTime(last - 1));
            }
        }
        const std::string rrule = ics::RuleToRrule(t, until);
        // Rules that RuleToRrule cannot express are kept as raw fields in X-WEXO-REPEAT, in the
        // form RuleFromText reads.
        if (rrule.empty()) {
            AddText(todo, ics::kRepeat, ics::RuleToText(t));
            return;
        }
        icalproperty* p = icalproperty_new_rrule(icalrecurrencetype_from_string(rrule.c_str()));
        icalcomponent_add_property(todo, p);
    }

    void AddReminder(icalcomponent* todo, const TaskRecord& t, const ReminderRecord& r) {
        icalcomponent* alarm = icalcomponent_new_valarm();
        // Popup reminders become DISPLAY alarms. Every other mode gets the X-WEXO-EMAIL action,
        // which is parsed from an ACTION line because that value is an X- name.
        const bool popup = r.sMode == "popup";
        icalcomponent_add_property(
            alarm, popup ? icalproperty_new_action(ICAL_ACTION_DISPLAY)
                         : icalproperty_new_from_string(
                               (std::string("ACTION:") + ics::kEmailAction).c_str()));
        icaltriggertype trigger;
        trigger.time = icaltime_null_time();
        trigger.duration = icaldurationtype_null_duration();
        // Relative triggers count seconds from the task's start and are negative when the reminder
        // comes first: 900 seconds before the start gives -900, written -PT15M. A task without a
        // start, or a reminder with the absolute view, gets a UTC date-time trigger instead.
        const bool relative = r.sView != "absolute" && t.tStartAt != 0;
        if (relative)
            trigger.duration = icaldurationtype_from_int(static_cast<int>(r.tTime - t.tStartAt));
        else
            trigger.time = UtcTime(r.tTime);
        icalproperty* p = icalproperty_new_trigger(trigger);
        // VALUE=DATE-TIME is added because a TRIGGER is read as a duration by default.
        if (!relative) icalproperty_add_parameter(p, icalparameter_new_value(ICAL_VALUE_DATETIME));
        icalcomponent_add_property(alarm, p);
        // The title serves as the DESCRIPTION, which RFC 5545 requires on DISPLAY alarms.
        icalcomponent_add_property(alarm, icalproperty_new_description(t.sTitle.c_str()));
        icalcomponent_add_component(todo, alarm);
    }

    icalcomponent* Todo(const TaskRecord& t) {
        icalcomponent* todo = icalcomponent_new_vtodo();
        // Occurrences share their task's UID and are told apart by RECURRENCE-ID.
        icalcomponent_add_property(todo, icalproperty_new_uid(t.sId.c_str()));
        if (!t.sRepeatNo.empty()) {
            // The repeat number is parsed as an iCalendar time and forced to a DATE, so any time
            // part is dropped.
            icaltimetype date = icaltime_from_string(t.sRepeatNo.c_str());
            date.is_date = 1;
            icalproperty* p = icalproperty_new_recurrenceid(date);
            icalproperty_add_parameter(p, icalparameter_new_value(ICAL_VALUE_DATE));
            icalcomponent_add_property(todo, p);
        }
        // DTSTAMP is the export time, so it differs between runs even when the tasks have not
        // changed.
        icalcomponent_add_property(todo, icalproperty_new_dtstamp(UtcTime(Now())));
        if (t.tCreated > 0)
            icalcomponent_add_property(todo, icalproperty_new_created(UtcTime(t.tCreated)));
        if (t.tUpdated > 0)
            icalcomponent_add_property(todo, icalproperty_new_lastmodified(UtcTime(t.tUpdated)));
        icalcomponent_add_property(todo, icalproperty_new_summary(t.sTitle.c_str()));
        if (!t.sNotes.empty())
            icalcomponent_add_property(todo, icalproperty_new_description(t.sNotes.c_str()));
        if (t.tStartAt) AddTime(todo, ICAL_DTSTART_PROPERTY, t.tStartAt, t.bAllDay != 0);
        if (t.tEndAt) AddTime(todo, ICAL_DUE_PROPERTY, t.tEndAt, t.bAllDay != 0);
        // Levels 1 to 3 go into PRIORITY. Any other nonzero level is kept as text in
        // X-WEXO-PRIORITY, and 0 writes neither.
        if (t.nPriority >= 1 && t.nPriority <= 3)
            icalcomponent_add_property(todo,
                                       icalproperty_new_priority(ics::PriorityToIcs(t.nPriority)));
        else if (t.nPriority != 0)
            AddText(todo, ics::kPriority, std::to_string(t.nPriority));
        icalproperty_status status = ICAL_STATUS_NEEDSACTION;
        // A completed task is COMPLETED even if it is also trashed; only trashed, uncompleted
        // tasks become CANCELLED.
        if (t.tCompleted)
            status = ICAL_STATUS_COMPLETED;
        else if (t.tTrashed)
            status = ICAL_STATUS_CANCELLED;
        icalcomponent_add_property(todo, icalproperty_new_status(status));
        if (t.tCompleted)
            icalcomponent_add_property(todo, icalproperty_new_completed(UtcTime(t.tCompleted)));
        if (t.tTrashed) AddText(todo, ics::kTrashed, icaltime_as_ical_string(UtcTime(t.tTrashed)));
        for (const std::string& tag : t.vTags) AddCategory(todo, tag);
        if (!t.sContext.empty()) {
            AddText(todo, ics::kContext, t.sContext);
            // Example: context "home" gives category "@home", while "@home" stays as it is;
            // X-WEXO-CONTEXT keeps the exact text.
            const std::string category = t.sContext[0] == '@' ? t.sContext : "@" + t.sContext;
            AddCategory(todo, category);
        }
        if (!t.sProject.empty()) {
            AddText(todo, ics::kProject, t.sProject);
            // Projects appear as a "+" category, such as "+garden", alongside X-WEXO-PROJECT.
            AddCategory(todo, "+" + t.sProject);
        }
        if (!t.sAttribute.empty()) AddText(todo, ics::kAttribute, t.sAttribute);
        AddRule(todo, t);
        for (const ReminderRecord* r : t.vReminders)
            if (r) AddReminder(todo, t, *r);
        // TasksToIcs adds the returned component to the calendar, which frees it.
        return todo;
    }

    bool ZoneUsed() const { return m_bZoneUsed; }

    // The library writes a CATEGORIES value without escaping its commas,
    // which would split one tag into two: such values go in as a stand-in
    // that Finish() replaces with the escaped text.
    void AddCategory(icalcomponent* todo, const std::string& category) {
        // Values with no comma, semicolon, backslash or newline are added unchanged.
        if (category.find_first_of(",;\\\n") == std::string::npos) {
            icalcomponent_add_property(todo, icalproperty_new_categories(category.c_str()));
            return;
        }
        std::string escaped;
        for (char c : category) {
            if (c == '\n') {
                escaped += "\\n";
                continue;
            }
            if (c == ',' || c == ';' || c == '\\') escaped += '\\';
            escaped += c;
        }
        // Example: "a,b" is escaped to "a\,b" and added as WEXOCATEGORY0X; the running count in
        // the name keeps each token unique within one Writer.
        const std::string standIn = "WEXOCATEGORY" + std::to_string(m_categories.size()) + "X";
        m_categories.emplace_back(standIn, escaped);
        icalcomponent_add_property(todo, icalproperty_new_categories(standIn.c_str()));
    }

    std::string Finish(std::string text) const {
        for (const auto& [standIn, escaped] : m_categories) {
            // Each token is matched as a whole CATEGORIES line, CRLF included, and only its first
            // match is replaced.
            const std::string line = "CATEGORIES:" + standIn + "\r\n";
            const std::size_t at = text.find(line);
            if (at != std::string::npos)
                text.replace(at, line.size(), "CATEGORIES:" + escaped + "\r\n");
        }
        return text;
    }

private:
    // Pairs of token and escaped text, in the order AddCategory made them.
    std::vector<std::pair<std::string, std::string>> m_categories;
    // Empty when times are to be written in UTC.
    std::string m_zone;
    bool m_bZoneUsed = false;
};

}  // namespace

std::string TasksToIcs(const std::vector<const TaskRecord*>& tasks) {
    std::string zone = LocalZoneName();
    // An empty zone makes Writer write UTC times and skips the VTIMEZONE.
    if (IsUtcName(zone)) zone.clear();
    ComponentPtr calendar(icalcomponent_new_vcalendar(), icalcomponent_free);
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//Wexo//Wexo//EN"));
    Writer writer(zone);
    std::vector<icalcomponent*> todos;
    for (const TaskRecord* task : tasks) todos.push_back(writer.Todo(*task));
    if (writer.ZoneUsed()) {
        icaltimezone* builtin = icaltimezone_get_builtin_timezone(zone.c_str());
        // The builtin zone's component is cloned so the calendar owns its own copy.
        icalcomponent* vtimezone = icalcomponent_new_clone(icaltimezone_get_component(builtin));
        // The library names its zones by a long path; the file names it as
        // the DTSTART and DUE values do.
        icalproperty* tzid = icalcomponent_get_first_property(vtimezone, ICAL_TZID_PROPERTY);
        if (tzid) icalproperty_set_tzid(tzid, zone.c_str());
        icalcomponent_add_component(calendar.get(), vtimezone);
    }
    for (icalcomponent* todo : todos) icalcomponent_add_component(calendar.get(), todo);
    // The _r form returns a heap string that the caller frees; a null result gives empty text.
    char* text = icalcomponent_as_ical_string_r(calendar.get());
    std::string result = text ? text : "";
    std::free(text);
    // Finish runs on the serialized text, where the tokens from AddCategory now appear.
    return writer.Finish(result);
}

}  // namespace wexo
