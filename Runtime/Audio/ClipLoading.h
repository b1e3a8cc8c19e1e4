#pragma once
// The clip loading thread: the work on a clip's sound that grows with its file (decoding the whole
// of a clip decoded on load) runs here, a piece at a time, apart from the streaming thread, whose
// refills then never wait behind it.
#include "Runtime/Serialize/SerializeTypes.h"

#include <memory>
#include <vector>

class AudioClip;

namespace ClipLoading
{
// A clip's whole sound decoded, for the clip's decode of that generation.
struct Decode
{
    int clipID = 0;
    unsigned generation = 0;
    bool decoded = false;
    std::vector<UInt8> pcm;
    int format = 0;
    int frequency = 0;
};

// Has the thread decode the whole of an Ogg Vorbis clip decoded on load: the pages it read and
// what of its bytes they need are taken along, so the clip may change or go meanwhile.
void ScheduleDecode(const AudioClip& clip, unsigned generation);
// The decodes finished since the last call, in the order they finished.
std::vector<std::unique_ptr<Decode>> TakeFinishedDecodes();
// Waits until every decode asked for the clips has finished; where the thread does not run
// (paused), decodes them here.
void WaitForDecodes(const std::vector<int>& clipIDs);
// Stops the thread once the piece it decodes is done (the audio manager's pause and shut-down), or
// lets it run again; it starts whenever work waits and it is not paused.
void SetPaused(bool paused);
bool IsThreadRunning();
}
