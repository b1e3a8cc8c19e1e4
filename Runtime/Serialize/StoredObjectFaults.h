#pragma once
// What reading an object's stored data from a file finds wrong inside it, besides its layout: a
// reference that names nothing there is, a number that is no number. The readers note each as
// they meet it; once the object's data is read, each is named in one line with the object, its
// field, its file and what the player does instead.
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Serialize/SerializeTypes.h"

class Object;

// While an object's stored data is read: which object it is, named by the checks of the readers,
// and what they found.
class ScopedObjectBeingRead
{
public:
    // The path is kept by reference: it must outlive the read.
    ScopedObjectBeingRead(Object& object, const std::string& path, SInt32 fileID);
    ScopedObjectBeingRead(Object& object, std::string&& path, SInt32 fileID) = delete;
    ~ScopedObjectBeingRead();
    ScopedObjectBeingRead(const ScopedObjectBeingRead&) = delete;
    ScopedObjectBeingRead& operator=(const ScopedObjectBeingRead&) = delete;

    // Names what the read found, one line each, once the object's own data is all read (its
    // name too).
    void ReportFaults();

    Object& object;
    const std::string& path;
    const SInt32 fileID;

private:
    friend void NoteUnresolvedStoredReference(const std::string& field, const std::string& target);
    friend bool NoteStoredFieldFault(const std::string& field, const std::string& what);
    template <class T>
    friend void NoteNumber(T& value, T before, const std::string& field, bool inArray);

    struct Fault
    {
        Fault(std::string faultField, std::string faultWhat, std::string faultArray = std::string())
            : field(std::move(faultField)), what(std::move(faultWhat)), array(std::move(faultArray))
        {
        }
        std::string field;
        std::string what;
        // For a number inside an array: the array's own field, and how many more of its numbers
        // were none after this one (named in the same line, not one line each).
        std::string array;
        SInt64 more = 0;
    };
    std::vector<Fault> m_References;
    std::vector<Fault> m_Values;
    ScopedObjectBeingRead* m_Outer;
};

// The object whose data this thread reads from a file, or null. Reads nest: a reference resolved
// while reading loads its target.
ScopedObjectBeingRead* GetObjectBeingRead();

// The object being read as lines name it: "the MeshFilter with file ID 34 in 'level1' (on game
// object 'Left Board')", "the Material 'Pitch' with file ID 7 in 'level1'".
std::string DescribeObjectBeingRead(const ScopedObjectBeingRead& read);

// A field's path from the names of the fields it lies in, outermost first; a name whose element
// is not -1 is that element of the array above it ("m_Materials[1]").
std::string StoredFieldPath(const char* const* names, const SInt32* elements, int depth, bool deeper);

// A reference of the object being read whose target is no object there is (target says why:
// "file index 9, which its file does not list (it names 2 other files)").
void NoteUnresolvedStoredReference(const std::string& field, const std::string& target);

// A field of the object being read whose value the object refuses, named with the object once its
// data is read: "The field 'F' of <the object> " followed by what (which says what the player does
// instead). False when no object is being read from a file, for the caller to name it itself.
bool NoteStoredFieldFault(const std::string& field, const std::string& what);

// Whether a stored number says what the field held anyway (an infinity where the default is one).
template <class T>
inline bool IsSameStoredNumber(T stored, T before)
{
    return stored == before || (stored != stored && before != before);
}

// A stored number that is no finite number, just read into value where the field held before:
// it becomes the field's default at once (0 inside an array, whose elements have none), and is
// named; the numbers of one array that are none share one line. Every number of a class that
// checks its own (Object::ChecksStoredNumbersWhenAwoken) is left to it.
void NoteNonFiniteStoredValue(float& value, float before, const std::string& field, bool inArray);
void NoteNonFiniteStoredValue(double& value, double before, const std::string& field, bool inArray);

// The index of the first of elements [from, count) holding a number that is none, or count; the
// elements are made of Numbers only.
template <class Number, class Element>
SInt64 NextNonFiniteElement(const Element* elements, SInt64 count, SInt64 from)
{
    static_assert(sizeof(Element) % sizeof(Number) == 0, "an element made of numbers only");
    for (SInt64 i = from; i < count; ++i)
    {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(elements + i);
        for (size_t k = 0; k < sizeof(Element) / sizeof(Number); ++k)
        {
            Number number;
            std::memcpy(&number, bytes + k * sizeof(Number), sizeof(Number));
            if (!std::isfinite(number))
                return i;
        }
    }
    return count;
}
