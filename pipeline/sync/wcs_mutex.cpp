#include "sync_mutex.h"

void* sync_mutex_it::GetHandle() {
    return nullptr;
}

int sync_mutex_it::Lock() {
    return -1;
}

int sync_mutex_it::TryLock() {
    return -1;
}

int sync_mutex_it::Unlock() {
    return -1;
}

// A recursive mutex with default attributes needs no memory of its own on Linux, so creation
// cannot fail and the constructor has no failure to report.
wcs_mutex_ct::wcs_mutex_ct() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_cs, &attr);
    pthread_mutexattr_destroy(&attr);
}

wcs_mutex_ct::~wcs_mutex_ct() {
    pthread_mutex_destroy(&m_cs);
}

void* wcs_mutex_ct::GetHandle() {
    return &m_cs;
}

int wcs_mutex_ct::Lock() {
    return pthread_mutex_lock(&m_cs) == 0 ? 0 : -1;
}

int wcs_mutex_ct::TryLock() {
    return pthread_mutex_trylock(&m_cs) == 0 ? 0 : 1;
}

int wcs_mutex_ct::Unlock() {
    return pthread_mutex_unlock(&m_cs) == 0 ? 0 : -1;
}
