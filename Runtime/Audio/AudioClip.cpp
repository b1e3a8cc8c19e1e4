#include "Runtime/Audio/AudioClip.h"

#include "Runtime/Audio/ClipLoading.h"
#include "Runtime/Audio/NativeAudioDecoder.h"
#include "Runtime/Audio/OggVorbisPages.h"
#include "Runtime/Audio/OpenALServices.h"
#include "Runtime/Audio/PlayingSource.h"
#include "Runtime/Audio/SoundEngine.h"
#include "Runtime/Audio/VorbisStream.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

IMPLEMENT_CLASS(AudioClip)

namespace
{
// The meta flag of the clip's stored values, and of the native-codec records.
const int kClipMeta = 16;
// Above any rate sound is recorded at; a stored rate past it is damage, and the mixer's step
// through such a buffer would overflow.
const int kMaxFrequency = 192000;
const int kNativeMeta = 17;

// Where the byte-order refusal of native-codec data is reported from.
const char* const kByteOrderSourceFile = "Runtime/Audio/AudioClip";
const int kByteOrderSourceLine = 630;

// The OpenAL buffer format of each clip format; Ogg Vorbis only when OpenAL decodes it itself.
int kFormat[6] = {0, AL_FORMAT_MONO8, AL_FORMAT_MONO16, AL_FORMAT_STEREO8, AL_FORMAT_STEREO16, 0};

bool IsKnownFormat(int format)
{
    return format >= AudioClip::kFormatNone && format <= AudioClip::kFormatOggVorbis;
}

bool IsPCM(int format)
{
    return format >= AudioClip::kFormatMono8 && format <= AudioClip::kFormatStereo16;
}

// Bytes of one sample frame (a sample of every channel) of a PCM format.
int FrameBytes(int format)
{
    switch (format)
    {
    case AudioClip::kFormatMono8:
        return 1;
    case AudioClip::kFormatMono16:
    case AudioClip::kFormatStereo8:
        return 2;
    case AudioClip::kFormatStereo16:
        return 4;
    default:
        return 1;
    }
}

// A byte block is stored as its count and its bytes; reading replaces it with one of the stored size.
template <class TransferFunction>
void TransferBytes(TransferFunction& transfer, AudioClip::Bytes& bytes, const char* name)
{
    UInt32 size = UInt32(bytes.size());
    SInt32 position = 0;
    transfer.TransferTypeless(&size, &position, name, kHideInEditorMask);
    if (transfer.IsReading())
        AudioClip::Bytes(size).swap(bytes);
    transfer.TransferTypelessData(position, 0, size, bytes.data());
}

std::string QuotedName(const AudioClip& clip)
{
    return "AudioClip '" + clip.GetName() + "'";
}

const char* DescribePCM(int format)
{
    switch (format)
    {
    case AudioClip::kFormatMono8:
        return "8-bit mono";
    case AudioClip::kFormatMono16:
        return "16-bit mono";
    case AudioClip::kFormatStereo8:
        return "8-bit stereo";
    default:
        return "16-bit stereo";
    }
}

// The PCM format of the same channels with the other sample width.
int OtherSampleWidth(int format)
{
    switch (format)
    {
    case AudioClip::kFormatMono8:
        return AudioClip::kFormatMono16;
    case AudioClip::kFormatMono16:
        return AudioClip::kFormatMono8;
    case AudioClip::kFormatStereo8:
        return AudioClip::kFormatStereo16;
    default:
        return AudioClip::kFormatStereo8;
    }
}

// Whether bytes of the format last the length at the frequency, but for the rounding of the
// stored length.
bool LastsLength(int format, SInt64 bytes, double length, int frequency)
{
    const double frames = double(bytes / FrameBytes(format));
    return bytes % FrameBytes(format) == 0 && std::fabs(length * frequency - frames) <= 1.0 + frames * 1e-5;
}

SharedAudioBytes CopiedBytes(const void* data, size_t size)
{
    std::shared_ptr<AudioClip::Bytes> bytes = std::make_shared<AudioClip::Bytes>(size);
    if (size > 0)
        std::memcpy(bytes->data(), data, size);
    return SharedAudioBytes(bytes, bytes->data(), bytes->size());
}
}

// What opening Ogg Vorbis bytes gives: all their pages, or for a long file its first and last
// alone, the rest to be read on the clip loading thread; the frequency and the length they say.
struct AudioClip::OggOpening
{
    std::shared_ptr<const OggVorbisPages> pages;
    bool pending = false;
    int frequency = 0;
    float length = 0.0f;
};

bool AudioClip::OpenOggBytes(const SharedAudioBytes& data, OggOpening& opening, std::string& reason)
{
    OggVorbisPages::Head head;
    if (data.size() > kWholeReadBytes && OggVorbisPages::ReadHead(data.data(), data.size(), head))
    {
        reason = VorbisStream::RefuseLayout(head.channels, head.rate);
        if (!reason.empty())
            return false;
        opening.pending = true;
        opening.frequency = int(head.rate);
        opening.length = float(double(head.frames) / double(head.rate));
        return true;
    }
    opening.pages = VorbisStream::ReadPages(data.data(), int(data.size()), reason);
    if (opening.pages == nullptr)
        return false;
    opening.frequency = VorbisStream::Frequency(*opening.pages);
    opening.length = VorbisStream::PlayedSeconds(*opening.pages);
    return true;
}

template <class TransferFunction>
void AudioClip::TransferableAudioStreamBasicDescription::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(mSampleRate, "mSampleRate");
    transfer.TransferWithTypeString(mFormatID, "mFormatID", "UInt32");
    transfer.TransferWithTypeString(mFormatFlags, "mFormatFlags", "UInt32");
    transfer.TransferWithTypeString(mBytesPerPacket, "mBytesPerPacket", "UInt32");
    transfer.TransferWithTypeString(mFramesPerPacket, "mFramesPerPacket", "UInt32");
    transfer.TransferWithTypeString(mBytesPerFrame, "mBytesPerFrame", "UInt32");
    transfer.TransferWithTypeString(mChannelsPerFrame, "mChannelsPerFrame", "UInt32");
    transfer.TransferWithTypeString(mBitsPerChannel, "mBitsPerChannel", "UInt32");
    transfer.TransferWithTypeString(mReserved, "mReserved", "UInt32");
}

template <class TransferFunction>
void AudioClip::TransferableAudioStreamPacketDescription::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(mStartOffset, "mStartOffset");
    transfer.TransferWithTypeString(mVariableFramesInPacket, "mVariableFramesInPacket", "UInt32");
    transfer.TransferWithTypeString(mDataByteSize, "mDataByteSize", "UInt32");
}

template <class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.TransferWithTypeString(m_Format, "m_Format", "SInt32", kClipMeta);
    transfer.Transfer(m_Length, "m_Length", kClipMeta);
    if (transfer.IsCurrentVersion())
        transfer.Transfer(m_Frequency, "m_Frequency", kClipMeta);
    else
        transfer.Transfer(m_Frequency, "m_Freq", kClipMeta);
    transfer.Transfer(m_Size, "m_Size", kClipMeta);
    transfer.Transfer(m_DecompressOnLoad, "m_DecompressOnLoad", kClipMeta);
    transfer.Align();

    // The sound's bytes are shared with what reads them off the main thread: reading makes them
    // anew, and what was shared stays as it was.
    UInt32 size = UInt32(m_AudioData.size());
    SInt32 position = 0;
    transfer.TransferTypeless(&size, &position, "audio data", kHideInEditorMask);
    if (transfer.IsReading())
    {
        std::shared_ptr<Bytes> bytes = std::make_shared<Bytes>(size);
        transfer.TransferTypelessData(position, 0, size, bytes->data());
        // Samples of 16 bits were stored in the writer's byte order; 8-bit and Ogg data have none.
        if (transfer.ConvertEndianess() && (m_Format == kFormatMono16 || m_Format == kFormatStereo16))
        {
            const size_t samples = std::min(m_Size > 0 ? size_t(m_Size) : 0, bytes->size()) / 2;
            for (size_t i = 0; i < samples; ++i)
                std::swap((*bytes)[2 * i], (*bytes)[2 * i + 1]);
        }
        m_AudioData = SharedAudioBytes(bytes, bytes->data(), bytes->size());
    }
    else
        transfer.TransferTypelessData(position, 0, size, const_cast<UInt8*>(m_AudioData.data()));

    transfer.Transfer(m_AppleNative, "m_AppleNative", kClipMeta);
    transfer.Transfer(m_AudioStreamDescription, "m_AudioStreamDescription", kNativeMeta);
    if (transfer.IsReading() && transfer.ConvertEndianess() && m_AppleNative != 0)
        DebugStringToFile("Endianess conversion is not supported for compressed audio files on iPhone!", 0,
            kByteOrderSourceFile, kByteOrderSourceLine, kLogError, this);
    TransferBytes(transfer, m_MagicCookie, "magic cookie data");
    TransferBytes(transfer, m_ChannelLayout, "channel layout data");
    transfer.Transfer(m_PacketDesc, " m_PacketDesc", kNativeMeta);
    transfer.TransferWithTypeString(m_MaxPacketsize, " m_MaxPacketsize", "UInt32", kNativeMeta);
    TransferBytes(transfer, m_CompressedAudioData, "comressed audio data");
    // What was read is looked at again when the clip awakes.
    if (transfer.IsReading())
    {
        ForgetOggVorbis();
        m_DataChecked = false;
    }
}

IMPLEMENT_OBJECT_SERIALIZE(AudioClip)

AudioClip::AudioClip(ObjectCreationMode mode, WWW* download)
    : NamedObject(mode)
    , m_Format(kFormatNone)
    , m_Size(0)
    , m_Frequency(0)
    , m_Length(0.0f)
    , m_Buffer(0)
    , m_DecompressOnLoad(false)
    , m_StreamedFromDownload(false)
    , m_Download(download)
    , m_ExpectedLength(-1)
    , m_AppleNative(0)
    , m_MaxPacketsize(0)
    , m_NativeRefused(false)
    , m_NativeDamageReported(false)
    , m_DecodePending(false)
    , m_DecodeGeneration(0)
    , m_DataChecked(false)
    , m_OggPagesRead(false)
    , m_OggPagesPending(false)
    , m_DataGeneration(0)
{
    if (m_Download != nullptr)
    {
        m_Download->Retain();
        m_StreamedFromDownload = true;
    }
}

AudioClip::~AudioClip()
{
    ClipLoading::Forget(GetInstanceID());
    // OpenAL cannot delete a buffer that a voice still holds.
    StopVoicesOfClip();
    // The music queue stops before the packets it reads from go.
    if (SoundEngine_HoldsClip(*this))
        SoundEngine_Teardown();
    ReleaseBuffer();
    if (m_Download != nullptr)
        m_Download->Release();
}

void AudioClip::InitOpenALFormats()
{
    if (OpenAL::IsExtensionPresent("AL_EXT_vorbis"))
        kFormat[kFormatOggVorbis] = OpenAL::GetEnumValue("AL_FORMAT_VORBIS_EXT");
}

int AudioClip::GetOpenALFormat(int format)
{
    return IsKnownFormat(format) ? kFormat[format] : 0;
}

int AudioClip::GetFrameBytes(int format)
{
    return FrameBytes(format);
}

void AudioClip::StopVoicesOfClip()
{
    PlayingSource::CleanupVoicesOfClip(*this);
}

void AudioClip::ReleaseBuffer()
{
    OpenAL::DeleteBuffer(m_Buffer);
    m_Buffer = 0;
}

int AudioClip::GetStreamType() const
{
    if (m_StreamedFromDownload)
        return kDownloadStream;
    if (m_Format == kFormatOggVorbis && !m_DecompressOnLoad && kFormat[kFormatOggVorbis] == 0)
        return kDecodedStream;
    return kStaticBuffer;
}

unsigned AudioClip::GetBufferID()
{
    if (m_Buffer != 0 || m_AppleNative != 0)
        return m_Buffer;
    if (GetOpenALFormat(m_Format) == 0 && !(m_Format == kFormatOggVorbis && m_DecompressOnLoad))
        return 0;
    m_Buffer = OpenAL::GenBuffer();
    if (m_Buffer == 0)
        return 0;
    // A buffer that could not be filled would play as silence: the voice gets none instead.
    if (!SetAudioBufferData())
        ReleaseBuffer();
    return m_Buffer;
}

bool AudioClip::SetAudioBufferData()
{
    if (m_Format == kFormatOggVorbis && m_DecompressOnLoad)
    {
        // Only the headers are read here: the whole file is decoded on the clip loading thread
        // straight into the buffer, and voices asked to play before it is done start once it is.
        std::string reason;
        if (!OpenOggVorbis(reason))
        {
            m_DecodePending = false;
            return false;
        }
        if (m_Buffer != 0)
        {
            m_DecodePending = true;
            // A long file's pages may still be read: the decode reads them then.
            ClipLoading::ScheduleDecode(GetInstanceID(), ++m_DecodeGeneration, m_Buffer, m_OggPagesPending ? nullptr : m_OggPages, m_AudioData);
        }
        return true;
    }
    if (m_AppleNative != 0)
    {
        ReleaseBuffer();
        return true;
    }
    if (m_Buffer != 0)
    {
        const int format = GetOpenALFormat(m_Format);
        if (format == 0)
            return false;
        // The upload never reaches past the clip's own bytes, whatever m_Size says.
        OpenAL::BufferData(m_Buffer, format, m_AudioData.data(), ALsizei(m_AudioData.size()), m_Frequency);
    }
    return true;
}

bool AudioClip::SetData(int format, int frequency, int size, float length, const void* data)
{
    if (size < 0 || (size > 0 && data == nullptr))
        return TakeData(format, frequency, size, length, SharedAudioBytes());
    return TakeData(format, frequency, size, length, CopiedBytes(data, size_t(size)));
}

bool AudioClip::TakeData(int format, int frequency, int size, float length, SharedAudioBytes data, const OggOpening* opening)
{
    if (!IsKnownFormat(format) || format == kFormatNone || frequency <= 0 || size < 0 || size_t(size) != data.size()
        || (IsPCM(format) && size % FrameBytes(format) != 0))
    {
        ErrorStringObject(QuotedName(*this) + " cannot take " + std::to_string(size) + " bytes of sample format "
                + std::to_string(format) + " at " + std::to_string(frequency) + " Hz",
            this);
        return false;
    }
    // OpenAL refuses new data for a buffer that voices hold, and a stream must not go on reading
    // the bytes replaced here.
    StopVoicesOfClip();
    m_Format = format;
    m_Frequency = frequency;
    m_Size = size;
    m_Length = length;
    m_AudioData = std::move(data);
    ForgetOggVorbis();
    if (opening != nullptr)
        TakeOpening(*opening);
    m_StreamedFromDownload = false;
    m_DataChecked = false;
    const bool filled = SetAudioBufferData();
    SetDirty();
    return filled;
}

bool AudioClip::SetOggVorbis(const void* data, int size)
{
    if (data == nullptr || size <= 0)
        return TakeOggVorbis(SharedAudioBytes());
    return TakeOggVorbis(CopiedBytes(data, size_t(size)));
}

bool AudioClip::SetOggVorbis(WWW& request)
{
    const UInt8* data = request.GetData();
    const size_t size = request.GetSize();
    request.Retain();
    WWW* held = &request;
    return TakeOggVorbis(SharedAudioBytes(std::shared_ptr<const void>(data, [held](const void*) { held->Release(); }), data, size));
}

bool AudioClip::TakeOggVorbis(SharedAudioBytes data)
{
    // Damage is told once, with the clip's name: here, or for a long file once its pages are
    // read; neither the awakening that may follow nor the voices that play what is left of the
    // sound say anything more.
    OggOpening opening;
    std::string reason;
    if (data.size() > size_t(std::numeric_limits<int>::max()) || !OpenOggBytes(data, opening, reason))
    {
        ErrorStringObject(QuotedName(*this) + " cannot be read as Ogg Vorbis: " + (reason.empty() ? "it is too large" : reason), this);
        return false;
    }
    if (opening.pages != nullptr)
    {
        const std::string problem = VorbisStream::DescribeProblem(*opening.pages);
        if (!problem.empty())
            ErrorStringObject(QuotedName(*this) + " " + problem, this);
    }
    const int size = int(data.size());
    // Whatever the pages' sample positions claim, the length is what plays, once the pages are read.
    TakeData(kFormatOggVorbis, opening.frequency, size, opening.length, std::move(data), &opening);
    m_DataChecked = true;
    return true;
}

bool AudioClip::FinishDecode(unsigned generation, bool decoded)
{
    if (!m_DecodePending || generation != m_DecodeGeneration || m_Buffer == 0)
        return false;
    m_DecodePending = false;
    return decoded;
}

bool AudioClip::CheckNativeData(std::string& reason) const
{
    if (!CanDecodeNativeFormat(m_AudioStreamDescription, &reason))
        return false;
    const size_t dataSize = m_CompressedAudioData.size();
    if (m_PacketDesc.empty())
    {
        reason = "has no packets";
        return false;
    }
    if (m_MaxPacketsize == 0 || m_MaxPacketsize > dataSize)
    {
        reason = "has a maximum packet size of " + std::to_string(m_MaxPacketsize) + " bytes for its "
            + std::to_string(dataSize) + " bytes of packets";
        return false;
    }
    // Packets lie in order, each inside the data and no larger than the maximum: a buffer of
    // whole packets then never reads past the data nor overfills.
    UInt64 end = 0;
    for (size_t i = 0; i < m_PacketDesc.size(); ++i)
    {
        const TransferableAudioStreamPacketDescription& packet = m_PacketDesc[i];
        const std::string where = "packet " + std::to_string(i) + " (byte offset " + std::to_string(packet.mStartOffset)
            + ", " + std::to_string(packet.mDataByteSize) + " bytes)";
        if (packet.mStartOffset < 0 || UInt64(packet.mStartOffset) < end
            || UInt64(packet.mStartOffset) + packet.mDataByteSize > dataSize)
        {
            reason = "has " + where + " out of order or outside its " + std::to_string(dataSize) + " bytes of packets";
            return false;
        }
        if (packet.mDataByteSize > m_MaxPacketsize)
        {
            reason = "has " + where + " larger than its maximum packet size of " + std::to_string(m_MaxPacketsize) + " bytes";
            return false;
        }
        end = UInt64(packet.mStartOffset) + packet.mDataByteSize;
    }
    return true;
}

bool AudioClip::IsNativeDataPlayable() const
{
    if (m_NativeRefused)
        return false;
    std::string reason;
    if (CheckNativeData(reason))
    {
        ReportNativeDamage();
        return true;
    }
    m_NativeRefused = true;
    ErrorStringObject(QuotedName(*this) + " " + reason + " and plays nothing", const_cast<AudioClip*>(this));
    return false;
}

void AudioClip::ReportNativeDamage() const
{
    if (m_NativeDamageReported || m_AudioStreamDescription.mFormatID != kAudioFormatMPEGLayer3)
        return;
    m_NativeDamageReported = true;
    const std::string damage
        = DescribeMP3Damage(m_CompressedAudioData.data(), m_CompressedAudioData.size(), m_PacketDesc.data(), m_PacketDesc.size());
    if (!damage.empty())
        ErrorStringObject(QuotedName(*this) + " " + damage + "; only its whole frames play", const_cast<AudioClip*>(this));
}

bool AudioClip::ReadyToPlay() const
{
    if (m_Download == nullptr)
        return true;
    return m_ExpectedLength > 0 && m_Download->GetETA() < 1.1 * double(m_ExpectedLength);
}

void AudioClip::CheckConsistency()
{
    Super::CheckConsistency();
    if (!IsKnownFormat(m_Format))
    {
        ErrorStringObject(QuotedName(*this) + " has the unknown sample format " + std::to_string(m_Format) + " and plays nothing", this);
        m_Format = kFormatNone;
    }
}

void AudioClip::RefuseUnplayableData()
{
    if (m_StreamedFromDownload || m_DataChecked)
        return;
    m_DataChecked = true;
    if (m_AppleNative != 0)
    {
        // Checked again on every load: a clip read anew may have become playable, or damaged.
        m_NativeRefused = false;
        m_NativeDamageReported = false;
        IsNativeDataPlayable();
        return;
    }
    std::string reason;
    if (!IsKnownFormat(m_Format))
        reason = "has the unknown sample format " + std::to_string(m_Format);
    else if (m_Format == kFormatNone)
        return;
    else if (m_Frequency <= 0 || m_Frequency > kMaxFrequency)
        reason = "has a frequency of " + std::to_string(m_Frequency) + " Hz";
    else if (m_Size < 0 || size_t(m_Size) != m_AudioData.size())
        reason = "holds " + std::to_string(m_AudioData.size()) + " bytes of sound where it claims " + std::to_string(m_Size);
    else if (IsPCM(m_Format) && m_Size % FrameBytes(m_Format) != 0)
        reason = "holds " + std::to_string(m_Size) + " bytes, not a whole number of " + std::to_string(FrameBytes(m_Format))
            + "-byte sample frames";
    // Played as stored, samples of the other width are noise (or silence at half the length).
    else if (IsPCM(m_Format) && m_Size > 0 && !LastsLength(m_Format, m_Size, m_Length, m_Frequency)
        && LastsLength(OtherSampleWidth(m_Format), m_Size, m_Length, m_Frequency))
    {
        const std::string file = GetPersistentManagerPtr() != nullptr ? GetPersistentManagerPtr()->GetPathName(GetInstanceID()) : std::string();
        reason = std::string(file.empty() ? "" : "in '" + EscapeForLog(file) + "' ") + "is stored as " + DescribePCM(m_Format) + ", but its "
            + std::to_string(m_Size) + " bytes and its length of " + ::Format("%g", m_Length) + " s at " + std::to_string(m_Frequency)
            + " Hz are those of " + DescribePCM(OtherSampleWidth(m_Format));
    }
    else if (m_Format == kFormatOggVorbis)
    {
        std::string refusal;
        if (!OpenOggVorbis(refusal))
            reason = "cannot be read as Ogg Vorbis: " + refusal;
        else if (m_OggPages != nullptr)
        {
            const std::string problem = VorbisStream::DescribeProblem(*m_OggPages);
            if (!problem.empty())
                ErrorStringObject(QuotedName(*this) + " " + problem, this);
            // The stored length may count what was lost, or what the pages' sample positions
            // claim; scripts see what plays. A long file's is set once its pages are read.
            m_Length = VorbisStream::PlayedSeconds(*m_OggPages);
        }
    }
    if (reason.empty())
        return;
    ErrorStringObject(QuotedName(*this) + " " + reason + " and plays nothing", this);
    m_Format = kFormatNone;
    m_Size = 0;
    m_AudioData = SharedAudioBytes();
    ForgetOggVorbis();
}

std::shared_ptr<const OggVorbisPages> AudioClip::GetOggVorbisPages() const
{
    std::string reason;
    if (m_Format != kFormatOggVorbis || !OpenOggVorbis(reason))
        return nullptr;
    if (m_OggPagesPending)
    {
        // Read on the clip loading thread by now, or in a moment, or here when it does not run.
        ClipLoading::WaitForPageReads(GetInstanceID());
        DeliverPageReads(false);
    }
    return m_OggPages;
}

std::shared_ptr<const OggVorbisPages> AudioClip::GetOggVorbisHeadPages() const
{
    std::string reason;
    if (m_Format != kFormatOggVorbis || !OpenOggVorbis(reason) || !m_OggPagesPending)
        return nullptr;
    if (m_OggHeadPages == nullptr)
        m_OggHeadPages = VorbisStream::ReadPages(m_AudioData.data(), int(std::min(m_AudioData.size(), kHeadReadBytes)), reason);
    return m_OggHeadPages;
}

bool AudioClip::OpenOggVorbis(std::string& reason) const
{
    if (!m_OggPagesRead)
    {
        OggOpening opening;
        if (OpenOggBytes(m_AudioData, opening, m_OggRefusal))
            TakeOpening(opening);
        m_OggPagesRead = true;
    }
    reason = m_OggRefusal;
    return m_OggPages != nullptr || m_OggPagesPending;
}

void AudioClip::TakeOpening(const OggOpening& opening) const
{
    m_OggPagesRead = true;
    m_OggPages = opening.pages;
    m_OggPagesPending = opening.pending;
    m_OggRefusal.clear();
    if (m_OggPagesPending)
        ClipLoading::SchedulePageRead(GetInstanceID(), m_DataGeneration, m_AudioData);
}

void AudioClip::ForgetOggVorbis()
{
    // Work asked for the bytes held until now is of no more use.
    ClipLoading::Forget(GetInstanceID());
    ++m_DataGeneration;
    m_OggPages.reset();
    m_OggHeadPages.reset();
    m_OggPagesRead = false;
    m_OggPagesPending = false;
    m_OggRefusal.clear();
}

void AudioClip::TakePageRead(unsigned generation, const std::shared_ptr<const OggVorbisPages>& pages, const std::string& reason)
{
    if (!m_OggPagesPending || generation != m_DataGeneration)
        return;
    m_OggPagesPending = false;
    m_OggPages = pages;
    m_OggHeadPages.reset();
    // Voices begun on the head go on over the whole pages, or stop with the clip refused.
    PlayingSource::TakeClipPages(*this);
    if (pages == nullptr)
    {
        m_OggRefusal = reason;
        ErrorStringObject(QuotedName(*this) + " cannot be read as Ogg Vorbis: " + reason + " and plays nothing", this);
        return;
    }
    const std::string problem = VorbisStream::DescribeProblem(*pages);
    if (!problem.empty())
        ErrorStringObject(QuotedName(*this) + " " + problem, this);
    m_Length = VorbisStream::PlayedSeconds(*pages);
}

void AudioClip::DeliverPageReads(bool wait)
{
    if (wait)
        ClipLoading::WaitForPageReads(0);
    for (const std::unique_ptr<ClipLoading::PageRead>& read : ClipLoading::TakeFinishedPageReads())
    {
        // A clip destroyed meanwhile has no use for its pages; one given new data drops them.
        if (AudioClip* clip = dynamic_cast<AudioClip*>(Object::IDToPointer(read->clipID)))
            clip->TakePageRead(read->generation, read->pages, read->reason);
    }
}

void AudioClip::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    RefuseUnplayableData();
    if (GetStreamType() == kStaticBuffer)
        GetBufferID();
}

void AudioClip::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((mode & kDidLoadThreaded) != 0)
        return;
    RefuseUnplayableData();
    if (GetStreamType() == kStaticBuffer)
        GetBufferID();
}
