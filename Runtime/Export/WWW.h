#pragma once
// A web request as its users hold it: reference counted, with an estimate of when its download
// completes.
class WWW
{
public:
    virtual ~WWW() {}

    virtual void Retain() = 0;
    virtual void Release() = 0;
    // Estimated seconds until the download completes.
    virtual double GetETA() const = 0;
};
