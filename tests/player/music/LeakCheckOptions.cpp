// The leak checker reads the libraries' known leaks from library-leaks.supp (in this folder),
// on top of the suppressions every test binary has.

// Called while the sanitizer starts, before its shadow memory and string functions are set
// up: not instrumented, plain loops only.
extern "C" __attribute__((no_sanitize("address", "undefined"))) const char* __lsan_default_options()
{
    static char options[4096];
    if (options[0])
        return options;
    const char* file = __FILE__;
    const char* parts[] = { "suppressions=", file, "library-leaks.supp" };
    int dirLength = 0;
    for (int i = 0; file[i]; ++i)
        if (file[i] == '/')
            dirLength = i + 1;
    int n = 0;
    for (int p = 0; p < 3; ++p)
        for (int i = 0; parts[p][i] && (p != 1 || i < dirLength); ++i) {
            if (n + 1 >= static_cast<int>(sizeof options))
                return "";
            options[n++] = parts[p][i];
        }
    options[n] = 0;
    return options;
}
