#pragma once
// The engine's lock for the few records shared with download and streaming threads, and the one
// way to hold it: a scoped lock, so that no way out of a scope leaves a lock held.
#include <pthread.h>

// Recursive mutex: the holding thread may lock again and must unlock as often.
class Mutex
{
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock();
    void Unlock();

private:
    pthread_mutex_t m_Mutex;
};

// Holds a lock from its construction to the end of its scope: a Mutex, or another lock bracket
// with Lock and Unlock (the persistent manager's).
template <class Lockable>
class ScopedLock
{
public:
    explicit ScopedLock(Lockable& lockable)
        : m_Lockable(lockable)
    {
        m_Lockable.Lock();
    }
    ~ScopedLock() { m_Lockable.Unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    Lockable& m_Lockable;
};
