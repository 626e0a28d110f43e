// Starting children: nothing starts with a break pending, and a child
// starts with the default signal actions and an open mask.
#include "session/child.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <tuple>
#include <utility>

#include "session/loop.h"
#include "support/machine.h"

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

// The solver's start (run): the mask from before the hold, output into
// the redirection, a program that the system cannot execute run by the
// shell, and a failed exec reported as the child of a fork reported it.
TEST(Run, StartedChildGetsMaskRedirectionAndShell) {
  if (!Stderr) Init_Stderr();  // the exit value of the failed exec
  char tmpl[] = "/tmp/vexo_runXXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::string out = dir + "/out", script = dir + "/noshebang";
  auto run_into = [&](const char* prog, char** argv) {
    FILE* f = std::fopen(out.c_str(), "w");
    double cpu[2] = {0, 0};
    int status = run(prog, argv, 0, 0, f, false, "solve_output", cpu,
                     environ, "solve_exitcode_max");
    std::fclose(f);
    std::string text;
    f = std::fopen(out.c_str(), "r");
    for (int c; (c = std::fgetc(f)) != EOF;) text += char(c);
    std::fclose(f);
    return std::make_pair(status, text);
  };
  // SIGTERM blocked in the session: the child's SigBlk must not hold it.
  sigset_t set, old;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, &old);
  char cat[] = "/bin/cat", status_file[] = "/proc/self/status";
  char* args[4] = {nullptr, cat, status_file, nullptr};
  auto [status, text] = run_into(cat, args + 1);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  EXPECT_EQ(status, 0);
  size_t at = text.find("SigBlk:");
  ASSERT_NE(at, std::string::npos) << text;
  unsigned long long blk = std::stoull(text.substr(at + 7), nullptr, 16);
  EXPECT_TRUE(blk & (1ull << (SIGTERM - 1))) << "mask before the hold";
  // Now unblocked before the run: the child starts with it open.
  std::tie(status, text) = run_into(cat, args + 1);
  at = text.find("SigBlk:");
  ASSERT_NE(at, std::string::npos);
  blk = std::stoull(text.substr(at + 7), nullptr, 16);
  EXPECT_FALSE(blk & (1ull << (SIGTERM - 1)));

  FILE* f = std::fopen(script.c_str(), "w");
  std::fputs("echo from the shell\n", f);
  std::fclose(f);
  chmod(script.c_str(), 0755);
  char* sargs[3] = {nullptr, script.data(), nullptr};
  std::tie(status, text) = run_into(script.c_str(), sargs + 1);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(text, "from the shell\n");

  std::string absent = dir + "/absent";
  char* aargs[3] = {nullptr, absent.data(), nullptr};
  std::tie(status, text) = run_into(absent.c_str(), aargs + 1);
  EXPECT_EQ(status, 4 << 8);
  EXPECT_EQ(text,
            "Cannot invoke " + absent + ": No such file or directory\n");
  unlink(out.c_str());
  unlink(script.c_str());
  rmdir(dir.c_str());
}

}  // namespace
}  // namespace vexo
