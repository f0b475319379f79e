// The desktop's secret store lives in a module of its own (libsecret and the
// GLib and D-Bus libraries under it), loaded beside the program only when a
// password is stored, read or removed.
#include <filesystem>
#include <system_error>

#include "base/shared_library.h"
#include "settings/secret_store.h"

namespace wexo {

namespace {

constexpr const char* kModuleFile = "wexo-secret-service.so";

std::string ModulePath() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return kModuleFile;
    return (exe.parent_path() / kModuleFile).string();
}

SharedLibrary& Module() {
    static SharedLibrary module(ModulePath());
    return module;
}

// Without the module every call fails the way a desktop without a secret
// service does, with the loader's reason.
class MissingSecretStore : public SecretStore {
public:
    explicit MissingSecretStore(std::string detail) : m_sDetail(std::move(detail)) {}

    SecretStatus Store(const std::string&, const std::string&) override {
        return Failure("save the password for auto-login");
    }
    SecretStatus Lookup(const std::string&, std::string& password) override {
        password.clear();
        return Failure("read the saved password");
    }
    SecretStatus Contains(const std::string&, bool& stored) override {
        stored = false;
        return Failure("look for the saved password");
    }
    SecretStatus Remove(const std::string&) override {
        return Failure("remove the saved password");
    }
    SecretStatus RemoveAll() override { return Failure("remove the saved passwords"); }

private:
    SecretStatus Failure(const char* action) const {
        return {WX_E_SECRET_UNAVAILABLE, std::string("Wexo cannot ") + action +
                                             ": its secret service support cannot be loaded (" +
                                             m_sDetail + ")."};
    }

    std::string m_sDetail;
};

}  // namespace

std::unique_ptr<SecretStore> MakeLibsecretStore() {
    using Factory = SecretStore* (*)();
    const auto make = reinterpret_cast<Factory>(Module().Symbol("WexoNewLibsecretStore"));
    if (!make) {
        std::string detail = Module().Error();
        if (detail.empty()) detail = std::string(kModuleFile) + " lacks its entry";
        return std::make_unique<MissingSecretStore>(std::move(detail));
    }
    return std::unique_ptr<SecretStore>(make());
}

}  // namespace wexo
