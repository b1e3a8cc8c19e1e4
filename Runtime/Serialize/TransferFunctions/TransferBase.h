#pragma once
// What every transfer kind offers a Transfer function before the kind's own behaviour.
#include "Runtime/Serialize/SerializeTypes.h"

class TransferBase
{
public:
    TransferBase() : m_Flags(0) {}

    int GetFlags() const { return m_Flags; }
    bool IsReading() const { return false; }
    bool IsWriting() const { return false; }
    // References are stored relative to the file (transfer flag 1).
    bool NeedsInstanceIDRemapping() const { return (m_Flags & kFileRelativeReferences) != 0; }
    bool ConvertEndianess() const { return (m_Flags & kSwapEndianess) != 0; }
    bool IsSkippingSceneLinks() const { return (m_Flags & kSkipSceneLinks) != 0; }

    // Versions mean something to the safe reader only.
    void SetVersion(int) {}
    bool IsCurrentVersion() const { return true; }
    bool IsOldVersion(int) const { return false; }
    bool CompareVersion(int) const { return false; }

    void Align() {}
    // Adds meta flags to the node of the field being transferred (type-tree building only).
    void AddMetaFlag(int) {}

protected:
    int m_Flags;
};
