// Starting children: nothing starts with a break pending, and a child
// starts with the default signal actions and an open mask.
#include "session/child.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "session/loop.h"

namespace vexo {
namespace {

TEST(Run, PendingBreakStartsNoChild) {
  char tmpl[] = "/tmp/vexo_runXXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::string marker = dir + "/ran";
  std::string cmd = "echo > " + marker;
  char sh[] = "/bin/sh", dash_c[] = "-c";
  char* args[5] = {nullptr, sh, dash_c, cmd.data(), nullptr};
  double cpu[2] = {0, 0};
  gotbreak = 1;
  int status = run(sh, args + 1, 0, 0, nullptr, false, "shell_output", cpu,
                   environ, "shell_exitcode_max");
  gotbreak = 0;
  EXPECT_EQ(status, RUN_BROKEN);
  EXPECT_NE(access(marker.c_str(), F_OK), 0) << "the child ran";
  // Without the break it runs.
  status = run(sh, args + 1, 0, 0, nullptr, false, "shell_output", cpu,
               environ, "shell_exitcode_max");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(access(marker.c_str(), F_OK), 0);
  unlink(marker.c_str());
  rmdir(dir.c_str());
}

TEST(Run, ChildStartsWithDefaultActionsAndOpenMask) {
  // A handler of the session in the child before its exec would only note
  // a signal in the child's copy of the session: the signal would be lost.
  struct sigaction sa = {};
  sa.sa_handler = [](int) {};
  struct sigaction saved[3];
  const int sigs[3] = {SIGINT, SIGTERM, SIGHUP};
  for (int i = 0; i < 3; ++i) sigaction(sigs[i], &sa, &saved[i]);
  pid_t pid;
  {
    signal_hold hold;
    pid = fork_held(hold);
    if (pid == 0) {
      int bad = 0;
      sigset_t mask;
      pthread_sigmask(SIG_SETMASK, nullptr, &mask);
      for (int sig : sigs) {
        struct sigaction now;
        sigaction(sig, nullptr, &now);
        if (now.sa_handler != SIG_DFL || sigismember(&mask, sig)) bad = 1;
      }
      _exit(bad);
    }
    // The parent stays held until the hold ends.
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    EXPECT_TRUE(sigismember(&mask, SIGTERM));
  }
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  EXPECT_FALSE(sigismember(&mask, SIGTERM));
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int i = 0; i < 3; ++i) sigaction(sigs[i], &saved[i], nullptr);
}

}  // namespace
}  // namespace vexo
