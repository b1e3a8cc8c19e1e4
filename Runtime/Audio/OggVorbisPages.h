#pragma once
// The Vorbis sound of an Ogg file laid out for libvorbisfile: the pages of the one Vorbis stream
// of each chained link that can be played, whole and in order, and nothing else.
#include "Runtime/Serialize/SerializeTypes.h"

#include <array>
#include <set>
#include <string>
#include <vector>

namespace OggPageReading
{
struct MendedStream;
struct StreamReading;
}

// libvorbisfile reads back pages it has already let go of when a seek meets a damaged page after
// a page of another stream, and writes through them; nor does it play chained links that share a
// serial number, nor any link of a chain in which one cannot be read. It is handed this instead:
// each playable link's Vorbis stream alone, with damaged pages and bytes between pages left out,
// pages come out of order put back, page numbers that jump over no lost sound closed up, sample
// positions that count what plays in place of what the pages claim, and each link under a serial
// number of its own. The file itself is handed on when it needs none of that.
class OggVorbisPages
{
public:
    // Reads the file's pages; false, with the reason worded to follow "cannot be read as Ogg
    // Vorbis: ", when no link holds a Vorbis stream whose headers can be read. The object keeps
    // none of the bytes: what libvorbisfile reads is made from the file's as it reads (Read).
    bool Take(const unsigned char* data, size_t size, std::string& reason);

    // What a file's first pages and its last page say of it, read as libvorbisfile's own open
    // reads them: the layout of its Vorbis stream and the frames its last sample position gives.
    struct Head
    {
        int channels = 0;
        long rate = 0;
        SInt64 frames = 0;
    };
    // False when the file is no Vorbis stream from its first byte to its last page, other than
    // streams begun beside it on its first pages (chained, a page of a stream never begun, its
    // headers or first page of sound far in, its positions past belief): only reading all its
    // pages says what it plays then.
    static bool ReadHead(const unsigned char* data, size_t size, Head& head);

    // Copies what libvorbisfile reads, from the place given, into out, as many bytes as asked
    // unless it ends first: the bytes of the file, which the caller gives again here (the pages
    // keep none), each page handed on under the header it plays by. The bytes copied.
    size_t Read(const unsigned char* file, size_t at, unsigned char* out, size_t bytes) const;
    size_t GetSize() const { return m_Size; }
    // The layout of the links handed on: the first link's.
    int GetChannels() const { return m_Channels; }
    long GetRate() const { return m_Rate; }
    // The chained links found in the file.
    int GetLinks() const { return m_Links; }
    // The sample frames libvorbisfile plays of the streams handed on, counted from their packets;
    // their pages' sample positions are made to count the same, from 0 at the first that plays.
    SInt64 GetFrames() const { return m_Frames; }

    // A place in what libvorbisfile reads from which a reading started afresh (ov_raw_seek) gives
    // the sound from the frame given on, counted as GetFrames counts.
    struct SeekPoint
    {
        size_t offset = 0;
        SInt64 frame = 0;
    };
    // The last place whose sound starts at or before the frame; null when none does.
    const SeekPoint* FindSeekPoint(SInt64 frame) const;
    // Whether pages are lost from what libvorbisfile reads: its reading goes on past the holes,
    // but its own seeks by sample positions do not count them.
    bool HasHoles() const { return m_Holes; }

    // How the pages of the streams handed on fall short of whole streams, worded to follow a
    // clip's name; empty when they run whole, each to a last page that ends it.
    std::string DescribeDamage() const;
    // Which links are left out and why, worded to follow a clip's name; empty when none are.
    std::string DescribeLeftOutLinks() const;

private:
    struct Scan;
    struct Handed;
    struct LinkLayout;
    // The parts of Take, in order: the whole pages and the bytes between them; the chained links
    // they make; where the file ends inside a page; which damaged bytes name a page's stream.
    static void FindPages(const unsigned char* data, size_t size, Scan& scan);
    void FindLinks(Scan& scan);
    // A first page begins a stream of the link whose sound goes on past it, or the next link.
    static void PlaceFirstPage(Scan& scan, size_t index);
    // Any other page joins its stream, begins a link that lost its first page, or plays nowhere.
    static void PlacePage(Scan& scan, size_t index);
    // A link made of one stray page of another stream is none.
    static void PassOverStrayPages(Scan& scan);
    // Whether the stream whose last page so far is the one given goes on with a page after the
    // place, numbered on from it: a first page met before that begins a stream beside it.
    static bool GoesOnPast(const Scan& scan, size_t last, size_t place);
    static void FindCut(const unsigned char* data, size_t size, Scan& scan);
    static void NameStrays(const unsigned char* data, Scan& scan);
    // Each link's Vorbis stream read and mended, or the link left out; false, with the reason,
    // when none can be played.
    bool ReadLinks(const unsigned char* data, Scan& scan, std::vector<Handed>& handed, std::string& reason);
    bool ReadVorbisLink(const unsigned char* data, Scan& scan, size_t number, LinkLayout& layout, std::vector<Handed>& handed,
        std::string& leftOut, bool& otherLayout);
    // Closes up the jumps in a stream's page numbers that lost no sound, and counts the pages lost
    // at the others.
    void CloseNumberJumps(const Scan& scan, int link, const OggPageReading::StreamReading& reading, OggPageReading::MendedStream& mended);
    // The damage that touches what plays: stray bytes, the cut, links that end early.
    void NoteDamageToWhatPlays(const Scan& scan);
    // What libvorbisfile is handed, and where a seek can start in it.
    void LayOut(const unsigned char* data, size_t size, const Scan& scan, const std::vector<Handed>& handed);
    // Where damage was found that touches what plays, and in which link (from 1).
    void NoteDamage(size_t at, int link);

    // The file needs no laying out: libvorbisfile reads it as it is.
    bool m_Whole = false;
    size_t m_Size = 0;
    // Otherwise each page handed on, in the order libvorbisfile reads them: where it begins in
    // what is read and in the file, its bytes, and the header it is handed on under when that
    // differs from its own (an index into m_Headers), -1 when not.
    struct Piece
    {
        size_t at = 0;
        size_t fileAt = 0;
        size_t bytes = 0;
        int header = -1;
    };
    std::vector<Piece> m_Pieces;
    std::vector<std::array<UInt8, 27>> m_Headers;
    int m_Channels = 0;
    long m_Rate = 0;
    // In order of their offsets and frames alike.
    std::vector<SeekPoint> m_Seeks;
    size_t m_FileSize = 0;
    int m_Links = 0;
    // Each link left out (its number in the file, from 1) with the reason, worded to follow it.
    std::vector<std::pair<int, std::string>> m_LeftOut;
    // Whether every link left out is Vorbis that cannot share the first one's layout.
    bool m_LeftOutAllVorbis = true;
    // Bytes of the played links that belong to no whole page.
    size_t m_Garbage = 0;
    long m_Lost = 0;
    bool m_Holes = false;
    SInt64 m_Frames = 0;
    // The first byte where the file breaks, and the links its damage is in.
    size_t m_FirstDamageAt = size_t(-1);
    std::set<int> m_DamagedLinks;
    // Pages were lost where the numbers jumped as well: their count is what the sound lost fills.
    bool m_LostEstimated = false;
    // Where the last whole page ends when bytes of a page follow it, 0 when none do.
    size_t m_CutAt = 0;
    // The links handed on whose streams end without their last pages (each one's number in the
    // file, from 1), with the byte where each ends; not one the file's cut ends, which the cut tells.
    std::vector<std::pair<int, size_t>> m_Unended;
};
