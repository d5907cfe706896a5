/*
 * Holds the single ShellHooks object, made at the first call and shared by reference.
 */
#include "app/ShellHooks.h"

#include "vrx/VRXTrace.h"

ShellHooks& GetShellHooks()
{
    static ShellHooks hooks;
    return hooks;
}

void TraceMissingShellHook()
{
    theTrace.Trace(1, "shell: this command is not built into the program\n");
}
