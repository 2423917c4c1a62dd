#pragma once
// A shared library opened at run time, for the dependencies that only some inputs need (the
// TIFF codec, the colour quantiser): the program starts without mapping and relocating them
// and their own dependencies, and loads one the first time it is used.

#include <string>

namespace stdutils {

class SharedLibrary
{
public:
    /// Opens the library `soname` (such as "libtiff.so.6"), looked up in the system's library
    /// folders as the dynamic linker does, with every symbol bound at once and none made global.
    /// The library stays loaded for the life of the process.
    explicit SharedLibrary(const char* soname);
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool loaded() const noexcept { return m_handle != nullptr; }
    /// The loader's message for the library, or for the first symbol that was missing.
    const std::string& error() const noexcept { return m_error; }

    /// The function `name` as a pointer of the type of `Fn` (usually decltype(the_function)),
    /// or nullptr when it is missing (error() then names it).
    template <typename Fn>
    Fn* function(const char* name)
    {
        return reinterpret_cast<Fn*>(symbol(name));
    }

private:
    void* symbol(const char* name);

    void* m_handle = nullptr;
    std::string m_error;
};

}  // namespace stdutils
