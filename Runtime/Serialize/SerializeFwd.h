#pragma once
// Forward declarations of the transfer kinds, for headers that declare a class's
// VirtualRedirectTransfer slots without pulling in the serialization machinery.

class ProxyTransfer;
class SafeBinaryRead;
template <bool kSwap> class StreamedBinaryWrite;
template <bool kSwap> class StreamedBinaryRead;
class RemapPPtrTransfer;
