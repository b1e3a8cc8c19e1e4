#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"

#include "Runtime/Serialize/StoredObjectFaults.h"
#include "Runtime/Utilities/LogAssert.h"

template <bool kSwap>
void StreamedBinaryRead<kSwap>::ReportBadCount(SInt32 count)
{
    if (m_Cache.HasError())
        return;
    // The object being read names its file and itself; a cache over memory has no name of its own.
    const ScopedObjectBeingRead* read = GetObjectBeingRead();
    std::string name = read != nullptr ? read->path : m_Cache.GetCacheBase() ? m_Cache.GetCacheBase()->GetPathName() : std::string();
    ErrorString("Corrupt serialized data in '" + name + "': the size " + std::to_string(count) + " of field '"
        + m_FieldName + "' at byte " + std::to_string(m_Cache.GetPosition() - 4) + " does not fit the "
        + std::to_string(m_Cache.GetBytesLeft()) + " bytes left of " + (read != nullptr ? DescribeObjectBeingRead(*read) : std::string("the object")));
}

template class StreamedBinaryRead<false>;
template class StreamedBinaryRead<true>;
