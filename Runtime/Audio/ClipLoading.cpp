#include "Runtime/Audio/ClipLoading.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/OggVorbisPages.h"
#include "Runtime/Audio/VorbisStream.h"
#include "Runtime/Utilities/Thread.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace
{
// Blocks of PCM one piece of a decode reads: a second and a half of stereo sound at 44100 Hz, a
// few milliseconds of work, which is as long as a pause or a newly asked decode waits.
const int kBlocksAPiece = 24;
const int kBlockBytes = 16384;

struct DecodeJob
{
    std::unique_ptr<ClipLoading::Decode> result;
    SharedOggVorbisPages pages;
    // A copy of the clip's bytes, when the pages read the file as it is.
    std::vector<UInt8> bytes;
    VorbisStream stream;
    bool opened = false;
};

std::mutex gLock;
// Told when a decode finishes, when work is added and when the thread is to stop.
std::condition_variable gChanged;
std::deque<std::unique_ptr<DecodeJob>> gWaiting;
std::vector<std::unique_ptr<ClipLoading::Decode>> gFinished;
// The job the thread decodes now, out of gWaiting and outside the lock.
DecodeJob* gBusy = nullptr;
bool gPaused = false;
bool gStopping = false;
// The thread works on what waits and ends when nothing does: it holds nothing at the program's end
// once it has nothing to do.
bool gThreadActive = false;
Thread gThread;

// Decodes the next piece of the job: true once its sound has ended or failed.
bool DecodePiece(DecodeJob& job)
{
    ClipLoading::Decode& result = *job.result;
    if (!job.opened)
    {
        job.opened = true;
        if (job.pages == nullptr || !job.stream.Init(job.pages, job.bytes.data()))
            return true;
        // The frames counted only size the first allocation: the decoder's own reads decide what
        // comes out.
        const SInt64 frames = job.pages->GetFrames();
        const size_t frameBytes = size_t(job.pages->GetChannels()) * 2;
        if (frames > 0 && frames < (SInt64(1) << 26))
            result.pcm.reserve(size_t(frames) * frameBytes);
        result.format = job.stream.GetFormat();
        result.frequency = job.stream.GetFrequency();
    }
    for (int i = 0; i < kBlocksAPiece; ++i)
    {
        const size_t filled = result.pcm.size();
        result.pcm.resize(filled + kBlockBytes);
        const int read = job.stream.Read(reinterpret_cast<char*>(result.pcm.data() + filled), kBlockBytes, nullptr);
        result.pcm.resize(filled + size_t(std::max(read, 0)));
        if (read > 0)
            continue;
        result.decoded = read == 0;
        if (!result.decoded)
            std::vector<UInt8>().swap(result.pcm);
        return true;
    }
    return false;
}

// Hands the job's decode over as finished; under the lock.
void Finish(std::unique_ptr<DecodeJob>& job)
{
    job->stream.Cleanup();
    gFinished.push_back(std::move(job->result));
    job.reset();
    gChanged.notify_all();
}

void* LoadingThreadMain(void*)
{
    std::unique_lock<std::mutex> lock(gLock);
    while (!gStopping && !gWaiting.empty())
    {
        std::unique_ptr<DecodeJob> job = std::move(gWaiting.front());
        gWaiting.pop_front();
        gBusy = job.get();
        lock.unlock();
        const bool done = DecodePiece(*job);
        lock.lock();
        gBusy = nullptr;
        // A decode goes on after those asked before it get their next piece: none waits for
        // another's whole sound.
        if (done)
            Finish(job);
        else
            gWaiting.push_back(std::move(job));
        gChanged.notify_all();
    }
    gThreadActive = false;
    gChanged.notify_all();
    return nullptr;
}

// Starts the thread when work waits and it may run; under the lock.
void StartIfNeeded()
{
    if (gPaused || gWaiting.empty() || gThreadActive)
        return;
    gStopping = false;
    gThreadActive = gThread.Run(&LoadingThreadMain, nullptr) == 0;
}

bool IsFor(const DecodeJob* job, const std::vector<int>& clipIDs)
{
    return job != nullptr && std::find(clipIDs.begin(), clipIDs.end(), job->result->clipID) != clipIDs.end();
}
}

namespace ClipLoading
{
void ScheduleDecode(const AudioClip& clip, unsigned generation)
{
    std::unique_ptr<DecodeJob> job(new DecodeJob());
    job->result.reset(new Decode());
    job->result->clipID = clip.GetInstanceID();
    job->result->generation = generation;
    job->pages = clip.GetOggVorbisPages();
    if (job->pages != nullptr && job->pages->ReadsTheFile())
        job->bytes.assign(clip.GetAudioData().begin(), clip.GetAudioData().end());
    std::lock_guard<std::mutex> lock(gLock);
    gWaiting.push_back(std::move(job));
    StartIfNeeded();
    gChanged.notify_all();
}

std::vector<std::unique_ptr<Decode>> TakeFinishedDecodes()
{
    std::lock_guard<std::mutex> lock(gLock);
    std::vector<std::unique_ptr<Decode>> finished;
    finished.swap(gFinished);
    return finished;
}

void WaitForDecodes(const std::vector<int>& clipIDs)
{
    std::unique_lock<std::mutex> lock(gLock);
    const auto pending = [&clipIDs] {
        return IsFor(gBusy, clipIDs) || std::any_of(gWaiting.begin(), gWaiting.end(), [&clipIDs](const std::unique_ptr<DecodeJob>& job) {
            return IsFor(job.get(), clipIDs);
        });
    };
    // The thread ends once its work is done; stopped for a pause, it leaves the rest waiting.
    gChanged.wait(lock, [&pending] { return !gThreadActive || !pending(); });
    // No thread runs to do it: the decodes asked for are done here, whole.
    for (auto it = gWaiting.begin(); it != gWaiting.end();)
    {
        if (!IsFor(it->get(), clipIDs))
        {
            ++it;
            continue;
        }
        std::unique_ptr<DecodeJob> job = std::move(*it);
        it = gWaiting.erase(it);
        while (!DecodePiece(*job))
        {
        }
        Finish(job);
    }
}

void SetPaused(bool paused)
{
    {
        std::lock_guard<std::mutex> lock(gLock);
        gPaused = paused;
        if (!paused)
        {
            StartIfNeeded();
            return;
        }
        gStopping = true;
    }
    if (gThread.IsRunning())
        gThread.WaitForExit();
}

bool IsThreadRunning()
{
    std::lock_guard<std::mutex> lock(gLock);
    return gThreadActive;
}
}
