#pragma once
// Decoding of compressed clips into PCM for OpenAL: the stream interface a streamed voice reads
// from, and the Ogg Vorbis decoder behind it.
#include "Runtime/Audio/AudioBytes.h"
#include "Runtime/Serialize/SerializeTypes.h"

#include <memory>
#include <string>
#include <vector>

class AudioClip;
class OggVorbisPages;

// The pages of an Ogg Vorbis file, read once and shared by every check, decode and voice of it.
typedef std::shared_ptr<const OggVorbisPages> SharedOggVorbisPages;

// One compressed sound read as PCM, piece by piece, from data in memory.
class AudioStreamDecoder
{
public:
    virtual ~AudioStreamDecoder() {}

    // Ready to read the compressed file of size bytes; false when it cannot be read.
    virtual bool Init(const unsigned char* data, int size) = 0;
    // Ready to read the clip's sound, which must outlive the reading; Init over its bytes unless
    // the decoder can take what the clip read of them already.
    virtual bool InitForClip(const AudioClip& clip);
    // PCM bytes written into the buffer, at most maxBytes: above 0 some data, 0 at the end of
    // the data, below 0 on an error.
    virtual int Read(char* buffer, int maxBytes, int* section) = 0;
    virtual void Rewind() = 0;
    // The playing position in seconds, in the sound as it plays.
    virtual double GetTimePosition() const = 0;
    virtual void SetTimePosition(double seconds) = 0;
    // Releases the decoder state; Init may follow again.
    virtual void Cleanup() = 0;
    // Ready to read the clip's sound from its first pages while the rest of them are still being
    // read (a long file): false when the decoder cannot start so, and must wait for them.
    virtual bool InitForClipHead(const AudioClip& clip)
    {
        (void)clip;
        return false;
    }
    // The clip's pages are read now: a reading begun on its first pages goes on over them from
    // where it stands, sample for sample; false when it cannot (the clip was found unreadable).
    virtual bool TakeClipPages(const AudioClip& clip)
    {
        (void)clip;
        return true;
    }
    // Reading the clip's first pages alone: its end there is no end of the sound, and a seek
    // waits for the rest.
    virtual bool IsReadingHead() const { return false; }

    // What Read produces: a clip format number (1 to 4: mono or stereo, 8 or 16 bits) and Hz.
    virtual int GetFormat() const = 0;
    virtual int GetFrequency() const = 0;
};

// The Ogg Vorbis decoder, on libvorbisfile over the pages of the file's Vorbis streams in memory
// (OggVorbisPages). It produces 16-bit samples of one or two channels; a file of more channels is
// refused, and chained links that change the channels or the rate, or cannot be read, are left
// out.
class VorbisStream : public AudioStreamDecoder
{
public:
    VorbisStream();
    ~VorbisStream() override;

    // Reads from the caller's bytes, which must outlive the stream.
    bool Init(const unsigned char* data, int size) override;
    // Reads the bytes by the pages already read of them, holding both; nothing proportional to
    // the file is done.
    bool Init(const SharedOggVorbisPages& pages, const SharedAudioBytes& data);
    bool InitForClip(const AudioClip& clip) override;
    bool InitForClipHead(const AudioClip& clip) override;
    bool TakeClipPages(const AudioClip& clip) override;
    bool IsReadingHead() const override { return m_ReadingHead; }
    int Read(char* buffer, int maxBytes, int* section) override;
    void Rewind() override;
    double GetTimePosition() const override;
    void SetTimePosition(double seconds) override;
    void Cleanup() override;
    int GetFormat() const override { return m_Format; }
    int GetFrequency() const override { return m_Frequency; }

    // Reads the file's pages once, for all the calls below that take them: null, with the reason
    // worded to follow "cannot be read as Ogg Vorbis: ", when the bytes are no Ogg Vorbis file of
    // one or two channels that libvorbisfile reads.
    static SharedOggVorbisPages ReadPages(const unsigned char* data, int size, std::string& reason);
    // Why sound of the layout cannot be played, worded to follow "cannot be read as Ogg Vorbis: ";
    // empty when it can.
    static std::string RefuseLayout(int channels, long rate);

    // The whole file as PCM, with its clip format number and Hz.
    static bool Decompress(const unsigned char* data, int size, std::vector<UInt8>& out, int& format, int& frequency);
    static bool Decompress(const OggVorbisPages& pages, const unsigned char* data, std::vector<UInt8>& out, int& format, int& frequency);
    static bool CalculateLengthAndFrequency(const unsigned char* data, int size, float& length, int& frequency);
    // The seconds of sound the pages play, and their rate.
    static float PlayedSeconds(const OggVorbisPages& pages);
    static int Frequency(const OggVorbisPages& pages);
    // The damage of the pages read, worded as Check words it; empty when they are whole.
    static std::string DescribeProblem(const OggVorbisPages& pages);
    // Whether the bytes are an Ogg Vorbis file this player reads: false with the reason, worded
    // to follow "cannot be read as Ogg Vorbis: ", when not; true with the seconds of sound it
    // plays, and the damage, worded to follow a clip's name, when it is cut short, lost pages or
    // has chained links left out (nothing when whole). Only the Vorbis streams that play are
    // looked at: what other streams beside them lost is no damage to the sound.
    static bool Check(const unsigned char* data, int size, std::string& problem, float* playedSeconds = nullptr);

    // Where the reader stands in what the pages lay out of the file's bytes; libvorbisfile reads
    // through it.
    struct Source
    {
        const OggVorbisPages* pages = nullptr;
        const unsigned char* file = nullptr;
        size_t position = 0;
    };

private:
    // The open file and the pages it reads.
    struct File;
    std::unique_ptr<File> m_File;
    SharedOggVorbisPages m_Pages;
    SharedAudioBytes m_Bytes;
    Source m_Source;
    int m_Format;
    int m_Frequency;
    int m_Channels;
    // The chained links handed to libvorbisfile that play: those of the first one's layout.
    int m_Links;
    // Sample frames read since the start, and all that play.
    SInt64 m_PlayedFrames;
    SInt64 m_TotalFrames;
    bool m_ReadingHead;

    // Moves the reading to the frame, counted as GetFrames counts.
    void SeekToFrame(SInt64 frames);
};

// Makes the decoder of each newly streamed voice; tests put decoders of their own in place
// (AudioTestSeams.h).
typedef AudioStreamDecoder* CreateAudioStreamDecoder();
AudioStreamDecoder* NewAudioStreamDecoder();
