/*
 * Collects what is found wrong inside one stored object while it is read, then logs it with the
 * object, its file and the field. A thread-local pointer holds the innermost read, so the Note
 * functions need no handle to it. Each scope remembers the one it replaced, which keeps the faults
 * of nested reads apart. Notes are only queued: a scope destroyed before ReportFaults is called
 * drops them unlogged.
 */
#include "Runtime/Serialize/StoredObjectFaults.h"

#include <cmath>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
thread_local ScopedObjectBeingRead* gObjectBeingRead = nullptr;

std::string NumberText(double value)
{
    return Format("%g", value);
}

// An infinite default means what it says (an unbreakable joint); one that is no number at all
// would leave the field as broken as the stored value.
template <class T>
T DefaultFor(T before)
{
    // An infinity passes through, since only NaN is replaced here, so the value written back can
    // still be non-finite.
    return std::isnan(before) ? T(0) : before;
}

std::string DescribeObject(Object& object, const std::string& path, SInt32 fileID)
{
    std::string text = "the " + object.GetClassName();
    // A component's name is its game object's, which must not be loaded from here.
    const bool component = object.IsDerivedFrom(ClassID(Component));
    if (!component && !object.GetName().empty())
        text += " '" + EscapeForLog(object.GetName()) + "'";
    text += " with file ID " + std::to_string(fileID) + " in '" + EscapeForLog(path) + "'";
    if (component)
    {
        Object* owner = Object::IDToPointer(static_cast<Halvo::Component&>(object).GetGameObjectInstanceID());
        if (owner != nullptr)
            text += " (on game object '" + EscapeForLog(owner->GetName()) + "')";
    }
    return text;
}
}

ScopedObjectBeingRead::ScopedObjectBeingRead(Object& readObject, const std::string& readPath, SInt32 readFileID)
    : object(readObject), path(readPath), fileID(readFileID), m_Outer(gObjectBeingRead)
{
    gObjectBeingRead = this;
}

ScopedObjectBeingRead::~ScopedObjectBeingRead()
{
    // Scopes have to end in the reverse of the order they began, on the same thread, or the
    // pointer would be left at a destroyed scope.
    gObjectBeingRead = m_Outer;
}

void ScopedObjectBeingRead::ReportFaults()
{
    for (const Fault& fault : m_References)
    {
        const std::string instead = object.DescribeMissingReference(fault.field);
        ErrorStringObject("The field '" + EscapeForLog(fault.field) + "' of " + DescribeObjectBeingRead(*this) + " refers to " + fault.what
                + "; it reads as missing" + (instead.empty() ? std::string() : ", so " + instead),
            &object);
    }
    for (const Fault& fault : m_Values)
    {
        std::string more;
        // The count leaves out the number the line itself names: five bad numbers in one array
        // give one fault with more at 4.
        if (fault.more > 0)
            more = " (and so do " + std::to_string(fault.more) + " more numbers of '" + EscapeForLog(fault.array) + "' that are none)";
        ErrorStringObject("The field '" + EscapeForLog(fault.field) + "' of " + DescribeObjectBeingRead(*this) + " " + fault.what + more, &object);
    }
    m_References.clear();
    m_Values.clear();
}

ScopedObjectBeingRead* GetObjectBeingRead()
{
    return gObjectBeingRead;
}

std::string DescribeObjectBeingRead(const ScopedObjectBeingRead& read)
{
    return DescribeObject(read.object, read.path, read.fileID);
}

std::string StoredFieldPath(const char* const* names, const SInt32* elements, int depth, bool deeper)
{
    std::string path;
    // A reader may name the object itself as the field "Base".
    const int first = depth > 0 && elements[0] < 0 && std::string(names[0]) == "Base" ? 1 : 0;
    // An element shows its index in place of its name: the names Base, m_Materials, data with the
    // elements -1, -1, 1 give "m_Materials[1]". A field gets a dot before it unless the path is
    // still empty.
    for (int i = first; i < depth; ++i)
    {
        if (elements[i] >= 0)
            path += "[" + std::to_string(elements[i]) + "]";
        else
            path += (path.empty() ? "" : ".") + std::string(names[i]);
    }
    return deeper ? path + "..." : path;
}

void NoteUnresolvedStoredReference(const std::string& field, const std::string& target)
{
    // Outside a read the note is dropped silently, while NoteStoredFieldFault tells its caller so
    // by returning false.
    if (gObjectBeingRead != nullptr)
        gObjectBeingRead->m_References.push_back({field, target});
}

bool NoteStoredFieldFault(const std::string& field, const std::string& what)
{
    if (gObjectBeingRead == nullptr)
        return false;
    gObjectBeingRead->m_Values.push_back({field, what});
    return true;
}

template <class T>
void NoteNumber(T& value, T before, const std::string& field, bool inArray)
{
    ScopedObjectBeingRead* read = gObjectBeingRead;
    // Returning here leaves the non-finite number in value for the object's own check to find.
    if (read == nullptr || read->object.ChecksStoredNumbersWhenAwoken())
        return;
    const T stored = value;
    // Cutting at the first bracket gives the outermost array: "m_A[2].m_B[5]" yields "m_A", and a
    // field without a bracket stays whole.
    if (inArray && read->object.ChecksStoredArrayWhenAwoken(field.substr(0, field.find('['))))
        return;
    if (!inArray)
    {
        value = DefaultFor(before);
        read->m_Values.push_back(
            {field, "holds " + NumberText(stored) + ", which is no finite number; it reads as its default, " + NumberText(value)});
        return;
    }
    // An element's field holds what the element was made with, or what an earlier read left.
    value = T(0);
    // A mesh of such numbers gives one line, not one per vertex.
    const std::string array = field.substr(0, field.find('['));
    // The value is already 0 by now, so a number merged into an earlier fault is replaced too.
    // Faults outside arrays have an empty array name and are passed over.
    for (ScopedObjectBeingRead::Fault& fault : read->m_Values)
    {
        if (!fault.array.empty() && fault.array == array)
        {
            ++fault.more;
            return;
        }
    }
    read->m_Values.push_back({field, "holds " + NumberText(stored) + ", which is no finite number; it reads as 0", array});
}

void NoteNonFiniteStoredValue(float& value, float before, const std::string& field, bool inArray)
{
    NoteNumber(value, before, field, inArray);
}

void NoteNonFiniteStoredValue(double& value, double before, const std::string& field, bool inArray)
{
    NoteNumber(value, before, field, inArray);
}
