#pragma once
// Built assemblies with damage of a chosen kind, made where a reader of the image finds things:
// for the tests of the assembly check, of loading, and of the player's start-up.
#include <cstdint>
#include <string>
#include <vector>

// The kinds of damage, each refused by the check with its own phrase.
enum AssemblyDamage
{
    kNoDamage,
    // The first bytes zeroed: no executable image.
    kZeroedStart,
    // The file cut short, its sections reaching past its end.
    kTruncated,
    // The metadata's signature changed.
    kMetadataSignature,
    // The string heap's stream renamed, so that every name points past an empty heap.
    kStringStreamName,
    // The module table claiming 16,777,215 rows.
    kModuleRowCount,
    // The module's name beyond the string heap: the runtime asserts on it.
    kModuleName,
    // The module's identity beyond the GUID heap.
    kModuleGuid,
    // DamageProbe.dll only: the constant its Marker method returns, loaded by an instruction of
    // no known kind.
    kMarkerInstruction,
    // GameScripts.dll only: the engine's class GUI, which it names, renamed CUI, a class the
    // engine does not have.
    kTypeReferenceName,
    // GameScripts.dll and TypeReferenceProbe.dll only: the core library's class Math, which it
    // names, renamed Mxth, a class that library does not have.
    kCorlibTypeReferenceName,
    // GameScripts.dll only: the GUI method Button, which it calls, renamed Bxtton, a method the
    // engine does not have: whole, the image still loads, and each call of it fails.
    kMemberReferenceName,
};

// The bytes of a built assembly (by file name, as the build wrote it) with the damage; empty, and
// the test failed, when the damage's place cannot be found.
std::vector<uint8_t> DamagedBuiltAssembly(const std::string& fileName, AssemblyDamage damage);

// The phrase the check refuses the damage with, as a part of its message.
const char* DamagePhrase(AssemblyDamage damage);
