/* Preloaded into ostrixctl by interface_netns_test: refuses SO_BINDTODEVICE as a
   system without the right to it does (EPERM), so that the program's "not pinned"
   line and what follows can be tested on any kernel.  Every other option passes. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <sys/socket.h>

int setsockopt(int fd, int level, int name, const void* value, socklen_t length) {
  static int (*real)(int, int, int, const void*, socklen_t) = 0;
  if (level == SOL_SOCKET && name == SO_BINDTODEVICE) {
    errno = EPERM;
    return -1;
  }
  if (!real) *(void**)&real = dlsym(RTLD_NEXT, "setsockopt");
  return real(fd, level, name, value, length);
}
