// Runs a program and prints its processor seconds (user + system) and
// peak resident kB, from the resource usage that wait4 returns for it and
// the children it waited for: "seconds kB", then exits with its status.
// Standard output and error go to the files named.  A launcher of its
// own keeps the figure honest: a child's peak includes the pages its
// parent had when it started the program, and this launcher has few.
//
//   peak_run out err program [argument...]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: peak_run out err program [argument...]\n");
    return 2;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, argv[1],
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, argv[2],
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid;
  int e = posix_spawnp(&pid, argv[3], &fa, nullptr, argv + 3, environ);
  if (e) {
    std::fprintf(stderr, "peak_run: cannot start %s\n", argv[3]);
    return 127;
  }
  int status;
  rusage ru;
  if (wait4(pid, &status, 0, &ru) != pid) {
    std::perror("peak_run: wait4");
    return 2;
  }
  auto sec = [](const timeval& t) {
    return double(t.tv_sec) + 1e-6 * double(t.tv_usec);
  };
  std::printf("%.6f %ld\n", sec(ru.ru_utime) + sec(ru.ru_stime), ru.ru_maxrss);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
