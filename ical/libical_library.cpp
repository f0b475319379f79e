// libical opened on first use. It brings ICU with it, which would add its
// loading to the start of every command and of the desktop program, while
// only an import or an export needs it. These definitions stand for
// libical's own functions and forward each call to the library; the
// headers' declarations check their signatures. Built with hidden
// visibility, so that they never stand in for libical's functions anywhere
// but in calls from this program's own code.
#include <libical/ical.h>

#include "base/shared_library.h"
#include "ical/ics.h"

namespace {

// One handle for the whole process, created the first time any forwarder or IcsLibraryReady asks
// for it; a function-local static is initialised once even when threads race to it. The soname
// with its major version is named, so only that ABI generation is asked for. Whether opening
// worked is not decided here: IcsLibraryReady learns it from a symbol that cannot be found and
// reads the reason from Error().
wexo::SharedLibrary& Libical() {
    static wexo::SharedLibrary library("libical.so.3");
    return library;
}

// Looks the name up anew on every call and casts the untyped address to Function, which must be
// the exact pointer type of that symbol; a wrong type still compiles, and calling through it is
// undefined behaviour. A symbol that is not found comes back cast unchanged, so the pointer must
// be tested before it is called.
template <typename Function>
Function Resolve(const char* name) {
    return reinterpret_cast<Function>(Libical().Symbol(name));
}

}  // namespace

namespace wexo {

// The first call here opens the library. One symbol, icalparser_parse_string, is taken as the sign
// that the library is usable; the other forwarded symbols are not checked. On success why is left
// as it was; on failure it gets a sentence naming the soname, followed by the library's own error
// text.
bool IcsLibraryReady(std::string& why) {
    if (Libical().Symbol("icalparser_parse_string")) return true;
    why = "iCalendar files need libical (libical.so.3): " + Libical().Error();
    return false;
}

}  // namespace wexo

extern "C" {

// Each entry gives the return type, the libical function name, a value of the return type, the
// declared parameter list and the arguments passed on. That value is chosen per function: nullptr
// for pointers, {} for returned structs, "" for strings, 0 for ints and time_t, ICAL_RELATED_NONE
// and ICAL_NO_WEEKDAY for enums, and 1 for the predicates icaldurationtype_is_bad_duration and
// icaltime_is_null_time, which is the answer that reads as bad or null. A function added here must
// keep the exact signature of its header declaration, or this extern "C" definition will not
// compile.
WEXO_FORWARD_VOID(icalcomponent_add_component, (icalcomponent * parent, icalcomponent* child),
                  (parent, child))
WEXO_FORWARD_VOID(icalcomponent_add_property, (icalcomponent * component, icalproperty* property),
                  (component, property))
WEXO_FORWARD(char*, icalcomponent_as_ical_string_r, nullptr, (icalcomponent * component),
             (component))
WEXO_FORWARD_VOID(icalcomponent_free, (icalcomponent * component), (component))
WEXO_FORWARD(icalproperty*, icalcomponent_get_first_property, nullptr,
             (icalcomponent * component, icalproperty_kind kind), (component, kind))
WEXO_FORWARD(icaltimezone*, icalcomponent_get_timezone, nullptr,
             (icalcomponent * comp, const char* tzid), (comp, tzid))
WEXO_FORWARD(icalcomponent*, icalcomponent_new_clone, nullptr, (icalcomponent * component),
             (component))
WEXO_FORWARD(icalcomponent*, icalcomponent_new_valarm, nullptr, (void), ())
WEXO_FORWARD(icalcomponent*, icalcomponent_new_vcalendar, nullptr, (void), ())
WEXO_FORWARD(icalcomponent*, icalcomponent_new_vtodo, nullptr, (void), ())

WEXO_FORWARD(int, icaldurationtype_as_int, 0, (struct icaldurationtype duration), (duration))
WEXO_FORWARD(struct icaldurationtype, icaldurationtype_from_int, {}, (int t), (t))
WEXO_FORWARD(struct icaldurationtype, icaldurationtype_from_string, {}, (const char* text), (text))
WEXO_FORWARD(int, icaldurationtype_is_bad_duration, 1, (struct icaldurationtype d), (d))
WEXO_FORWARD(struct icaldurationtype, icaldurationtype_null_duration, {}, (void), ())
WEXO_FORWARD_VOID(icalerror_clear_errno, (void), ())

WEXO_FORWARD(icalparameter_related, icalparameter_get_related, ICAL_RELATED_NONE,
             (const icalparameter* value), (value))
WEXO_FORWARD(const char*, icalparameter_get_tzid, "", (const icalparameter* value), (value))
WEXO_FORWARD(icalparameter*, icalparameter_new_tzid, nullptr, (const char* v), (v))
WEXO_FORWARD(icalparameter*, icalparameter_new_value, nullptr, (icalparameter_value v), (v))
WEXO_FORWARD(icalcomponent*, icalparser_parse_string, nullptr, (const char* str), (str))

WEXO_FORWARD_VOID(icalproperty_add_parameter, (icalproperty * prop, icalparameter* parameter),
                  (prop, parameter))
WEXO_FORWARD_VOID(icalproperty_free, (icalproperty * prop), (prop))
WEXO_FORWARD(icalparameter*, icalproperty_get_first_parameter, nullptr,
             (icalproperty * prop, icalparameter_kind kind), (prop, kind))
WEXO_FORWARD(struct icaltriggertype, icalproperty_get_trigger, {}, (const icalproperty* prop),
             (prop))
WEXO_FORWARD(icalproperty*, icalproperty_new, nullptr, (icalproperty_kind kind), (kind))
WEXO_FORWARD(icalproperty*, icalproperty_new_action, nullptr, (enum icalproperty_action v), (v))
WEXO_FORWARD(icalproperty*, icalproperty_new_categories, nullptr, (const char* v), (v))
WEXO_FORWARD(icalproperty*, icalproperty_new_completed, nullptr, (struct icaltimetype v), (v))
WEXO_FORWARD(icalproperty*, icalproperty_new_created, nullptr, (struct icaltimetype v), (v))
WEXO_FORWARD(icalproperty*, icalproperty_new_description, nullptr, (const char* v), (v))
WEXO_FORWARD(icalproperty*, icalproperty_new_dtstamp, nullptr, (struct icaltimetype v), (v))
WEXO_FORWARD(icalproperty*, icalproperty_new_from_string, nullptr, (const char* str), (str))
WEXO_FORWARD(icalproperty*, icalproperty_new_lastmodified, nullptr, (struct icaltimetype v), (v))
WEXO_FORWARD(icalproperty*, icalproperty_new_priority, nullptr, (int v), (v))
WEXO_FORWARD(icalproperty*, icalproperty_new_prodid, nullptr, (const char* v), (v))
WEXO_FORWARD(icalproperty*, icalproperty_new_recurrenceid, nullptr, (struct icaltimetype v), (v))
WEXO_FORWARD(icalproperty*, icalproperty_new_rrule, nullptr, (struct icalrecurrencetype v), (v))
WEXO_FORWARD(icalproperty*, icalproperty_new_status, nullptr, (enum icalproperty_status v), (v))
WEXO_FORWARD(icalproperty*, icalproperty_new_summary, nullptr, (const char* v), (v))
WEXO_FORWARD(icalproperty*, icalproperty_new_trigger, nullptr, (struct icaltriggertype v), (v))
WEXO_FORWARD(icalproperty*, icalproperty_new_uid, nullptr, (const char* v), (v))
WEXO_FORWARD(icalproperty*, icalproperty_new_version, nullptr, (const char* v), (v))
WEXO_FORWARD(icalproperty*, icalproperty_new_x, nullptr, (const char* v), (v))
WEXO_FORWARD_VOID(icalproperty_set_tzid, (icalproperty * prop, const char* v), (prop, v))
WEXO_FORWARD_VOID(icalproperty_set_value, (icalproperty * prop, icalvalue* value), (prop, value))
WEXO_FORWARD_VOID(icalproperty_set_x_name, (icalproperty * prop, const char* name), (prop, name))

WEXO_FORWARD_VOID(icalrecur_iterator_free, (icalrecur_iterator * it), (it))
WEXO_FORWARD(icalrecur_iterator*, icalrecur_iterator_new, nullptr,
             (struct icalrecurrencetype rule, struct icaltimetype dtstart), (rule, dtstart))
WEXO_FORWARD(struct icaltimetype, icalrecur_iterator_next, {}, (icalrecur_iterator * it), (it))
WEXO_FORWARD(enum icalrecurrencetype_weekday, icalrecurrencetype_day_day_of_week, ICAL_NO_WEEKDAY,
             (short day), (day))
WEXO_FORWARD(int, icalrecurrencetype_day_position, 0, (short day), (day))
WEXO_FORWARD(struct icalrecurrencetype, icalrecurrencetype_from_string, {}, (const char* str),
             (str))

WEXO_FORWARD(const char*, icaltime_as_ical_string, "", (const struct icaltimetype tt), (tt))
WEXO_FORWARD(time_t, icaltime_as_timet_with_zone, 0,
             (const struct icaltimetype tt, const icaltimezone* zone), (tt, zone))
WEXO_FORWARD(struct icaltimetype, icaltime_from_string, {}, (const char* str), (str))
WEXO_FORWARD(struct icaltimetype, icaltime_from_timet_with_zone, {},
             (const time_t tm, const int is_date, const icaltimezone* zone), (tm, is_date, zone))
WEXO_FORWARD(int, icaltime_is_null_time, 1, (const struct icaltimetype t), (t))
WEXO_FORWARD(struct icaltimetype, icaltime_null_time, {}, (void), ())
WEXO_FORWARD(icaltimezone*, icaltimezone_get_builtin_timezone, nullptr, (const char* location),
             (location))
WEXO_FORWARD(icaltimezone*, icaltimezone_get_builtin_timezone_from_tzid, nullptr,
             (const char* tzid), (tzid))
WEXO_FORWARD(icalcomponent*, icaltimezone_get_component, nullptr, (icaltimezone * zone), (zone))
WEXO_FORWARD(icaltimezone*, icaltimezone_get_utc_timezone, nullptr, (void), ())
WEXO_FORWARD(icalvalue*, icalvalue_new_date, nullptr, (struct icaltimetype v), (v))
WEXO_FORWARD(icalvalue*, icalvalue_new_datetime, nullptr, (struct icaltimetype v), (v))

}  // extern "C"
