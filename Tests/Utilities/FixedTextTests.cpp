#include "Runtime/Utilities/FixedText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace
{
// A stand-in for write(2) that keeps what it is given and answers as each case says.
std::string gWritten;
int gCalls = 0;
// Past this many calls a writer takes the rest, so that a line that never ends fails the case
// instead of hanging it.
const int kCallLimit = 100;

ssize_t Take(const void* bytes, size_t count)
{
    gWritten.append(static_cast<const char*>(bytes), count);
    return ssize_t(count);
}

ssize_t WritesAll(int, const void* bytes, size_t count)
{
    ++gCalls;
    return Take(bytes, count);
}

ssize_t WritesOneByteACall(int, const void* bytes, size_t count)
{
    ++gCalls;
    return Take(bytes, count > 0 ? 1 : 0);
}

ssize_t InterruptedOnce(int, const void* bytes, size_t count)
{
    if (++gCalls == 1)
    {
        errno = EINTR;
        return -1;
    }
    return Take(bytes, count);
}

// Writes nothing and sets no error, while errno still holds an interruption of an earlier call.
ssize_t WritesNothing(int, const void* bytes, size_t count)
{
    return ++gCalls > kCallLimit ? Take(bytes, count) : 0;
}

ssize_t Fails(int, const void* bytes, size_t count)
{
    if (++gCalls > kCallLimit)
        return Take(bytes, count);
    errno = EBADF;
    return -1;
}

TEST(FixedText, WriteLineWritesTheWholeLineOrGivesUp)
{
    struct Case
    {
        const char* name;
        Halvo::FixedText<32>::Writer writer;
        int calls;
        const char* written;
    };
    const Case cases[] = {
        {"a writer that takes everything", &WritesAll, 1, "crash\n"},
        {"a writer that takes a byte a call", &WritesOneByteACall, 6, "crash\n"},
        {"an interrupted call", &InterruptedOnce, 2, "crash\n"},
        {"a call that writes nothing", &WritesNothing, 1, ""},
        {"a call that fails", &Fails, 1, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gWritten.clear();
        gCalls = 0;
        errno = EINTR;
        Halvo::FixedText<32> line;
        line.Text("crash").WriteLine(2, c.writer);
        EXPECT_EQ(gCalls, c.calls);
        EXPECT_EQ(gWritten, c.written);
    }
}
}
