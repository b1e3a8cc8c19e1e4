#pragma once
// A sound asset: PCM samples or Ogg Vorbis data for OpenAL, or native-codec packets for the
// background-music player; loaded from files, filled at run time, or streamed from a web request.
#include "Runtime/Audio/AudioBytes.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/SerializeTypes.h"
#include "Runtime/Utilities/Allocator.h"

#include <memory>
#include <vector>

class OggVorbisPages;
class WWW;

class AudioClip : public NamedObject
{
    REGISTER_DERIVED_CLASS(AudioClip, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Sample formats, the stored m_Format.
    enum Format
    {
        kFormatNone = 0,
        kFormatMono8 = 1,
        kFormatMono16 = 2,
        kFormatStereo8 = 3,
        kFormatStereo16 = 4,
        kFormatOggVorbis = 5,
    };

    // How a voice plays the clip.
    enum StreamType
    {
        kStaticBuffer = 0,
        kDecodedStream = 1,
        kDownloadStream = 2,
    };

    // The platform's description of the native-codec stream.
    struct TransferableAudioStreamBasicDescription
    {
        double mSampleRate = 0.0;
        UInt32 mFormatID = 0;
        UInt32 mFormatFlags = 0;
        UInt32 mBytesPerPacket = 0;
        UInt32 mFramesPerPacket = 0;
        UInt32 mBytesPerFrame = 0;
        UInt32 mChannelsPerFrame = 0;
        UInt32 mBitsPerChannel = 0;
        UInt32 mReserved = 0;

        static const char* GetTypeString() { return "AudioClip_AudioStreamBasicDescription"; }
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    // Where one compressed packet lies in the native-codec data.
    struct TransferableAudioStreamPacketDescription
    {
        SInt64 mStartOffset = 0;
        UInt32 mVariableFramesInPacket = 0;
        UInt32 mDataByteSize = 0;

        static const char* GetTypeString() { return "AudioClip_AudioStreamPacketDescription"; }
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    typedef std::vector<UInt8, Allocator<UInt8, AllocId::AudioData>> Bytes;
    typedef std::vector<TransferableAudioStreamPacketDescription> PacketDescriptions;

    // With a web request the clip streams its sound from the request's data and keeps it alive.
    explicit AudioClip(ObjectCreationMode mode, WWW* download = nullptr);
    ~AudioClip() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    void CheckConsistency() override;

    // Looks for OpenAL's own Ogg Vorbis support; the audio manager asks once it exists.
    static void InitOpenALFormats();
    // The OpenAL buffer format of a clip format number, 0 when OpenAL cannot take it.
    static int GetOpenALFormat(int format);
    // Bytes of one sample frame (a sample of every channel) of a PCM clip format number.
    static int GetFrameBytes(int format);

    int GetStreamType() const;
    // The OpenAL buffer all static voices of the clip share, made on first use; 0 when there is
    // none to make or it could not be filled.
    unsigned GetBufferID();
    bool SetAudioBufferData();

    // Takes the sound from memory; false (with the clip named in the log) when the format,
    // frequency or byte count cannot be played.
    bool SetData(int format, int frequency, int size, float length, const void* data);
    // Takes Ogg Vorbis data as the clip's sound; false when it cannot be read. A file of more
    // than kWholeReadBytes is opened by its first pages and its last, as libvorbisfile's own open
    // reads it: its length is what its last sample position says, and the rest of its pages are
    // read on the clip loading thread, after which the length is what plays and any damage is
    // named (at the audio update). A shorter file is read whole at once, which costs no more.
    bool SetOggVorbis(const void* data, int size);
    // The same with the bytes a web request holds, which the clip shares rather than copies: it
    // keeps the request alive as long as it holds them.
    bool SetOggVorbis(WWW& request);
    // The pages of the clip's Ogg Vorbis data, read once for every check, measure, decode and
    // voice of the data it holds now; null when it holds none that can be read. Waits for the
    // clip loading thread to read them, or reads them here, when they are not read yet.
    std::shared_ptr<const OggVorbisPages> GetOggVorbisPages() const;
    // Files up to this size are read whole when a clip takes them.
    static constexpr size_t kWholeReadBytes = 192 * 1024;
    // While the pages of a long file are still being read on the clip loading thread: those of
    // its first kHeadReadBytes, read here once, on which a streamed voice starts at once (the
    // reading goes on over the whole pages once they are in); null otherwise.
    std::shared_ptr<const OggVorbisPages> GetOggVorbisHeadPages() const;
    // Tens of seconds of sound, far more than the clip loading thread takes to read an hour's
    // pages; a few hundred microseconds to read.
    static constexpr size_t kHeadReadBytes = 512 * 1024;
    // Main thread (the audio update): hands the pages read on the clip loading thread to their
    // clips; with wait, waits for those still being read.
    static void DeliverPageReads(bool wait);
    // False while a clip over a download has not come far enough to play without stalling.
    bool ReadyToPlay() const;

    int GetFormat() const { return m_Format; }
    int GetFrequency() const { return m_Frequency; }
    int GetSize() const { return m_Size; }
    float GetLength() const { return m_Length; }
    // The length and rate scripts see, for clips whose sound is not PCM of their own.
    void SetLength(float length) { m_Length = length; }
    void SetFrequency(int frequency) { m_Frequency = frequency; }
    bool GetDecompressOnLoad() const { return m_DecompressOnLoad; }
    void SetDecompressOnLoad(bool decompress) { m_DecompressOnLoad = decompress; }
    bool IsAppleNative() const { return m_AppleNative != 0; }
    bool IsStreamedFromDownload() const { return m_StreamedFromDownload; }
    // The bytes of the clip's sound, shared read-only with whatever reads them off the main thread.
    const SharedAudioBytes& GetAudioData() const { return m_AudioData; }
    // The buffer as it stands, without making one.
    unsigned GetCurrentBuffer() const { return m_Buffer; }

    // The native-codec side, which only the background-music player reads.
    void SetAppleNative(bool native) { m_AppleNative = native ? 1 : 0; }
    TransferableAudioStreamBasicDescription& GetAudioStreamDescription() { return m_AudioStreamDescription; }
    const TransferableAudioStreamBasicDescription& GetAudioStreamDescription() const { return m_AudioStreamDescription; }
    PacketDescriptions& GetPacketDescriptions() { return m_PacketDesc; }
    const PacketDescriptions& GetPacketDescriptions() const { return m_PacketDesc; }
    Bytes& GetMagicCookie() { return m_MagicCookie; }
    const Bytes& GetMagicCookie() const { return m_MagicCookie; }
    Bytes& GetChannelLayout() { return m_ChannelLayout; }
    const Bytes& GetChannelLayout() const { return m_ChannelLayout; }
    Bytes& GetCompressedAudioData() { return m_CompressedAudioData; }
    const Bytes& GetCompressedAudioData() const { return m_CompressedAudioData; }
    UInt32 GetMaxPacketSize() const { return m_MaxPacketsize; }
    void SetMaxPacketSize(UInt32 size) { m_MaxPacketsize = size; }

    // Whether the native-codec data can be played: a format this player decodes, and a packet
    // table and maximum packet size that keep every read inside the data. False, with the cause
    // in words that follow the clip's name, when not.
    bool CheckNativeData(std::string& reason) const;
    // CheckNativeData, logged with the clip's name the first time it fails; a clip refused once
    // stays refused. A playable clip's damaged packets are named the first time too.
    bool IsNativeDataPlayable() const;

    // True while an Ogg Vorbis clip decoded on load waits for the clip loading thread to decode it
    // into its buffer.
    bool IsDecodePending() const { return m_DecodePending; }
    unsigned GetDecodeGeneration() const { return m_DecodeGeneration; }
    // Takes the clip loading thread's decode of the generation asked for, which it made in the
    // clip's buffer; stale ones are dropped. True when the buffer now holds the sound.
    bool FinishDecode(unsigned generation, bool decoded);

private:
    struct OggOpening;
    // What opening Ogg Vorbis bytes gives: all their pages, or for a file of more than
    // kWholeReadBytes that ReadHead reads, its first and last alone; false, with the reason, when
    // they cannot be read.
    static bool OpenOggBytes(const SharedAudioBytes& data, OggOpening& opening, std::string& reason);
    // Takes the bytes as the clip's sound, with what opening them gave when it is Ogg Vorbis.
    bool TakeData(int format, int frequency, int size, float length, SharedAudioBytes data, const OggOpening* opening = nullptr);
    // Takes Ogg Vorbis bytes; false, with the clip named in the log, when they cannot be read.
    bool TakeOggVorbis(SharedAudioBytes data);
    // Opens the Ogg Vorbis data held now once, as OpenOggBytes does; false, with the reason, when
    // it cannot be read.
    bool OpenOggVorbis(std::string& reason) const;
    // Keeps what opening gave, and has the clip loading thread read the pages it did not.
    void TakeOpening(const OggOpening& opening) const;
    // Forgets what was read of the data held until now.
    void ForgetOggVorbis();
    // The pages read on the clip loading thread for the data of that generation: the clip keeps
    // them, plays as long as they say and names their damage, or that they cannot be read.
    void TakePageRead(unsigned generation, const std::shared_ptr<const OggVorbisPages>& pages, const std::string& reason);
    // A loaded clip whose data cannot be what it claims loses it, with the reason logged.
    void RefuseUnplayableData();
    // Logs, once, how an MP3 clip's packets fall short of whole frames.
    void ReportNativeDamage() const;
    // Stops every voice that plays this clip, so that its buffer can go or change.
    void StopVoicesOfClip();
    void ReleaseBuffer();

    int m_Format;
    int m_Size;
    int m_Frequency;
    float m_Length;
    unsigned m_Buffer;
    SharedAudioBytes m_AudioData;
    bool m_DecompressOnLoad;
    bool m_StreamedFromDownload;
    WWW* m_Download;
    int m_ExpectedLength;
    int m_AppleNative;
    TransferableAudioStreamBasicDescription m_AudioStreamDescription;
    Bytes m_MagicCookie;
    Bytes m_ChannelLayout;
    PacketDescriptions m_PacketDesc;
    UInt32 m_MaxPacketsize;
    Bytes m_CompressedAudioData;
    // Set once the native-codec data was found unplayable and said so, and once its damage was
    // looked for.
    mutable bool m_NativeRefused;
    mutable bool m_NativeDamageReported;
    bool m_DecodePending;
    // Counts the decodes asked for, so that one overtaken by new data is not taken.
    unsigned m_DecodeGeneration;
    // The sound held now was looked at, and any fault in it named: awakening again says no more.
    bool m_DataChecked;
    // What was read of the Ogg Vorbis data held now, once it was read, and why it could not be;
    // whether its pages are still being read on the clip loading thread, and for which data.
    mutable std::shared_ptr<const OggVorbisPages> m_OggPages;
    mutable bool m_OggPagesRead;
    mutable bool m_OggPagesPending;
    mutable std::string m_OggRefusal;
    // The pages of the data's head, while its whole pages are still being read.
    mutable std::shared_ptr<const OggVorbisPages> m_OggHeadPages;
    unsigned m_DataGeneration;
};
