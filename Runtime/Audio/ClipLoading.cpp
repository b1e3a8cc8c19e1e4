#include "Runtime/Audio/ClipLoading.h"

#include "Runtime/Audio/OggVorbisPages.h"
#include "Runtime/Utilities/Thread.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace
{
// Blocks of PCM one piece of a decode reads: a second and a half of stereo sound at 44100 Hz, a
// few milliseconds of work, which is as long as a pause or a page read asked meanwhile waits.
const int kBlocksAPiece = 24;
const int kBlockBytes = 16384;

struct PageJob
{
    std::unique_ptr<ClipLoading::PageRead> result;
    SharedAudioBytes data;
};

struct DecodeJob
{
    std::unique_ptr<ClipLoading::Decode> result;
    SharedOggVorbisPages pages;
    SharedAudioBytes data;
    VorbisStream stream;
    bool opened = false;
};

std::mutex gLock;
// Told when work finishes and when the thread ends.
std::condition_variable gChanged;
std::deque<std::unique_ptr<PageJob>> gPagesWaiting;
std::deque<std::unique_ptr<DecodeJob>> gDecodesWaiting;
std::vector<std::unique_ptr<ClipLoading::PageRead>> gPagesRead;
std::vector<std::unique_ptr<ClipLoading::Decode>> gDecoded;
// The clip whose work the thread does now, outside the lock; 0 for none.
int gBusyWith = 0;
bool gPaused = false;
bool gStopping = false;
// The thread works on what waits and ends when nothing does: it holds nothing at the program's end
// once it has nothing to do.
bool gThreadActive = false;
Thread gThread;

void ReadPages(PageJob& job)
{
    ClipLoading::PageRead& result = *job.result;
    result.pages = VorbisStream::ReadPages(job.data.data(), int(job.data.size()), result.reason);
    // The pages keep none of the bytes: the voices and decodes that read them hold their own.
    job.data = SharedAudioBytes();
}

// Decodes the next piece of the job: true once its sound has ended or failed.
bool DecodePiece(DecodeJob& job)
{
    ClipLoading::Decode& result = *job.result;
    if (!job.opened)
    {
        job.opened = true;
        if (job.pages == nullptr)
        {
            std::string reason;
            job.pages = VorbisStream::ReadPages(job.data.data(), int(job.data.size()), reason);
        }
        if (job.pages == nullptr || !job.stream.Init(job.pages, job.data))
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

// Hands the job's work over as finished; under the lock.
void Finish(std::unique_ptr<PageJob>& job)
{
    gPagesRead.push_back(std::move(job->result));
    job.reset();
    gChanged.notify_all();
}

void Finish(std::unique_ptr<DecodeJob>& job)
{
    job->stream.Cleanup();
    gDecoded.push_back(std::move(job->result));
    job.reset();
    gChanged.notify_all();
}

void* LoadingThreadMain(void*)
{
    std::unique_lock<std::mutex> lock(gLock);
    while (!gStopping && (!gPagesWaiting.empty() || !gDecodesWaiting.empty()))
    {
        // A page read goes first: a voice may wait for it, and it takes a fraction of a decode.
        if (!gPagesWaiting.empty())
        {
            std::unique_ptr<PageJob> job = std::move(gPagesWaiting.front());
            gPagesWaiting.pop_front();
            gBusyWith = job->result->clipID;
            lock.unlock();
            ReadPages(*job);
            lock.lock();
            gBusyWith = 0;
            Finish(job);
            continue;
        }
        std::unique_ptr<DecodeJob> job = std::move(gDecodesWaiting.front());
        gDecodesWaiting.pop_front();
        gBusyWith = job->result->clipID;
        lock.unlock();
        const bool done = DecodePiece(*job);
        lock.lock();
        gBusyWith = 0;
        // A decode goes on after those asked before it get their next piece: none waits for
        // another's whole sound.
        if (done)
            Finish(job);
        else
            gDecodesWaiting.push_back(std::move(job));
    }
    gThreadActive = false;
    gChanged.notify_all();
    return nullptr;
}

// Starts the thread when work waits and it may run; under the lock.
void StartIfNeeded()
{
    if (gPaused || gThreadActive || (gPagesWaiting.empty() && gDecodesWaiting.empty()))
        return;
    gStopping = false;
    gThreadActive = gThread.Run(&LoadingThreadMain, nullptr) == 0;
}

template <class Job>
bool IsForAny(const std::unique_ptr<Job>& job, const std::vector<int>& clipIDs)
{
    return std::find(clipIDs.begin(), clipIDs.end(), job->result->clipID) != clipIDs.end();
}

template <class Job>
bool AnyWaitingFor(const std::deque<std::unique_ptr<Job>>& waiting, const std::vector<int>& clipIDs)
{
    return std::any_of(waiting.begin(), waiting.end(), [&clipIDs](const std::unique_ptr<Job>& job) { return IsForAny(job, clipIDs); });
}

// Waits until the thread has done the work of the queue for the clips, or has ended; then does
// what is left of it here. Under the lock.
template <class Job, class Work>
void WaitOrDo(std::unique_lock<std::mutex>& lock, std::deque<std::unique_ptr<Job>>& waiting, const std::vector<int>& clipIDs, Work work)
{
    const auto busy = [&] { return std::find(clipIDs.begin(), clipIDs.end(), gBusyWith) != clipIDs.end(); };
    gChanged.wait(lock, [&] { return !gThreadActive || (!busy() && !AnyWaitingFor(waiting, clipIDs)); });
    for (auto it = waiting.begin(); it != waiting.end();)
    {
        if (!IsForAny(*it, clipIDs))
        {
            ++it;
            continue;
        }
        std::unique_ptr<Job> job = std::move(*it);
        it = waiting.erase(it);
        work(*job);
        Finish(job);
    }
}

template <class Result>
void Drop(std::vector<std::unique_ptr<Result>>& done, int clipID)
{
    done.erase(std::remove_if(done.begin(), done.end(), [clipID](const std::unique_ptr<Result>& result) { return result->clipID == clipID; }),
        done.end());
}

template <class Job>
void Drop(std::deque<std::unique_ptr<Job>>& waiting, int clipID)
{
    waiting.erase(std::remove_if(waiting.begin(), waiting.end(), [clipID](const std::unique_ptr<Job>& job) { return job->result->clipID == clipID; }),
        waiting.end());
}
}

namespace ClipLoading
{
void SchedulePageRead(int clipID, unsigned generation, const SharedAudioBytes& data)
{
    std::unique_ptr<PageJob> job(new PageJob());
    job->result.reset(new PageRead());
    job->result->clipID = clipID;
    job->result->generation = generation;
    job->data = data;
    std::lock_guard<std::mutex> lock(gLock);
    gPagesWaiting.push_back(std::move(job));
    StartIfNeeded();
}

std::vector<std::unique_ptr<PageRead>> TakeFinishedPageReads()
{
    std::lock_guard<std::mutex> lock(gLock);
    std::vector<std::unique_ptr<PageRead>> finished;
    finished.swap(gPagesRead);
    return finished;
}

void WaitForPageReads(int clipID)
{
    std::unique_lock<std::mutex> lock(gLock);
    std::vector<int> clipIDs;
    if (clipID != 0)
        clipIDs.push_back(clipID);
    else
    {
        for (const std::unique_ptr<PageJob>& job : gPagesWaiting)
            clipIDs.push_back(job->result->clipID);
        if (gBusyWith != 0)
            clipIDs.push_back(gBusyWith);
    }
    WaitOrDo(lock, gPagesWaiting, clipIDs, &ReadPages);
}

void ScheduleDecode(int clipID, unsigned generation, const SharedOggVorbisPages& pages, const SharedAudioBytes& data)
{
    std::unique_ptr<DecodeJob> job(new DecodeJob());
    job->result.reset(new Decode());
    job->result->clipID = clipID;
    job->result->generation = generation;
    job->pages = pages;
    job->data = data;
    std::lock_guard<std::mutex> lock(gLock);
    gDecodesWaiting.push_back(std::move(job));
    StartIfNeeded();
}

std::vector<std::unique_ptr<Decode>> TakeFinishedDecodes()
{
    std::lock_guard<std::mutex> lock(gLock);
    std::vector<std::unique_ptr<Decode>> finished;
    finished.swap(gDecoded);
    return finished;
}

void WaitForDecodes(const std::vector<int>& clipIDs)
{
    std::unique_lock<std::mutex> lock(gLock);
    WaitOrDo(lock, gDecodesWaiting, clipIDs, [](DecodeJob& job) {
        while (!DecodePiece(job))
        {
        }
    });
}

void Forget(int clipID)
{
    std::lock_guard<std::mutex> lock(gLock);
    Drop(gPagesWaiting, clipID);
    Drop(gDecodesWaiting, clipID);
    Drop(gPagesRead, clipID);
    Drop(gDecoded, clipID);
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
