#include "vm.h"

SyscoreStatus VirtMedAcquireLock()
{
    return SYSCORE_OK;
}

SyscoreStatus VirtMedReleaseLock()
{
    return SYSCORE_OK;
}
