/*
 * Implements SecretStore on the desktop secret service through libsecret. Each password is an item
 * of one schema, and that schema's single attribute holds the account. Every public call takes the
 * one mutex, returns an unavailable status with the loader's reason when libsecret could not be
 * opened, builds an AttributeTable for the account and makes one synchronous libsecret call.
 * FromError turns each GError into a SecretStatus. Removals go through Clear, which searches again
 * after clearing so that items left behind are reported as locked.
 */
#include <libsecret/secret.h>

#include <mutex>

#include "libsecret_library.h"
#include "settings/secret_store.h"

namespace wexo {

namespace {

// Built once by a function-local static, and the same pointer is returned on every call. `s{}`
// zeroes the attributes after the first, and that zeroed entry ends libsecret's attribute list.
const SecretSchema* WexoSchema() {
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = kSecretSchemaName;
        s.flags = SECRET_SCHEMA_NONE;  // items carry the schema name, so RemoveAll finds only ours
        s.attributes[0].name = kSecretAccountAttribute;
        s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        return s;
    }();
    return &schema;
}

// A cancelled call is grouped with a locked keyring, so callers get WX_E_SECRET_LOCKED for both.
bool IsLockedError(const GError* error) {
    return g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED) ||
           g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

// Reason text is "Wexo cannot " + action + ": " + a phrase for the code, then " (detail)" only
// when detail is non-empty, then a period. For example, Failure(WX_E_SECRET_LOCKED, "remove the
// saved password", nullptr) gives "Wexo cannot remove the saved password: the keyring is locked."
SecretStatus Failure(WxResult code, const char* action, const char* detail) {
    SecretStatus status;
    status.code = code;
    status.sReason = std::string("Wexo cannot ") + action + ": ";
    switch (code) {
        case WX_E_SECRET_UNAVAILABLE:
            status.sReason += "the desktop's secret service does not answer";
            break;
        case WX_E_SECRET_LOCKED:
            status.sReason += "the keyring is locked";
            break;
        default:
            status.sReason += "the desktop's secret service refused";
            break;
    }
    if (detail && *detail) status.sReason += std::string(" (") + detail + ")";
    status.sReason += '.';
    return status;
}

// Takes the error over.
SecretStatus FromError(GError* error, const char* action) {
    WxResult code = WX_E_SECRET_FAILED;
    // This check must come first: a cancellation is in the G_IO_ERROR domain and would otherwise
    // be classed as unavailable.
    if (IsLockedError(error)) {
        code = WX_E_SECRET_LOCKED;
    } else if (error->domain == G_IO_ERROR || error->domain == G_DBUS_ERROR) {
        code = WX_E_SECRET_UNAVAILABLE;
    }
    // The message is copied into the status text before the error is freed on the next line.
    SecretStatus status = Failure(code, action, error->message);
    g_error_free(error);
    return status;
}

// Without libsecret on the system every call fails the way a desktop
// without a secret service does, with the loader's reason.
bool Unavailable(const char* action, SecretStatus& status) {
    std::string why;
    // Returning true with status filled tells the caller to return at once, before any libsecret
    // or GLib function is called.
    if (LibsecretLoaded(why)) return false;
    status = Failure(WX_E_SECRET_UNAVAILABLE, action, why.c_str());
    return true;
}

// Owns a GHashTable built with string hash and equality and no destroy functions, so it only
// borrows its strings. The key is the schema's attribute name, cast from const because the table
// API takes non-const pointers. The value points into m_account. The default constructor gives an
// empty table, which RemoveAll passes so that every item of the schema matches. Copying is deleted
// because two objects would unref the same table.
class AttributeTable {
public:
    AttributeTable() : m_table(g_hash_table_new(g_str_hash, g_str_equal)) {}
    explicit AttributeTable(const std::string& account) : AttributeTable() {
        // The account is copied into this object first, so the pointer stored in the table refers
        // to a string that lives as long as the table.
        m_account = account;
        g_hash_table_insert(m_table, const_cast<char*>(kSecretAccountAttribute), m_account.data());
    }
    ~AttributeTable() { g_hash_table_unref(m_table); }
    AttributeTable(const AttributeTable&) = delete;
    AttributeTable& operator=(const AttributeTable&) = delete;
    GHashTable* Get() const { return m_table; }

private:
    GHashTable* m_table;
    std::string m_account;
};

class LibsecretStore : public SecretStore {
public:
    SecretStatus Store(const std::string& account, const std::string& password) override {
        // One mutex per store serialises all calls, including the check that libsecret is loaded.
        std::lock_guard<std::mutex> lock(m_csCalls);
        if (SecretStatus status; Unavailable("save the password for auto-login", status))
            return status;
        const AttributeTable attributes(account);
        const std::string label = "Wexo password for " + account;
        GError* error = nullptr;
        secret_password_storev_sync(WexoSchema(), attributes.Get(), SECRET_COLLECTION_DEFAULT,
                                    label.c_str(), password.c_str(), nullptr, &error);
        if (error) return FromError(error, "save the password for auto-login");
        return {};
    }

    // Clears password first, so every failure path leaves it empty. The search passes
    // SECRET_SEARCH_ALL and SECRET_SEARCH_UNLOCK to get every matching item and have locked ones
    // unlocked. Items are then read in order until one yields a value.
    SecretStatus Lookup(const std::string& account, std::string& password) override {
        std::lock_guard<std::mutex> lock(m_csCalls);
        password.clear();
        if (SecretStatus status; Unavailable("read the saved password", status)) return status;
        const AttributeTable attributes(account);
        GError* error = nullptr;
        GList* items = secret_password_searchv_sync(
            WexoSchema(), attributes.Get(),
            static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK), nullptr,
            &error);
        const char* action = "read the saved password";
        if (error) return FromError(error, action);
        SecretStatus status;
        bool found = false;
        // Only the last item error is kept. When nothing matches and no item fails, the result is
        // ok with an empty password.
        for (GList* i = items; i && !found; i = i->next) {
            GError* itemError = nullptr;
            SecretValue* value = secret_retrievable_retrieve_secret_sync(
                SECRET_RETRIEVABLE(i->data), nullptr, &itemError);
            if (value) {
                gsize length = 0;
                const gchar* data = secret_value_get(value, &length);
                // The value is copied with its length, so any zero bytes are kept, before the
                // SecretValue is unreferenced.
                password.assign(data, length);
                secret_value_unref(value);
                found = true;
            } else if (itemError) {
                status = FromError(itemError, action);
            }
        }
        g_list_free_full(items, g_object_unref);
        // Finding a value wins even if an earlier item failed to read.
        return found ? SecretStatus{} : status;
    }

    // Unlike Lookup, it searches with SECRET_SEARCH_NONE, without the unlock flag. stored is true
    // when the search returned any item.
    SecretStatus Contains(const std::string& account, bool& stored) override {
        std::lock_guard<std::mutex> lock(m_csCalls);
        stored = false;
        if (SecretStatus status; Unavailable("look for the saved password", status)) return status;
        GError* error = nullptr;
        // The temporary table lives until the end of the full expression, which covers the
        // synchronous search.
        GList* items = secret_password_searchv_sync(WexoSchema(), AttributeTable(account).Get(),
                                                    SECRET_SEARCH_NONE, nullptr, &error);
        if (error) return FromError(error, "look for the saved password");
        stored = items != nullptr;
        g_list_free_full(items, g_object_unref);
        return {};
    }

    SecretStatus Remove(const std::string& account) override {
        std::lock_guard<std::mutex> lock(m_csCalls);
        const char* action = "remove the saved password";
        if (SecretStatus status; Unavailable(action, status)) return status;
        // The temporary binds to Clear's reference parameter and lives until Clear returns.
        return Clear(AttributeTable(account), action);
    }

    SecretStatus RemoveAll() override {
        std::lock_guard<std::mutex> lock(m_csCalls);
        const char* action = "remove the saved passwords";
        if (SecretStatus status; Unavailable(action, status)) return status;
        return Clear(AttributeTable(), action);
    }

private:
    // Locked items are left in place without an error: look again.
    static SecretStatus Clear(const AttributeTable& attributes, const char* action) {
        // Clears the matching items, then searches again with SECRET_SEARCH_ALL. Any item still
        // found is reported as locked without detail, for example "Wexo cannot remove the saved
        // passwords: the keyring is locked."
        GError* error = nullptr;
        secret_password_clearv_sync(WexoSchema(), attributes.Get(), nullptr, &error);
        if (error) return FromError(error, action);
        GList* left = secret_password_searchv_sync(WexoSchema(), attributes.Get(),
                                                   SECRET_SEARCH_ALL, nullptr, &error);
        if (error) return FromError(error, action);
        const bool remains = left != nullptr;
        g_list_free_full(left, g_object_unref);
        if (remains) return Failure(WX_E_SECRET_LOCKED, action, nullptr);
        return {};
    }

    std::mutex m_csCalls;
};

}  // namespace

// Each call returns a new store with its own mutex.
std::unique_ptr<SecretStore> MakeLibsecretStore() {
    return std::make_unique<LibsecretStore>();
}

}  // namespace wexo
