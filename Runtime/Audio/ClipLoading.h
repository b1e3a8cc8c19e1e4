#pragma once
// The clip loading thread: the work on a clip's sound that grows with its file (reading all the
// pages of a long Ogg Vorbis file, decoding the whole of a clip decoded on load) runs here, apart
// from the main thread and from the streaming thread, whose refills then never wait behind it.
// Page reads go first, and decodes a piece at a time in turn.
#include "Runtime/Audio/AudioBytes.h"
#include "Runtime/Audio/VorbisStream.h"

#include <memory>
#include <string>
#include <vector>

namespace ClipLoading
{
// A clip's Ogg Vorbis pages read whole, for the clip's data of that generation; null with the
// reason when they cannot be read.
struct PageRead
{
    int clipID = 0;
    unsigned generation = 0;
    SharedOggVorbisPages pages;
    std::string reason;
};

// A clip's whole sound decoded into its OpenAL buffer, for the clip's decode of that generation;
// not decoded when the sound could not be decoded whole, or was empty.
struct Decode
{
    int clipID = 0;
    unsigned generation = 0;
    bool decoded = false;
};

// Has the thread read all the pages of a clip's Ogg Vorbis bytes, which the job holds on to.
void SchedulePageRead(int clipID, unsigned generation, const SharedAudioBytes& data);
// The page reads finished since the last call, in the order they finished.
std::vector<std::unique_ptr<PageRead>> TakeFinishedPageReads();
// Waits until the clip's page reads have finished, or every one when the clip is 0; where the
// thread does not run (paused), reads them here.
void WaitForPageReads(int clipID);

// Has the thread decode the whole of an Ogg Vorbis clip decoded on load into the clip's OpenAL
// buffer: its bytes and the pages read of them, which the job holds on to (it reads them itself
// when they are still being read). The buffer is sized for the sound its pages count before the
// decode begins, and filled a block at a time as the sound is decoded: no copy of the whole sound
// is held besides OpenAL's, and OpenAL's lock is never held for more than a block. No voice may
// hold the buffer until the decode is delivered, nor may it be deleted before Forget.
void ScheduleDecode(int clipID, unsigned generation, unsigned buffer, const SharedOggVorbisPages& pages, const SharedAudioBytes& data);
// The decodes finished since the last call, in the order they finished.
std::vector<std::unique_ptr<Decode>> TakeFinishedDecodes();
// Waits until every decode asked for the clips has finished; where the thread does not run
// (paused), decodes them here.
void WaitForDecodes(const std::vector<int>& clipIDs);

// Drops the work asked for the clip, and what was done for it and not taken: it has new data, or
// is gone. Work under way for it is given up after the block in hand, which this waits for: its
// buffer is then free to be deleted or decoded into anew.
void Forget(int clipID);

// Stops the thread once the piece it works on is done (the audio manager's pause and shut-down),
// or lets it run again; it starts whenever work waits and it is not paused.
void SetPaused(bool paused);
bool IsThreadRunning();
}
