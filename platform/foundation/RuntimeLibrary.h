#pragma once
// A shared library opened when it is first needed instead of linked, for what most sessions never
// reach (and which would bring its own dependencies into every start). It stays open for the life
// of the process: a call may still be running in it.

#include <string>

namespace foundation {

class RuntimeLibrary {
public:
    // Opens `soname`; a failure leaves its reason in error().
    explicit RuntimeLibrary(const char* soname);
    RuntimeLibrary(const RuntimeLibrary&) = delete;
    RuntimeLibrary& operator=(const RuntimeLibrary&) = delete;

    const std::string& error() const { return error_; }

    // Points `call` at the library's function `name`; false, with the reason in error(), when the
    // library is not open or lacks it.
    template <typename F> bool find(const char* name, F& call)
    {
        call = reinterpret_cast<F>(symbol(name));
        return call != nullptr;
    }

private:
    void* symbol(const char* name);

    std::string soname_;
    void* handle_ = nullptr;
    std::string error_;
};

} // namespace foundation
