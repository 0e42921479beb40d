/*
 * Keeps the settings in a function-local static, whose construction C++ makes thread-safe.
 */
#include "shell/iToastSettings.h"

iToastSettings& iToastSettings::getSharedSettings()
{
    static iToastSettings shared;
    return shared;
}
