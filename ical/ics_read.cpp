#include <libical/ical.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

#include "ical/ics.h"
#include "ics_lines.h"
#include "ics_shared.h"
#include "planning/local_time.h"
#include "planning/reminders.h"
#include "planning/repeat_rule.h"

namespace wexo {

namespace {

using ics::ContentLine;
using ComponentPtr = std::unique_ptr<icalcomponent, void (*)(icalcomponent*)>;
using PropertyPtr = std::unique_ptr<icalproperty, void (*)(icalproperty*)>;

// A DATE or DATE-TIME value as read, with the moment it names.
struct Moment {
    // The moment in Unix time. raw keeps the libical value with its zone, which RECURRENCE-ID
    // dates and COUNT iteration need. nLine lets later faults point at the property.
    UnixTime t = 0;
    bool bDate = false;
    icaltimetype raw = icaltime_null_time();
    int nLine = 0;
};

// One VALARM of a VTODO. trigger stays empty until a TRIGGER line is read, and bRelatedEnd is set
// by RELATED=END.
struct Alarm {
    int nLine = 0;
    std::string sAction;
    std::optional<icaltriggertype> trigger;
    bool bRelatedEnd = false;
};

// Properties may come in any order, so a VTODO is gathered first and only combined in Finish. For
// example, DURATION counts only when there is a DTSTART and no DUE.
struct Todo {
    int nLine = 0;
    IcsTask out;
    std::optional<Moment> start, due, completed, trashed;
    std::optional<icaldurationtype> duration;
    std::string sStatus;
    std::vector<std::string> vCategories;
    std::optional<std::string> context, project, attribute, repeat;
    // priority comes from PRIORITY and is converted by PriorityFromIcs. ownPriority comes from
    // ics::kPriority, is taken as it stands and wins when both are present.
    std::optional<int> priority, ownPriority;
    std::string sRrule;
    // Kept so that notes made in Finish about the RRULE name its line.
    int nRruleLine = 0;
    // Set even by an empty SUMMARY; only a missing SUMMARY lets the first line of the notes become
    // the title.
    bool bHasSummary = false;
    std::vector<Alarm> alarms;
};

bool Digits(const std::string& s, std::size_t from, std::size_t count) {
    // Too short a text fails here, so callers may index the checked range afterwards.
    if (s.size() < from + count) return false;
    for (std::size_t i = from; i < from + count; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

int Number(const std::string& s, std::size_t from, std::size_t count) {
    // Callers check the range with Digits first, so atoi only ever sees plain digits.
    return std::atoi(s.substr(from, count).c_str());
}

// "YYYYMMDD" or "YYYYMMDDTHHMMSS[Z]" with every field in its range.
bool ReadDateText(const std::string& text, icaltimetype& t, std::string& why) {
    // The length picks the form: 8 characters is a date, 15 is a floating date-time and 16 ending
    // in Z is UTC. For example, 20240229T120000Z is a UTC time.
    const bool date = text.size() == 8;
    const bool dateTime = text.size() == 15 || (text.size() == 16 && text[15] == 'Z');
    if ((!date && !dateTime) || !Digits(text, 0, 8) ||
        (dateTime && (text[8] != 'T' || !Digits(text, 9, 6)))) {
        why = "\"" + text + "\" is no date (YYYYMMDD) or date and time (YYYYMMDDTHHMMSS)";
        return false;
    }
    t = icaltime_null_time();
    t.year = Number(text, 0, 4);
    t.month = Number(text, 4, 2);
    t.day = Number(text, 6, 2);
    t.is_date = date ? 1 : 0;
    if (dateTime) {
        t.hour = Number(text, 9, 2);
        t.minute = Number(text, 11, 2);
        t.second = Number(text, 13, 2);
        // Only a trailing Z sets a zone here; otherwise the zone stays null and ReadMoment may
        // fill it from TZID.
        if (text.size() == 16) t.zone = icaltimezone_get_utc_timezone();
    }
    // A date has hour, minute and second 0 from the null time. Second 60 lets a leap second
    // through, and 20230229 fails on DaysInMonth.
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month) ||
        t.hour > 23 || t.minute > 59 || t.second > 60) {
        why = "\"" + text + "\" is no date of the calendar";
        return false;
    }
    return true;
}

// Walks content lines that ReadContentLines has already checked, filling the caller's tasks, fault
// and notes through the references it holds.
class Reader {
public:
    Reader(icalcomponent* calendar, std::vector<IcsTask>& tasks, IcsNote& fault,
           std::vector<IcsNote>& notes)
        : m_calendar(calendar), m_tasks(tasks), m_fault(fault), m_notes(notes) {}

    // Nesting is already known to be balanced, so open.back() on END always exists. Depth 2 means
    // directly inside the VCALENDAR and depth 3 means inside a VTODO there. Properties of other
    // components, or nested deeper, are ignored.
    bool Read(const std::vector<ContentLine>& lines) {
        std::vector<std::string> open;
        for (const ContentLine& line : lines) {
            if (line.sName == "BEGIN") {
                std::string component = line.sValue;
                for (char& c : component) c = static_cast<char>(std::toupper(c));
                open.push_back(component);
                if (component == "VTODO" && open.size() == 2) {
                    m_todo.emplace();
                    m_todo->nLine = line.nLine;
                } else if (component == "VALARM" && m_todo && open.size() == 3) {
                    m_todo->alarms.push_back({line.nLine, "", std::nullopt, false});
                }
            } else if (line.sName == "END") {
                // This test runs before the pop, while the VTODO is still on top of the stack.
                if (open.back() == "VTODO" && m_todo && open.size() == 2) {
                    if (!Finish(*m_todo)) return false;
                    m_todo.reset();
                }
                open.pop_back();
            } else if (m_todo && open.size() == 2) {
                if (!TodoProperty(*m_todo, line)) return false;
            } else if (m_todo && open.size() == 3 && open.back() == "VALARM") {
                if (!AlarmProperty(m_todo->alarms.back(), line)) return false;
            }
        }
        return true;
    }

private:
    // Always returns false, so callers can write return Fail(...) or chain it after || as
    // ReadMoment does.
    bool Fail(int line, const std::string& why) {
        m_fault = {line, why};
        return false;
    }

    void Note(int line, const std::string& why) { m_notes.push_back({line, why}); }

    // Looks for a VTIMEZONE in the file first, then a libical built-in zone by name, then one by
    // TZID. Returns null when none of them matches.
    icaltimezone* Zone(const std::string& tzid) {
        if (icaltimezone* z = icalcomponent_get_timezone(m_calendar, tzid.c_str())) return z;
        if (icaltimezone* z = icaltimezone_get_builtin_timezone(tzid.c_str())) return z;
        return icaltimezone_get_builtin_timezone_from_tzid(tzid.c_str());
    }

    // The value is checked strictly by ReadDateText first. libical then parses the whole line only
    // to reach its parameters.
    bool ReadMoment(const ContentLine& line, Moment& moment) {
        icaltimetype t;
        std::string why;
        if (!ReadDateText(line.sValue, t, why)) return Fail(line.nLine, line.sName + ": " + why);
        PropertyPtr p(icalproperty_new_from_string(line.sText.c_str()), icalproperty_free);
        if (!p) return Fail(line.nLine, line.sName + " cannot be read");
        // The library takes VALUE= in and drops it: read it from the line.
        std::string params = line.sText.substr(0, line.sText.size() - line.sValue.size());
        for (char& c : params) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const bool saysDate = params.find(";VALUE=DATE;") != std::string::npos ||
                              params.find(";VALUE=DATE:") != std::string::npos;
        if (saysDate && !t.is_date)
            return Fail(line.nLine, line.sName + " says VALUE=DATE but holds a time");
        moment.bDate = t.is_date;
        moment.nLine = line.nLine;
        // A date becomes local midnight of that day, while raw keeps the plain date.
        if (t.is_date) {
            moment.raw = t;
            return MakeLocalTime(t.year, t.month, t.day, 0, 0, 0, moment.t) == WX_OK ||
                   Fail(line.nLine, line.sName + ": the date cannot be converted");
        }
        icalparameter* tzid = icalproperty_get_first_parameter(p.get(), ICAL_TZID_PARAMETER);
        // A time ending in Z already has UTC, so any TZID on it is ignored.
        if (tzid && !t.zone) {
            const std::string name = icalparameter_get_tzid(tzid);
            icaltimezone* zone = Zone(name);
            if (!zone) return Fail(line.nLine, "the time zone \"" + name + "\" is defined nowhere");
            t.zone = zone;
        }
        moment.raw = t;
        if (t.zone) {
            moment.t = icaltime_as_timet_with_zone(t, const_cast<icaltimezone*>(t.zone));
            return true;
        }
        // A floating time: the machine's local time.
        return MakeLocalTime(t.year, t.month, t.day, t.hour, t.minute, t.second, moment.t) ==
                   WX_OK ||
               Fail(line.nLine, line.sName + ": the time cannot be converted");
    }

    // Unknown names are passed over. For single-valued properties a later line overwrites an
    // earlier one, while CATEGORIES add up and only the first RRULE is kept.
    bool TodoProperty(Todo& todo, const ContentLine& line) {
        const std::string& name = line.sName;
        IcsTask& out = todo.out;
        if (name == "UID") {
            out.sUid = ics::UnescapeText(line.sValue);
        } else if (name == "SUMMARY") {
            out.task.sTitle = ics::UnescapeText(line.sValue);
            todo.bHasSummary = true;
        } else if (name == "DESCRIPTION") {
            out.task.sNotes = ics::UnescapeText(line.sValue);
        } else if (name == "DTSTART" || name == "DUE" || name == "COMPLETED" ||
                   name == "RECURRENCE-ID" || name == ics::kTrashed) {
            Moment m;
            if (!ReadMoment(line, m)) return false;
            if (name == "DTSTART") todo.start = m;
            if (name == "DUE") todo.due = m;
            if (name == "COMPLETED") todo.completed = m;
            if (name == ics::kTrashed) todo.trashed = m;
            // The occurrence key is the local date. A DATE uses its raw fields directly so no zone
            // can shift the day, and if the conversion fails sOccurrence is left as it was.
            if (name == "RECURRENCE-ID") {
                LocalTime local;
                if (m.bDate)
                    out.sOccurrence = DateKey(m.raw.year, m.raw.month, m.raw.day);
                else if (ToLocalTime(m.t, local) == WX_OK)
                    out.sOccurrence = DateKey(local.nYear, local.nMonth, local.nDay);
            }
        } else if (name == "DURATION") {
            const icaldurationtype d = icaldurationtype_from_string(line.sValue.c_str());
            if (icaldurationtype_is_bad_duration(d))
                return Fail(line.nLine, "DURATION: \"" + line.sValue + "\" is no duration");
            todo.duration = d;
        } else if (name == "PRIORITY" || name == ics::kPriority) {
            char* end = nullptr;
            const long value = std::strtol(line.sValue.c_str(), &end, 10);
            // The whole value must be an integer. PRIORITY is further held to 0 to 9, while
            // ics::kPriority is not range-checked here.
            if (line.sValue.empty() || *end != '\0' ||
                (name == "PRIORITY" && (value < 0 || value > 9)))
                return Fail(line.nLine,
                            name + " is a number from 0 to 9, not \"" + line.sValue + "\"");
            (name == "PRIORITY" ? todo.priority : todo.ownPriority) = static_cast<int>(value);
        } else if (name == "STATUS") {
            std::string status = line.sValue;
            // The status is stored upper-cased, since Finish compares it against upper-case words.
            for (char& c : status) c = static_cast<char>(std::toupper(c));
            if (status != "NEEDS-ACTION" && status != "COMPLETED" && status != "IN-PROCESS" &&
                status != "CANCELLED")
                return Fail(line.nLine,
                            "STATUS of a VTODO is NEEDS-ACTION, COMPLETED, "
                            "IN-PROCESS or CANCELLED, not \"" +
                                line.sValue + "\"");
            todo.sStatus = status;
        } else if (name == "CATEGORIES") {
            for (const std::string& item : ics::SplitTextList(line.sValue))
                todo.vCategories.push_back(item);
        } else if (name == "RRULE") {
            if (!todo.sRrule.empty()) {
                Note(line.nLine, "a second RRULE is left out");
                return true;
            }
            todo.sRrule = line.sValue;
            todo.nRruleLine = line.nLine;
            // The rule is only checked here, with ICAL_NO_RECURRENCE meaning it could not be read.
            // The text is kept and parsed again by RuleFromRrule in Finish.
            icalerror_clear_errno();
            const icalrecurrencetype rule = icalrecurrencetype_from_string(line.sValue.c_str());
            if (rule.freq == ICAL_NO_RECURRENCE)
                return Fail(line.nLine, "RRULE: \"" + line.sValue + "\" cannot be read");
        } else if (name == ics::kContext) {
            todo.context = ics::UnescapeText(line.sValue);
        } else if (name == ics::kProject) {
            todo.project = ics::UnescapeText(line.sValue);
        } else if (name == ics::kAttribute) {
            // Kept raw here; Finish accepts it only if it is one of the known attributes.
            todo.attribute = line.sValue;
        } else if (name == ics::kRepeat) {
            todo.repeat = line.sValue;
            // The rule is tried on a scratch record so that a bad one fails at its own line.
            // Finish applies it to the real record.
            TaskRecord probe;
            if (!ics::RuleFromText(line.sValue, probe))
                return Fail(line.nLine, std::string(ics::kRepeat) + " cannot be read");
        }
        return true;
    }

    bool AlarmProperty(Alarm& alarm, const ContentLine& line) {
        // ACTION is upper-cased so that ReadReminders can match it directly.
        if (line.sName == "ACTION") {
            alarm.sAction = line.sValue;
            for (char& c : alarm.sAction) c = static_cast<char>(std::toupper(c));
        } else if (line.sName == "TRIGGER") {
            PropertyPtr p(icalproperty_new_from_string(line.sText.c_str()), icalproperty_free);
            if (!p) return Fail(line.nLine, "TRIGGER: \"" + line.sValue + "\" cannot be read");
            icaltriggertype trigger = icalproperty_get_trigger(p.get());
            // A null time means the trigger is a duration. Otherwise the moment is read again
            // strictly and must end in Z, because only Z sets a zone in ReadDateText.
            if (icaltime_is_null_time(trigger.time)) {
                if (icaldurationtype_is_bad_duration(trigger.duration))
                    return Fail(line.nLine, "TRIGGER: \"" + line.sValue + "\" cannot be read");
            } else {
                icaltimetype t;
                std::string why;
                if (!ReadDateText(line.sValue, t, why) || !t.zone)
                    return Fail(line.nLine, "TRIGGER: a moment is given in UTC (…Z)");
                trigger.time = t;
            }
            icalparameter* related =
                icalproperty_get_first_parameter(p.get(), ICAL_RELATED_PARAMETER);
            alarm.bRelatedEnd = related && icalparameter_get_related(related) == ICAL_RELATED_END;
            alarm.trigger = trigger;
        }
        return true;
    }

    // The rule of an RRULE, where the rules here can say it.
    bool RuleFromRrule(Todo& todo, TaskRecord& t) {
        const icalrecurrencetype r = icalrecurrencetype_from_string(todo.sRrule.c_str());
        // libical ends each BY list early with ICAL_RECURRENCE_ARRAY_MAX. This counts the entries
        // before that marker, up to the array size.
        const auto count = [](const short* list, int size) {
            int n = 0;
            while (n < size && list[n] != ICAL_RECURRENCE_ARRAY_MAX) ++n;
            return n;
        };
        const int days = count(r.by_day, ICAL_BY_DAY_SIZE);
        const int monthDays = count(r.by_month_day, ICAL_BY_MONTHDAY_SIZE);
        const int months = count(r.by_month, ICAL_BY_MONTH_SIZE);
        if (count(r.by_second, ICAL_BY_SECOND_SIZE) || count(r.by_minute, ICAL_BY_MINUTE_SIZE) ||
            count(r.by_hour, ICAL_BY_HOUR_SIZE) || count(r.by_year_day, ICAL_BY_YEARDAY_SIZE) ||
            count(r.by_week_no, ICAL_BY_WEEKNO_SIZE) || count(r.by_set_pos, ICAL_BY_SETPOS_SIZE) ||
            r.interval < 1 || r.interval > 999)
            return false;
        // The local start gives the weekday, day and month used when the rule names none.
        LocalTime start;
        if (ToLocalTime(t.tStartAt, start) != WX_OK) return false;
        ClearRule(t);
        t.nCycle = r.interval;
        const auto weekday = [](short day) {
            return static_cast<int>(icalrecurrencetype_day_day_of_week(day)) - 1;  // 0 = Sunday
        };
        switch (r.freq) {
            case ICAL_DAILY_RECURRENCE:
                if (days || monthDays || months) return false;
                t.sMode = "daily";
                break;
            case ICAL_WEEKLY_RECURRENCE:
                if (monthDays || months) return false;
                t.sMode = "weekly";
                // Without BYDAY the start's weekday is used, so a Wednesday start gives ",3".
                // BYDAY=MO,FR gives ",1,5".
                t.sDay = days ? "" : "," + std::to_string(start.nWeekday);
                for (int i = 0; i < days; ++i) {
                    // A weekly BYDAY with a position, such as 2MO, is refused.
                    if (icalrecurrencetype_day_position(r.by_day[i]) != 0) return false;
                    // Weeks here run Monday to Sunday: with another first
                    // day, every other week's Sunday falls elsewhere.
                    if (r.interval > 1 && weekday(r.by_day[i]) == 0 &&
                        r.week_start != ICAL_MONDAY_WEEKDAY)
                        return false;
                    t.sDay += "," + std::to_string(weekday(r.by_day[i]));
                }
                break;
            case ICAL_MONTHLY_RECURRENCE:
                // A monthly rule takes one BYDAY or one BYMONTHDAY, never both, and no BYMONTH.
                if (months || days > 1 || monthDays > 1 || (days && monthDays)) return false;
                t.sMode = "monthly";
                if (days) {
                    const int week = icalrecurrencetype_day_position(r.by_day[0]);
                    // The week must be 1 to 4 or -1 for the last one. For example, BYDAY=-1FR
                    // gives sWeek "-1" and sDay "5".
                    if (week == 0 || week < -1 || week > 4) return false;
                    t.sWeek = std::to_string(week);
                    t.sDay = std::to_string(weekday(r.by_day[0]));
                } else {
                    const int day = monthDays ? r.by_month_day[0] : start.nDay;
                    // Month days below -3 are refused, so -1, -2 and -3 count back from the
                    // month's end.
                    if (day < -3) return false;
                    t.sDate = std::to_string(day);
                }
                break;
            case ICAL_YEARLY_RECURRENCE: {
                if (days || months > 1 || monthDays > 1) return false;
                const int day = monthDays ? r.by_month_day[0] : start.nDay;
                if (day < -3) return false;
                t.sMode = "yearly";
                // sMonth is zero-based: BYMONTH=3 gives "2".
                t.sMonth = std::to_string((months ? r.by_month[0] : start.nMonth) - 1);
                t.sDate = std::to_string(day);
                break;
            }
            default:
                return false;
        }
        // The last day the rule can hit, from UNTIL or from COUNT.
        std::optional<icaltimetype> last;
        // UNTIL gives the last day directly. With COUNT, the rule is run from the start's raw
        // time, and last is the final occurrence reached, even if the iterator runs out early.
        // With neither, tEndsOn is not set.
        if (!icaltime_is_null_time(r.until)) {
            last = r.until;
        } else if (r.count > 0) {
            icalrecur_iterator* it = icalrecur_iterator_new(r, todo.start->raw);
            if (!it) return false;
            icaltimetype next = icaltime_null_time();
            for (int i = 0; i < r.count; ++i) {
                next = icalrecur_iterator_next(it);
                if (icaltime_is_null_time(next)) break;
                last = next;
            }
            icalrecur_iterator_free(it);
        }
        if (last) {
            LocalTime local{};
            if (last->is_date) {
                local.nYear = last->year;
                local.nMonth = last->month;
                local.nDay = last->day;
            } else {
                icaltimezone* zone = last->zone ? const_cast<icaltimezone*>(last->zone)
                                                : const_cast<icaltimezone*>(todo.start->raw.zone);
                const UnixTime moment =
                    zone ? icaltime_as_timet_with_zone(*last, zone) : todo.start->t;
                if (ToLocalTime(moment, local) != WX_OK) return false;
            }
            // tEndsOn is local midnight of the last occurrence's day.
            if (MakeLocalTime(local.nYear, local.nMonth, local.nDay, 0, 0, 0, t.tEndsOn) != WX_OK)
                return false;
        }
        return true;
    }

    // DISPLAY and AUDIO become popups, and EMAIL or ics::kEmailAction becomes email; other alarms
    // are dropped with a note. A duration trigger is added to the start or, with RELATED=END, to
    // the end, so -PT15M on a 09:00 start gives 08:45. Finish calls this last because it needs
    // tStartAt, tEndAt and sMode.
    void ReadReminders(Todo& todo, TaskRecord& t, std::vector<ReminderRecord>& reminders) {
        for (const Alarm& alarm : todo.alarms) {
            ReminderRecord r;
            if (alarm.sAction == "DISPLAY" || alarm.sAction == "AUDIO") {
                r.sMode = "popup";
            } else if (alarm.sAction == "EMAIL" || alarm.sAction == ics::kEmailAction) {
                r.sMode = "email";
            } else {
                Note(alarm.nLine, "an alarm of ACTION " + alarm.sAction + " is left out");
                continue;
            }
            if (!alarm.trigger) {
                Note(alarm.nLine, "an alarm without TRIGGER is left out");
                continue;
            }
            if (!icaltime_is_null_time(alarm.trigger->time)) {
                r.sView = "absolute";
                r.tTime = icaltime_as_timet_with_zone(alarm.trigger->time,
                                                      icaltimezone_get_utc_timezone());
            } else {
                const UnixTime anchor = alarm.bRelatedEnd ? t.tEndAt : t.tStartAt;
                // A start or end of 0 counts as missing, so the alarm has nothing to count from.
                if (!anchor) {
                    Note(alarm.nLine, std::string("an alarm before the ") +
                                          (alarm.bRelatedEnd ? "DUE" : "DTSTART") +
                                          " of a task without one is left out");
                    continue;
                }
                r.tTime = anchor + icaldurationtype_as_int(alarm.trigger->duration);
                r.sView = alarm.bRelatedEnd ? "absolute" : "relative";
            }
            // Absolute reminders, which include those counted from DUE, are dropped on a task that
            // repeats.
            if (!t.sMode.empty() && r.sView == "absolute") {
                Note(alarm.nLine, "a repeating task takes alarms before its start only");
                continue;
            }
            if (reminders.size() >= static_cast<std::size_t>(kMaxReminders)) {
                Note(alarm.nLine, "a task has at most 5 reminders; this alarm is left out");
                continue;
            }
            r.sTaskId = t.sId;
            reminders.push_back(r);
        }
    }

    // The order of steps matters: the times come before the all-day flag and the DUE check, the
    // rule before the attribute, and the reminders last, since each step reads what the one before
    // set.
    bool Finish(Todo& todo) {
        TaskRecord& t = todo.out.task;
        if (!todo.bHasSummary && !t.sNotes.empty())
            t.sTitle = t.sNotes.substr(0, t.sNotes.find('\n'));
        if (todo.start) t.tStartAt = todo.start->t;
        if (todo.due) t.tEndAt = todo.due->t;
        // DURATION counts only with a DTSTART and no DUE: 09:00 plus PT1H ends at 10:00.
        if (todo.start && !todo.due && todo.duration)
            t.tEndAt = t.tStartAt + icaldurationtype_as_int(*todo.duration);
        // The task is all-day when every time it has is a DATE, which includes a task with neither
        // DTSTART nor DUE.
        t.bAllDay = ((!todo.start || todo.start->bDate) && (!todo.due || todo.due->bDate)) ? 1 : 0;
        if (t.tStartAt && t.tEndAt && t.tEndAt < t.tStartAt)
            return Fail(todo.due ? todo.due->nLine : todo.nLine, "DUE is earlier than DTSTART");
        if (todo.ownPriority)
            t.nPriority = *todo.ownPriority;
        else if (todo.priority)
            t.nPriority = ics::PriorityFromIcs(*todo.priority);
        // STATUS:COMPLETED without a COMPLETED time completes the task now; a COMPLETED time alone
        // also completes it.
        if (todo.sStatus == "COMPLETED" || todo.completed)
            t.tCompleted = todo.completed ? todo.completed->t : Now();
        if (todo.sStatus == "CANCELLED" || todo.trashed)
            t.tTrashed = todo.trashed ? todo.trashed->t : Now();

        // Categories that only repeat the context (with '@' added unless it is already there) or
        // the project (with '+') are skipped. The rest become tags without duplicates: context
        // home with CATEGORIES:@home,errand gives the tag errand.
        const std::string contextCategory =
            todo.context ? ((*todo.context)[0] == '@' ? *todo.context : "@" + *todo.context) : "";
        const std::string projectCategory = todo.project ? "+" + *todo.project : "";
        for (const std::string& category : todo.vCategories) {
            if ((todo.context && category == contextCategory) ||
                (todo.project && category == projectCategory))
                continue;
            if (std::find(t.vTags.begin(), t.vTags.end(), category) == t.vTags.end())
                t.vTags.push_back(category);
        }
        if (todo.context) t.sContext = *todo.context;
        if (todo.project) t.sProject = *todo.project;

        // ics::kRepeat wins over RRULE. An RRULE that cannot be carried over leaves the task with
        // no rule and a note.
        if (todo.repeat) {
            ics::RuleFromText(*todo.repeat, t);
        } else if (!todo.sRrule.empty()) {
            if (!todo.start) {
                Note(todo.nRruleLine, "a repeat rule needs a DTSTART; the task keeps none");
            } else if (!RuleFromRrule(todo, t)) {
                ClearRule(t);
                Note(todo.nRruleLine,
                     "the repeat rule " + todo.sRrule + " has no equal here; the task keeps none");
            }
        }
        // A task without a start keeps no rule, whichever way the rule came.
        if (!t.tStartAt) ClearRule(t);

        // A known attribute is kept as given. Otherwise the task is plan when it has a start or a
        // rule, and inbox when it has neither.
        static const char* const kAttributes[] = {"inbox", "plan", "next", "noplan", "waiting"};
        if (todo.attribute && std::find(std::begin(kAttributes), std::end(kAttributes),
                                        *todo.attribute) != std::end(kAttributes))
            t.sAttribute = *todo.attribute;
        else
            t.sAttribute = (t.tStartAt || !t.sMode.empty()) ? "plan" : "inbox";

        ReadReminders(todo, t, todo.out.reminders);
        // The task is moved out, and Read resets m_todo right after.
        m_tasks.push_back(std::move(todo.out));
        return true;
    }

    // m_calendar is the parsed calendar, used only to look up its time zones. m_todo holds the
    // VTODO being read and is empty outside one.
    icalcomponent* m_calendar;
    std::vector<IcsTask>& m_tasks;
    IcsNote& m_fault;
    std::vector<IcsNote>& m_notes;
    std::optional<Todo> m_todo;
};

}  // namespace

// tasks and notes are cleared first. ReadContentLines runs before libical, so the library only
// ever sees text whose lines and nesting passed. Tasks collect in a local vector and reach the
// caller only when every VTODO succeeds, so a refused file yields no task, though notes may
// already hold entries.
bool IcsToTasks(const std::string& text, std::vector<IcsTask>& tasks, IcsNote& fault,
                std::vector<IcsNote>& notes) {
    tasks.clear();
    notes.clear();
    if (!IcsLibraryReady(fault.sReason)) {
        // A failure of the library itself belongs to no line of the text, so the line is 0.
        fault.nLine = 0;
        return false;
    }
    std::vector<ContentLine> lines;
    if (!ics::ReadContentLines(text, lines, fault)) return false;
    ComponentPtr calendar(icalparser_parse_string(text.c_str()), icalcomponent_free);
    if (!calendar) {
        fault = {1, "the calendar cannot be read"};
        return false;
    }
    std::vector<IcsTask> read;
    Reader reader(calendar.get(), read, fault, notes);
    if (!reader.Read(lines)) return false;
    tasks = std::move(read);
    return true;
}

}  // namespace wexo
