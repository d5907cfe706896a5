// Run-time class records of objects that archives store by class name: the
// name, the schema number and the creation function, with a registry that
// finds a class by the name read back from an archive.
//
// A class gets its record with DECLARE_DYNAMIC / IMPLEMENT_DYNAMIC (known by
// name and base class only) or DECLARE_SERIAL / IMPLEMENT_SERIAL (also
// created by name, with a schema number). Every record defined with the
// IMPLEMENT_ macros is registered under its name at static initialisation.
#pragma once

#include "platform/win/WinTypes.h"

#include <string>

class CArchive;
class CObject;

struct CRuntimeClass {
    static constexpr WORD kNoSchema = 0xFFFF;

    const char* m_lpszClassName;
    WORD m_wSchema;                   // kNoSchema: not stored in archives
    CObject* (*m_pfnCreateObject)(); // null: not created by name
    const CRuntimeClass* m_pBaseClass;

    // A new object of the class, or null when it is not created by name.
    CObject* CreateObject() const;
    bool IsSerial() const { return m_pfnCreateObject && m_wSchema != kNoSchema; }
    // True for the class itself and every class it derives from.
    bool IsDerivedFrom(const CRuntimeClass* base) const;

    // The registered class of that name (case counts), or null.
    static const CRuntimeClass* FromName(const std::string& name);
};

// Puts a class into the registry; the first class of a name keeps it.
struct CRuntimeClassRegistration {
    explicit CRuntimeClassRegistration(const CRuntimeClass& runtimeClass);
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

// The root of the classes archives can store. Objects are not copied
// through it: a class that wants copies defines its own copy constructor.
class CObject {
public:
    static const CRuntimeClass classCObject;

    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    // Stores the object's contents into, or loads them from, the archive.
    virtual void Serialize(CArchive& ar);

    bool IsKindOf(const CRuntimeClass* runtimeClass) const;

protected:
    CObject() = default;
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
};

#define DECLARE_DYNAMIC(class_name)                                                                                   \
public:                                                                                                               \
    static const CRuntimeClass class##class_name;                                                                     \
    const CRuntimeClass* GetRuntimeClass() const override;

// Also declares the typed extraction "ar >> pointer", which refuses an
// object of another class.
#define DECLARE_SERIAL(class_name)                                                                                    \
    DECLARE_DYNAMIC(class_name)                                                                                       \
    static CObject* CreateObject();                                                                                   \
    friend CArchive& operator>>(CArchive& ar, class_name*& object);

#define IMPLEMENT_RUNTIMECLASS(class_name, base_name, schema, create)                                                 \
    const CRuntimeClass class_name::class##class_name = {#class_name, schema, create, RUNTIME_CLASS(base_name)};      \
    const CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }                    \
    static const CRuntimeClassRegistration s_registration##class_name(class_name::class##class_name);

#define IMPLEMENT_DYNAMIC(class_name, base_name)                                                                      \
    IMPLEMENT_RUNTIMECLASS(class_name, base_name, CRuntimeClass::kNoSchema, nullptr)

// Needs platform/win/Archive.h where it is used.
#define IMPLEMENT_SERIAL(class_name, base_name, schema)                                                               \
    CObject* class_name::CreateObject() { return new class_name; }                                                    \
    CArchive& operator>>(CArchive& ar, class_name*& object)                                                           \
    {                                                                                                                 \
        object = static_cast<class_name*>(ar.ReadObject(RUNTIME_CLASS(class_name)));                                  \
        return ar;                                                                                                    \
    }                                                                                                                 \
    IMPLEMENT_RUNTIMECLASS(class_name, base_name, schema, class_name::CreateObject)
