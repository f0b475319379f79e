/*
 * Loads a shared library lazily on first use: Symbol and Error both call Open, which runs dlopen
 * once under std::call_once and keeps dlerror's text when loading fails.
 */
#include "base/shared_library.h"

#include <dlfcn.h>

namespace wexo {

void SharedLibrary::Open() {
    std::call_once(m_opened, [this] {
        m_handle = dlopen(m_sFile.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (!m_handle) {
            const char* error = dlerror();
            m_sError = error ? error : m_sFile + ": cannot be opened";
        }
    });
}

void* SharedLibrary::Symbol(const char* name) {
    Open();
    return m_handle ? dlsym(m_handle, name) : nullptr;
}

std::string SharedLibrary::Error() {
    Open();
    return m_sError;
}

}  // namespace wexo
