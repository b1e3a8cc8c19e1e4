#pragma once
// The Vorbis sound of an Ogg file laid out for libvorbisfile: the pages of the one Vorbis stream
// of each chained link that can be read, whole and in order, and nothing else.
#include "Runtime/Serialize/SerializeTypes.h"

#include <string>
#include <vector>

// libvorbisfile reads back pages it has already let go of when a seek meets a damaged page after
// a page of another stream, and writes through them; nor does it play chained links that share a
// serial number, nor the links before one it cannot read. It is handed this instead: each link's
// Vorbis stream alone, with damaged pages and bytes between pages left out, pages come out of
// order put back, a lone page numbered out of its sequence numbered anew, each link under a
// serial number of its own, and the links from the first it cannot read on left out.
class OggVorbisPages
{
public:
    // Reads the file's pages; false, with the reason worded to follow "cannot be read as Ogg
    // Vorbis: ", when its first link holds no Vorbis stream whose headers can be read. The bytes
    // must outlive the object, which may read from them.
    bool Take(const unsigned char* data, size_t size, std::string& reason);

    // What libvorbisfile reads: the file itself when it holds nothing else, else the laid-out copy.
    const unsigned char* GetData() const { return m_Data; }
    size_t GetSize() const { return m_Size; }
    // The chained links found in the file.
    int GetLinks() const { return m_Links; }
    // The number in the file (from 1) of a link handed on, by its place among those (from 0).
    int GetFileLink(int handed) const
    {
        return handed >= 0 && size_t(handed) < m_HandedLinks.size() ? m_HandedLinks[size_t(handed)] : m_ReadLinks + 1;
    }
    // Pages lost from the streams handed on: their sample positions count sound that never plays.
    bool HasHoles() const { return m_Lost > 0; }

    // How the pages of the streams handed on fall short of whole streams, worded to follow a
    // clip's name; empty when they run whole, in sequence, each to a last page that ends it.
    std::string DescribeDamage() const;
    // Why the links after those read are left out, worded to follow a clip's name; empty when
    // none are.
    std::string DescribeUnreadableLink() const;

private:
    const unsigned char* m_Data = nullptr;
    size_t m_Size = 0;
    std::vector<UInt8> m_Copy;
    size_t m_FileSize = 0;
    int m_Links = 0;
    // The links, from the first, that can be read; those of them that hold sound are handed on.
    int m_ReadLinks = 0;
    std::vector<int> m_HandedLinks;
    // Why the first link left out cannot be read, worded to follow its number.
    std::string m_UnreadableReason;
    // Bytes of the read part that belong to no whole page, from the first.
    size_t m_Garbage = 0;
    size_t m_FirstGarbageAt = 0;
    long m_Lost = 0;
    size_t m_FirstLostAt = 0;
    long m_Misplaced = 0;
    size_t m_FirstMisplacedAt = 0;
    // Where the last whole page ends when bytes of a page follow it, 0 when none do.
    size_t m_CutAt = 0;
    // The first link handed on whose stream ends without its last page (from 1; 0 for none), and
    // the byte where it ends.
    int m_UnendedLink = 0;
    size_t m_UnendedAt = 0;
};
