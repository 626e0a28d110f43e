/* A shared object that must never be loaded by the server-mode tests: its
 * constructor says so on standard error and leaves the file "ran" in the
 * current folder. */
#include <fcntl.h>
#include <unistd.h>

__attribute__((constructor)) static void ran(void) {
  static const char msg[] = "ctor library ran\n";
  ssize_t r = write(2, msg, sizeof msg - 1);
  (void)r;
  int fd = open("ran", O_WRONLY | O_CREAT, 0644);
  if (fd >= 0) close(fd);
}
