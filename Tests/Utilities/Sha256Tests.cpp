// SHA-256 against the standard's own examples and against coreutils' sha256sum on lengths around
// the block and padding boundaries, whole and appended in pieces.
#include "Runtime/Utilities/Sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
// sha256sum's digest of the bytes; empty when it cannot be run.
std::string ReferenceDigest(const std::string& bytes)
{
    // mkstemp fills in the X's in place, so the array must be writable.
    char path[] = "/tmp/halvo-sha256-XXXXXX";
    const int descriptor = mkstemp(path);
    if (descriptor < 0)
        return std::string();
    // A short write counts as a failure, since the digest of only some bytes would look valid.
    const bool written = write(descriptor, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    close(descriptor);
    std::string digest;
    if (written)
    {
        if (FILE* pipe = popen((std::string("sha256sum ") + path).c_str(), "r"))
        {
            char line[128] = {};
            // The line starts with 64 hex digits, followed by the file name, which is dropped.
            if (std::fgets(line, sizeof(line), pipe) != nullptr)
                digest.assign(line, 64);
            pclose(pipe);
        }
    }
    std::remove(path);
    return digest;
}
}

TEST(Sha256, GivesTheStandardsExampleDigests)
{
    const struct
    {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // The 56-byte message needs a second block for its padding; the million bytes fill exactly
    // 15625 blocks, so their padding gets a block of its own.
    for (const auto& c : cases)
        EXPECT_EQ(Sha256Hex(c.message.data(), c.message.size()), c.digest) << c.message.size() << " bytes";
}

TEST(Sha256, MatchesSha256sumAcrossBlockAndPaddingBoundariesWholeAndInPieces)
{
    // Padding takes at least 9 bytes, a marker and the 8-byte length: 55 + 9 = 64 still fits one
    // block, 56 spills into a second, and 119 and 120 do the same one block later.
    for (size_t length : {1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 127u, 128u, 129u, 1000u})
    {
        SCOPED_TRACE(length);
        std::string bytes(length, '\0');
        // As 131 is odd, no value repeats within 256 bytes, so misplaced bytes show.
        for (size_t i = 0; i < length; ++i)
            bytes[i] = char((i * 131 + length) & 0xFF);
        const std::string reference = ReferenceDigest(bytes);
        ASSERT_EQ(reference.size(), 64u) << "sha256sum did not run";
        EXPECT_EQ(Sha256Hex(bytes.data(), bytes.size()), reference);
        for (size_t piece : {1u, 7u, 63u, 64u, 65u})
        {
            Sha256 hash;
            // The last piece may be shorter: 65 bytes in pieces of 64 go in as 64, then 1.
            for (size_t at = 0; at < length; at += piece)
                hash.Append(bytes.data() + at, std::min(piece, length - at));
            EXPECT_EQ(hash.FinishHex(), reference) << "in pieces of " << piece;
        }
    }
}
