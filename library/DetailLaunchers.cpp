/*
 * Keeps the one set of launchers, built empty on first use and replaced whole.
 */
#include "library/DetailLaunchers.h"

namespace {
DetailLaunchers& launchers()
{
    static DetailLaunchers set;
    return set;
}
} // namespace

void set_detail_launchers(DetailLaunchers l)
{
    launchers() = std::move(l);
}

const DetailLaunchers& detail_launchers()
{
    return launchers();
}
