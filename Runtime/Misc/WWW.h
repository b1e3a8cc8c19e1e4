#pragma once
// A web request as its users hold it: reference counted, with an estimate of when its download
// completes.
#include "Runtime/BaseClasses/DelayedCallManager.h"

class WWW
{
public:
    virtual ~WWW() {}

    virtual void Retain() = 0;
    virtual void Release() = 0;
    // Estimated seconds until the download completes.
    virtual double GetETA() const = 0;
    // Whether the request has finished, successfully or not.
    virtual bool IsDone() const { return false; }

    // Calls function(object, userData) once, at the first update-pass poll of a later frame that
    // finds the request done; cleanup(userData) runs when the wait ends, called or cancelled. The
    // request is retained meanwhile. Cancelling the object's delayed calls of
    // WWWDelayCall::Callback cancels the wait.
    static void CallWhenDone(WWW* request, DelayedCall* function, Object* object, void* userData, CleanupUserData* cleanup);
};

// The pending continuation of a request, polled as a delayed call of its object.
struct WWWDelayCall
{
    WWW* request;
    DelayedCall* function;
    void* userData;
    CleanupUserData* cleanup;

    static void Callback(Object* object, void* record);
    static void Cleanup(void* record);
};
