/*
 * Adds the burn, erase and copy forms through their own registration functions.
 */
#include "app/disc/DiscForms.h"

#include "app/disc/BlankDiscForm.h"
#include "app/disc/CDBurnForm.h"
#include "app/disc/CDCopyForm.h"

void RegisterDiscForms()
{
    RegisterCDBurnForm();
    RegisterBlankDiscForm();
    RegisterCDCopyForm();
}
