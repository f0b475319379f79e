// The libsecret and GLib functions the secret store calls, standing for the
// library's own: each forwards to libsecret, opened on the first call. The
// headers' declarations check their signatures. Built with hidden
// visibility, so that they never stand in for the library's functions
// anywhere but in calls from this program's own code.
#include <libsecret/secret.h>

#include "base/shared_library.h"
#include "libsecret_library.h"

namespace {

wexo::SharedLibrary& Libsecret() {
    static wexo::SharedLibrary library("libsecret-1.so.0");
    return library;
}

// Found in libsecret or the GLib libraries it depends on. The names are
// written in parentheses: GLib also has function-like macros of some.
template <typename Function>
Function Resolve(const char* name) {
    return reinterpret_cast<Function>(Libsecret().Symbol(name));
}

}  // namespace

namespace wexo {

bool LibsecretLoaded(std::string& why) {
    why = Libsecret().Error();
    return why.empty();
}

}  // namespace wexo

extern "C" {

WEXO_FORWARD(GQuark, g_io_error_quark, 0, (void), ())
WEXO_FORWARD(GQuark, g_dbus_error_quark, 0, (void), ())
WEXO_FORWARD(GQuark, secret_error_get_quark, 0, (void), ())
WEXO_FORWARD(gboolean, g_error_matches, FALSE, (const GError* error, GQuark domain, gint code),
             (error, domain, code))
WEXO_FORWARD_VOID(g_error_free, (GError * error), (error))
WEXO_FORWARD(guint, g_str_hash, 0, (gconstpointer text), (text))
WEXO_FORWARD(gboolean, g_str_equal, FALSE, (gconstpointer a, gconstpointer b), (a, b))
WEXO_FORWARD(GHashTable*, g_hash_table_new, nullptr, (GHashFunc hash, GEqualFunc equal),
             (hash, equal))
WEXO_FORWARD(gboolean, g_hash_table_insert, FALSE,
             (GHashTable * table, gpointer key, gpointer value), (table, key, value))
WEXO_FORWARD_VOID(g_hash_table_unref, (GHashTable * table), (table))
WEXO_FORWARD_VOID(g_list_free_full, (GList * list, GDestroyNotify free), (list, free))
WEXO_FORWARD_VOID(g_object_unref, (gpointer object), (object))
WEXO_FORWARD(GTypeInstance*, g_type_check_instance_cast, nullptr,
             (GTypeInstance * instance, GType type), (instance, type))
WEXO_FORWARD(GType, secret_retrievable_get_type, 0, (void), ())
WEXO_FORWARD(gboolean, secret_password_storev_sync, FALSE,
             (const SecretSchema* schema, GHashTable* attributes, const gchar* collection,
              const gchar* label, const gchar* password, GCancellable* cancellable, GError** error),
             (schema, attributes, collection, label, password, cancellable, error))
WEXO_FORWARD(GList*, secret_password_searchv_sync, nullptr,
             (const SecretSchema* schema, GHashTable* attributes, SecretSearchFlags flags,
              GCancellable* cancellable, GError** error),
             (schema, attributes, flags, cancellable, error))
WEXO_FORWARD(gboolean, secret_password_clearv_sync, FALSE,
             (const SecretSchema* schema, GHashTable* attributes, GCancellable* cancellable,
              GError** error),
             (schema, attributes, cancellable, error))
WEXO_FORWARD(SecretValue*, secret_retrievable_retrieve_secret_sync, nullptr,
             (SecretRetrievable * self, GCancellable* cancellable, GError** error),
             (self, cancellable, error))
WEXO_FORWARD(const gchar*, secret_value_get, nullptr, (SecretValue * value, gsize* length),
             (value, length))
WEXO_FORWARD_VOID(secret_value_unref, (gpointer value), (value))

}  // extern "C"
