#pragma once
// A web request the test drives by hand: no thread and no data, done when the test says so.
// Tests derive from it for what their code reads of a request (its estimate, its references).
#include "Runtime/Misc/WWW.h"

class StandInRequest : public WWW
{
public:
    void Retain() override { ++references; }
    void Release() override { --references; }
    const UInt8* GetData() override { return nullptr; }
    size_t GetSize() override { return 0; }
    const UInt8* GetPartialData() const override { return nullptr; }
    size_t GetPartialSize() const override { return 0; }
    double GetETA() const override { return done ? 0.0 : eta; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override {}
    bool IsDone() const override { return done; }
    float GetProgress() const override { return done ? 1.0f : 0.0f; }
    float GetUploadProgress() const override { return done ? 1.0f : 0.0f; }
    std::string GetError() override { return std::string(); }
    const char* GetUrl() const override { return "file:///stand-in"; }
    bool HasDownloadedOrMayBlock() override { return done; }
    void BlockUntilDone() override {}

    int references = 0;
    bool done = false;
    double eta = 1.0;
};
