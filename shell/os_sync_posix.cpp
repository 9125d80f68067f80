// os_sync_posix.cpp - wake-up events for the native build: a flag under a mutex.
#include "shell/os_sync.h"

#include <pthread.h>
#include <sched.h>

namespace {

struct PosixEvent {
  pthread_mutex_t lock;
  pthread_cond_t cond;
  int set;
};

}  // namespace

int app_os_event_create(AppOsEvent* e) {
  e->handle = 0;
  e->impl = nullptr;
  PosixEvent* p = new PosixEvent();
  if (pthread_mutex_init(&p->lock, nullptr) != 0) {
    delete p;
    return 0;
  }
  if (pthread_cond_init(&p->cond, nullptr) != 0) {
    pthread_mutex_destroy(&p->lock);
    delete p;
    return 0;
  }
  e->impl = p;
  e->handle = 1;
  return 1;
}

void app_os_event_set(AppOsEvent* e) {
  PosixEvent* p = static_cast<PosixEvent*>(e->impl);
  if (!p) return;
  pthread_mutex_lock(&p->lock);
  p->set = 1;
  pthread_cond_signal(&p->cond);
  pthread_mutex_unlock(&p->lock);
}

void app_os_event_wait(AppOsEvent* e) {
  PosixEvent* p = static_cast<PosixEvent*>(e->impl);
  if (!p) return;
  pthread_mutex_lock(&p->lock);
  while (!p->set) pthread_cond_wait(&p->cond, &p->lock);
  p->set = 0;
  pthread_mutex_unlock(&p->lock);
}

void app_os_event_destroy(AppOsEvent* e) {
  PosixEvent* p = static_cast<PosixEvent*>(e->impl);
  if (p) {
    pthread_cond_destroy(&p->cond);
    pthread_mutex_destroy(&p->lock);
    delete p;
  }
  e->impl = nullptr;
  e->handle = 0;
}

void app_os_yield(void) { sched_yield(); }

void app_os_cpu_relax(void) {
#if defined(__i386__) || defined(__x86_64__)
  __builtin_ia32_pause();
#endif
}
