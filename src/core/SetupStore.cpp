/*
 * Funnels both a single-field edit and a whole-record replacement through update(), whose
 * before-and-after comparison decides which fields the changed signal names.
 */
#include "core/SetupStore.h"

namespace core {

bool SetupStore::set(const SetupField& field, const SetupValue& value)
{
    if (!WithinLimits(field, value)) return false;
    update([&](SetupRecord& r) { SetSetupValue(r, field, value); });
    return true;
}

void SetupStore::replace(const SetupRecord& record)
{
    update([&](SetupRecord& r) { r = record; });
}

void SetupStore::tell(const SetupFieldSet& fields)
{
    if (!fields.empty()) emit changed(fields);
}

}  // namespace core
