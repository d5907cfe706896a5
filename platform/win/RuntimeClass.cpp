/*
 * Finds class records by name and answers questions of descent. Registration objects fill one
 * shared map, guarded by its lock, and the records form a chain through m_pBaseClass that
 * IsDerivedFrom climbs.
 */
#include "platform/win/RuntimeClass.h"

#include <map>
#include <mutex>

namespace {

struct ClassRegistry {
    std::mutex lock;
    std::map<std::string, const CRuntimeClass*> byName;
};

ClassRegistry& Registry()
{
    // Built on first use, so registrations in other source files may run before this file's own
    // statics are set up.
    static ClassRegistry registry;
    return registry;
}

} // namespace

CObject* CRuntimeClass::CreateObject() const
{
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    // Compares record addresses, not names; the climb ends at the null base of CObject.
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == base)
            return true;
    return false;
}

const CRuntimeClass* CRuntimeClass::FromName(const std::string& name)
{
    ClassRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.lock);
    auto it = registry.byName.find(name);
    return it == registry.byName.end() ? nullptr : it->second;
}

CRuntimeClassRegistration::CRuntimeClassRegistration(const CRuntimeClass& runtimeClass)
{
    ClassRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.lock);
    registry.byName.emplace(runtimeClass.m_lpszClassName, &runtimeClass);
}

const CRuntimeClass CObject::classCObject = {"CObject", CRuntimeClass::kNoSchema, nullptr, nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const
{
    return &classCObject;
}

void CObject::Serialize(CArchive&) {}

bool CObject::IsKindOf(const CRuntimeClass* runtimeClass) const
{
    // The virtual call starts the climb at the object's own class, even through a CObject pointer.
    return GetRuntimeClass()->IsDerivedFrom(runtimeClass);
}
