#include "kestova/services/HeapPages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace kestova {

namespace {

// "never" switches huge pages off for everyone; "always" and "madvise" give
// them to an allocator that asks.
bool kernelGivesHugePages()
{
    std::FILE *f = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "re");
    if (!f)
        return false;
    char line[128] = {};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    return read && std::strstr(line, "[never]") == nullptr;
}

} // namespace

void restartWithHugePageHeap(char **argv)
{
#if defined(__GLIBC__) && defined(__linux__)
    static constexpr char setting[] = "glibc.malloc.hugetlb";
    const char *tunables = std::getenv("GLIBC_TUNABLES");
    // Set already: by the first start (a C library too old to know the
    // setting ignores it, so this never loops) or by the user.
    if (tunables && std::strstr(tunables, setting))
        return;
    if (!argv || !argv[0] || !kernelGivesHugePages())
        return;
    const std::string earlier = tunables ? tunables : "";
    std::string value = earlier;
    if (!value.empty())
        value += ':';
    value += setting;
    value += "=1";
    if (::setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0)
        return;
    // The program's own file, by its real name: the process keeps its name
    // (a restart through /proc/self/exe would be called "exe").
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length > 0) {
        path[length] = '\0';
        ::execv(path, argv);
    }
    // Not restarted: run on without it, and leave the environment the
    // programs we start see as it was.
    if (tunables)
        ::setenv("GLIBC_TUNABLES", earlier.c_str(), 1);
    else
        ::unsetenv("GLIBC_TUNABLES");
#else
    (void)argv;
#endif
}

} // namespace kestova
