#pragma once
// The engine's lock for the few records shared with download and streaming threads.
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
