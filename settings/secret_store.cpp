/*
 * Holds the process-wide choice of SecretStore, plus an in-memory store. ActiveSecretStore returns
 * the store installed with SetSecretStore, or else a libsecret store made once on first need.
 * SetSecretStore swaps a raw pointer atomically and returns the previous one, so the caller keeps
 * ownership and must keep the store alive; nullptr goes back to the desktop store.
 * MemorySecretStore keeps passwords in a map under a mutex. Once SetFailure gives it a status that
 * is not Ok(), every call returns that status.
 */
#include "settings/secret_store.h"

#include <atomic>

namespace wexo {

namespace {

std::atomic<SecretStore*> g_pSecretStore{nullptr};

}  // namespace

SecretStatus MemorySecretStore::Store(const std::string& account, const std::string& password) {
    std::lock_guard<std::mutex> lock(m_csItems);
    if (!m_failure.Ok()) return m_failure;
    m_items[account] = password;
    return {};
}

SecretStatus MemorySecretStore::Lookup(const std::string& account, std::string& password) {
    std::lock_guard<std::mutex> lock(m_csItems);
    password.clear();
    if (!m_failure.Ok()) return m_failure;
    // An unknown account leaves password empty and still returns ok.
    if (auto it = m_items.find(account); it != m_items.end()) password = it->second;
    return {};
}

SecretStatus MemorySecretStore::Contains(const std::string& account, bool& stored) {
    std::lock_guard<std::mutex> lock(m_csItems);
    stored = false;
    if (!m_failure.Ok()) return m_failure;
    stored = m_items.count(account) != 0;
    return {};
}

SecretStatus MemorySecretStore::Remove(const std::string& account) {
    std::lock_guard<std::mutex> lock(m_csItems);
    if (!m_failure.Ok()) return m_failure;
    m_items.erase(account);
    return {};
}

SecretStatus MemorySecretStore::RemoveAll() {
    std::lock_guard<std::mutex> lock(m_csItems);
    if (!m_failure.Ok()) return m_failure;
    m_items.clear();
    return {};
}

void MemorySecretStore::SetFailure(SecretStatus failure) {
    std::lock_guard<std::mutex> lock(m_csItems);
    m_failure = std::move(failure);
}

SecretStore& ActiveSecretStore() {
    if (SecretStore* store = g_pSecretStore.load()) return *store;
    static const std::unique_ptr<SecretStore> s_desktop = MakeLibsecretStore();
    return *s_desktop;
}

SecretStore* SetSecretStore(SecretStore* store) {
    return g_pSecretStore.exchange(store);
}

}  // namespace wexo
