#include "Runtime/Audio/ClipLoading.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/OggVorbisPages.h"
#include "Runtime/Audio/OpenALServices.h"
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
// Each block goes to OpenAL as it is decoded: OpenAL's buffer lock, which every stream's refill
// takes, is held for the copy of one block at a time.
const int kBlockBytes = 16384;
// The most one OpenAL buffer takes (its byte count is an int): three hours of stereo sound.
const SInt64 kMaxDecodedBytes = 0x7FFFFFFF;

struct PageJob
{
    std::unique_ptr<ClipLoading::PageRead> result;
    SharedAudioBytes data;
};

struct DecodeJob
{
    std::unique_ptr<ClipLoading::Decode> result;
    unsigned buffer = 0;
    SharedOggVorbisPages pages;
    SharedAudioBytes data;
    VorbisStream stream;
    bool opened = false;
    ALenum format = 0;
    int frequency = 0;
    // The bytes the buffer was sized for, and those decoded into it so far.
    size_t sized = 0;
    size_t written = 0;
    // Decoded again after the first pass found a length other than the pages counted.
    bool recounted = false;
};

std::mutex gLock;
// Told when work finishes and when the thread ends.
std::condition_variable gChanged;
std::deque<std::unique_ptr<PageJob>> gPagesWaiting;
std::deque<std::unique_ptr<DecodeJob>> gDecodesWaiting;
std::vector<std::unique_ptr<ClipLoading::PageRead>> gPagesRead;
std::vector<std::unique_ptr<ClipLoading::Decode>> gDecoded;
// The clip whose work the thread does now, outside the lock; 0 for none. Forgotten meanwhile, the
// work is given up once the piece in hand is done.
int gBusyWith = 0;
bool gBusyForgotten = false;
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

// Sizes the buffer for that many bytes of the decode's sound, without writing any: OpenAL takes
// the memory then, and the pages are touched only as blocks are written.
void SizeBuffer(DecodeJob& job, size_t bytes)
{
    job.sized = bytes;
    job.written = 0;
    if (bytes > 0)
        OpenAL::BufferData(job.buffer, job.format, nullptr, ALsizei(bytes), job.frequency);
}

// A decode that fails leaves its buffer empty, as it was before: a voice set up later plays
// silence, never the part written or the rest unwritten.
bool GiveUp(DecodeJob& job)
{
    if (job.sized > 0)
        OpenAL::BufferData(job.buffer, job.format, nullptr, 0, job.frequency);
    job.sized = 0;
    return true;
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
        job.format = AudioClip::GetOpenALFormat(job.stream.GetFormat());
        job.frequency = job.stream.GetFrequency();
        // What plays is counted from the packets, as the decoder gives it: the buffer is sized by
        // that count before the first block, and never grows by copying what it holds.
        const SInt64 frames = job.pages->GetFrames();
        const SInt64 frameBytes = SInt64(AudioClip::GetFrameBytes(job.stream.GetFormat()));
        SizeBuffer(job, frames > 0 && frames <= kMaxDecodedBytes / frameBytes ? size_t(frames * frameBytes) : 0);
    }
    char block[kBlockBytes];
    for (int i = 0; i < kBlocksAPiece; ++i)
    {
        const int read = job.stream.Read(block, kBlockBytes, nullptr);
        if (read > 0)
        {
            const size_t bytes = size_t(std::min(read, kBlockBytes));
            if (job.written + bytes <= job.sized)
                OpenAL::BufferSubData(job.buffer, job.format, block, ALsizei(job.written), ALsizei(bytes));
            job.written += bytes;
            continue;
        }
        if (read < 0 || job.written == 0)
            return GiveUp(job);
        if (job.written == job.sized)
        {
            result.decoded = true;
            return true;
        }
        // The decoder gave another length than the pages counted (damage the count could not
        // foresee): the buffer is sized anew for what it gave, and the sound decoded again into it,
        // which gives the same samples. A second miss, or a sound too long for one buffer, plays
        // nothing rather than a part of it.
        if (job.recounted || job.written > size_t(kMaxDecodedBytes))
            return GiveUp(job);
        job.recounted = true;
        SizeBuffer(job, job.written);
        job.stream.Rewind();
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
            gBusyForgotten = false;
            lock.unlock();
            ReadPages(*job);
            lock.lock();
            gBusyWith = 0;
            if (gBusyForgotten)
            {
                job.reset();
                gChanged.notify_all();
            }
            else
                Finish(job);
            continue;
        }
        std::unique_ptr<DecodeJob> job = std::move(gDecodesWaiting.front());
        gDecodesWaiting.pop_front();
        gBusyWith = job->result->clipID;
        gBusyForgotten = false;
        lock.unlock();
        const bool done = DecodePiece(*job);
        lock.lock();
        gBusyWith = 0;
        // A decode goes on after those asked before it get their next piece: none waits for
        // another's whole sound. One forgotten meanwhile writes no more into its buffer.
        if (gBusyForgotten)
        {
            job->stream.Cleanup();
            job.reset();
            gChanged.notify_all();
        }
        else if (done)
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

void ScheduleDecode(int clipID, unsigned generation, unsigned buffer, const SharedOggVorbisPages& pages, const SharedAudioBytes& data)
{
    std::unique_ptr<DecodeJob> job(new DecodeJob());
    job->result.reset(new Decode());
    job->result->clipID = clipID;
    job->result->generation = generation;
    job->buffer = buffer;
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
    std::unique_lock<std::mutex> lock(gLock);
    if (gBusyWith == clipID && clipID != 0)
    {
        gBusyForgotten = true;
        gChanged.wait(lock, [clipID] { return gBusyWith != clipID; });
    }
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
