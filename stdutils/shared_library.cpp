/*
 * Wraps dlopen and dlsym; m_error keeps the first failure, from opening or from a lookup.
 */
#include "stdutils/shared_library.h"

#include <dlfcn.h>

namespace stdutils {

SharedLibrary::SharedLibrary(const char* soname)
    : m_handle(dlopen(soname, RTLD_NOW | RTLD_LOCAL))
{
    if (!m_handle) {
        const char* message = dlerror();
        m_error = message ? message : std::string("Cannot load ") + soname;
    }
}

void* SharedLibrary::symbol(const char* name)
{
    if (!m_handle) { return nullptr; }
    dlerror();  // clears a former message
    void* address = dlsym(m_handle, name);
    // A later missing symbol never overwrites an earlier message.
    if (!address && m_error.empty()) {
        const char* message = dlerror();
        m_error = message ? message : std::string("Missing symbol ") + name;
    }
    return address;
}

}  // namespace stdutils
