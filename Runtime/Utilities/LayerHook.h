#pragma once
// How a lower layer reaches a higher one. The lower layer declares a record of functions (a struct
// of plain function pointers, named `...Hooks`) beside the code that calls it, with a default
// record whose every function is safe without the layer above, and keeps it in a LayerHook. The
// higher layer fills a record of its own and installs it from its one install function
// (`Install<Library>IntoLowerLayers`, in `<Library>Installs.cpp`), which start-up calls from the
// top layer down. Installing null puts the default back, so every slot always holds a whole record
// and callers never check for a missing function.
#include <atomic>

template <class Record>
class LayerHook
{
public:
    // Constant-initialised: the default is in place before any code runs.
    explicit constexpr LayerHook(const Record& defaults)
        : m_Default(&defaults)
        , m_Installed(&defaults)
    {
    }
    LayerHook(const LayerHook&) = delete;
    LayerHook& operator=(const LayerHook&) = delete;

    // Null puts the default back.
    void Install(const Record* record) { m_Installed.store(record != nullptr ? record : m_Default, std::memory_order_release); }
    const Record& Get() const { return *m_Installed.load(std::memory_order_acquire); }
    const Record* operator->() const { return &Get(); }
    const Record& GetDefault() const { return *m_Default; }
    bool IsDefault() const { return m_Installed.load(std::memory_order_acquire) == m_Default; }

private:
    const Record* const m_Default;
    // Hooks are installed at start-up, but tests swap them while download and audio threads may
    // read them.
    std::atomic<const Record*> m_Installed;
};
