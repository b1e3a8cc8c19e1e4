// Loaded into the player with LD_PRELOAD by the tests of the GL driver's threads. It says, into the
// file HALVO_RASTERIZER_PROBE_REPORT names, that it was loaded, which threads Mesa's software
// renderer named "llvmpipe-N" and which of them broadcast a condition; each broadcast of the first,
// "llvmpipe-0", waits HALVO_RASTERIZER_PROBE_DELAY_US microseconds first, and each broadcast it
// holds back so is said too, a line each. A rasterizer thread signals its part of a finished scene's fence
// by such a broadcast, under the fence's lock: held back there, the last of them leaves the fence
// counted as done but still locked for that long, the window in which a drawing thread that frees
// done fences without the lock can free it. Holding back the first thread alone leaves the others
// their pace, so that it is often the last. Nothing of Mesa's is read or written.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

typedef int (*BroadcastFunction)(pthread_cond_t*);
typedef int (*SetNameFunction)(pthread_t, const char*);

static int s_Report = -1;
static long s_DelayMicroseconds;
static __thread int t_SaidBroadcast;

// The version the C library gives new programs: looked up by name alone, the oldest comes first.
static BroadcastFunction RealBroadcast(void)
{
    static BroadcastFunction s_Broadcast;
    if (s_Broadcast == NULL)
        s_Broadcast = (BroadcastFunction)dlvsym(RTLD_NEXT, "pthread_cond_broadcast", "GLIBC_2.3.2");
    return s_Broadcast;
}

static SetNameFunction RealSetName(void)
{
    static SetNameFunction s_SetName;
    if (s_SetName == NULL)
        s_SetName = (SetNameFunction)dlsym(RTLD_NEXT, "pthread_setname_np");
    return s_SetName;
}

// A line a write, appended: lines of several threads never mix, and a crash loses none written.
static void Say(const char* what, const char* name)
{
    char line[64];
    const size_t whatLength = strlen(what);
    size_t nameLength = strnlen(name, 16);
    if (s_Report < 0 || whatLength + nameLength + 1 > sizeof(line))
        return;
    memcpy(line, what, whatLength);
    memcpy(line + whatLength, name, nameLength);
    line[whatLength + nameLength] = '\n';
    const ssize_t written = write(s_Report, line, whatLength + nameLength + 1);
    (void)written;
}

static int IsRasterizerThread(const char* name)
{
    return strncmp(name, "llvmpipe-", 9) == 0;
}

__attribute__((constructor)) static void StartProbe(void)
{
    const char* report = getenv("HALVO_RASTERIZER_PROBE_REPORT");
    if (report != NULL)
        s_Report = open(report, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const char* delay = getenv("HALVO_RASTERIZER_PROBE_DELAY_US");
    if (delay != NULL)
        s_DelayMicroseconds = atol(delay);
    Say("loaded", "");
}

int pthread_setname_np(pthread_t thread, const char* name)
{
    if (IsRasterizerThread(name))
        Say("started ", name);
    return RealSetName()(thread, name);
}

int pthread_cond_broadcast(pthread_cond_t* condition)
{
    char name[16] = "";
    pthread_getname_np(pthread_self(), name, sizeof(name));
    if (IsRasterizerThread(name))
    {
        if (!t_SaidBroadcast)
        {
            t_SaidBroadcast = 1;
            Say("broadcast on ", name);
        }
        if (s_DelayMicroseconds > 0 && strcmp(name, "llvmpipe-0") == 0)
        {
            Say("held back ", name);
            const struct timespec pause = {s_DelayMicroseconds / 1000000, (s_DelayMicroseconds % 1000000) * 1000};
            nanosleep(&pause, NULL);
        }
    }
    return RealBroadcast()(condition);
}
