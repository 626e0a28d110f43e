// The environment file, the install directory on PATH, the default solver
// and the version line.
#include "session/envfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "options_fixture.h"
#include "session/located.h"
#include "session/opttable.h"
#include "support/machine.h"
#include "support/scratch.h"
#include "support/symbol.h"
#include "test_util.h"

// Declared so that LineFormat can walk every entry of the process environment.
extern char** environ;

namespace vexo {
namespace {

// A scratch directory and the variables the start-up reads, put back
// after each test.
class EnvFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the XXXXXX in place, so the template must be a writable array and not a
    // string literal.
    char tmpl[] = "/tmp/vexo_envXXXXXX";
    dir = mkdtemp(tmpl);
    for (const char* v : vars) {
      const char* old = getenv(v);
      // An unset variable is saved as the one-character marker "\x01", which TearDown turns back
      // into unsetenv. An empty string could not serve, because it is a value a variable can hold.
      saved.emplace_back(v, old ? std::string(old) : std::string("\x01"));
    }
    // Each test starts with no solver, no default solver and no install directory. DefaultSolver's
    // first case depends on this.
    unsetenv("solver");
    unsetenv("VEXO_DEFAULT_SOLVER");
    unsetenv("VEXO_INSTALL_DIR");
    // No stray vexo.env from a PATH directory.
    setenv("VEXO_ENVFILE", (dir + "/none.env").c_str(), 1);
  }
  // Each saved variable is restored. remove_all is given an error_code, so a failed removal
  // becomes a test failure instead of an exception.
  void TearDown() override {
    for (auto& [name, value] : saved) {
      if (value == "\x01")
        unsetenv(name.c_str());
      else
        setenv(name.c_str(), value.c_str(), 1);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    EXPECT_FALSE(ec) << dir << ": " << ec.message();
  }
  // Binary mode lets "\r\n" reach the file unchanged. The temporary stream is closed at the end of
  // the statement, so the file is complete before its path is returned.
  std::string write(const std::string& name, const std::string& text) {
    std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // "<unset>" keeps an unset variable apart from an empty one. DefaultSolver's "none" case expects
  // "".
  static std::string env(const char* name) {
    const char* v = getenv(name);
    return v ? v : "<unset>";
  }

  // Every variable a test changes must be listed here, or its value carries over into later tests.
  const char* vars[9] = {"solver",
                         "VEXO_DEFAULT_SOLVER",
                         "VEXO_INSTALL_DIR",
                         "VEXO_ENVFILE",
                         "PATH",
                         "EA",
                         "EB",
                         "EC",
                         "ED"};
  std::vector<std::pair<std::string, std::string>> saved;
  std::string dir;
};

// The same six lines are written twice, first ending in "\n" and then in "\r\n". The name loses
// its surrounding blanks, but the value keeps everything after the first '=' ("  EA  = two blanks
// " gives " two blanks "). A '#' line is skipped even when indented, and the last line is read
// without a line end.
TEST_F(EnvFile, LineFormat) {
  unsetenv("EA");
  unsetenv("EB");
  unsetenv("EC");
  unsetenv("ED");
  for (const char* eol : {"\n", "\r\n"}) {
    std::string e(eol);
    std::string path =
        write("vexo.env", "  EA  = two blanks " + e + "EB=x=y" + e +
                              "=nothing" + e + "  # EC=comment" + e +
                              "no equals sign" + e + "\tED=last");
    INITIALIZING = 1;
    // parse_env returns 1 for a file it read and 0 for a missing one (checked at the end of the
    // test).
    EXPECT_EQ(parse_env(path.c_str()), 1);
    INITIALIZING = 0;
    EXPECT_EQ(env("EA"), " two blanks ") << "eol " << (e.size() - 1);
    EXPECT_EQ(env("EB"), "x=y");
    EXPECT_EQ(env("EC"), "<unset>");
    EXPECT_EQ(env("ED"), "last");
    // The file that was read is recorded in VEXO_ENVFILE.
    EXPECT_EQ(env("VEXO_ENVFILE"), path);
    // This e shadows the line-end string. Every entry is checked so that "=nothing" cannot have
    // made a variable with an empty name.
    for (char** e = environ; *e; ++e)
      EXPECT_NE(**e, '=') << "a line starting with \"=\" set " << *e;
    // EC is never set, so only the other three need clearing.
    unsetenv("EA");
    unsetenv("EB");
    unsetenv("ED");
  }
  EXPECT_EQ(parse_env((dir + "/missing").c_str()), 0);
}

TEST_F(EnvFile, LongLineIsReadWhole) {
  // A 5000-character value must come back whole, not cut at some line length.
  std::string value(5000, 'v');
  std::string path = write("long.env", "EA=" + value + "\n");
  INITIALIZING = 1;
  parse_env(path.c_str());
  INITIALIZING = 0;
  EXPECT_EQ(env("EA"), value);
}

// VEXO_ENVFILE names a missing file, so no env file interferes. The cases are: nothing set gives
// "vexocbc"; "none" gives an empty, still set, solver; any other name is copied; a solver already
// set is kept.
TEST_F(EnvFile, DefaultSolver) {
  vexo_env_init("/nonexistent/prog");
  EXPECT_EQ(env("solver"), "vexocbc");

  unsetenv("solver");
  setenv("VEXO_DEFAULT_SOLVER", "none", 1);
  vexo_env_init("/nonexistent/prog");
  EXPECT_EQ(env("solver"), "");

  unsetenv("solver");
  setenv("VEXO_DEFAULT_SOLVER", "mine", 1);
  vexo_env_init("/nonexistent/prog");
  EXPECT_EQ(env("solver"), "mine");

  setenv("solver", "kept", 1);
  vexo_env_init("/nonexistent/prog");
  EXPECT_EQ(env("solver"), "kept");
}

// The value of option solver after the start-up of a child whose process
// environment holds only vars (null: none at all).
std::string solver_option(const char* const* vars) {
  // The child clears its own environment and runs the start-up, leaving this process untouched. It
  // writes back "value|typed cell". fflush before fork keeps buffered output from being written
  // twice, and _exit skips the child's exit handlers.
  int p[2];
  EXPECT_EQ(pipe(p), 0);
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(p[0]);
    clearenv();
    // vars holds name/value pairs ended by a null name, hence the step of two.
    for (; vars && *vars; vars += 2) setenv(vars[0], vars[1], 1);
    vexo_env_init("/nonexistent/prog");
    test::start_options();
    const char* v = evalue("solver");
    std::string out = v ? v : "<no option>";
    out += "|";
    out += solver;  // the option's typed cell
    ssize_t w = write(p[1], out.data(), out.size());
    _exit(w == static_cast<ssize_t>(out.size()) ? 0 : 1);
  }
  // The parent closes its write end so that read_all sees end of file once the child exits.
  close(p[1]);
  std::string got = test::read_all(p[0]);
  close(p[0]);
  int status;
  waitpid(pid, &status, 0);
  // The child exits with 1 when its write was short.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return got;
}

TEST_F(EnvFile, OptionSolverFromAnEmptyEnvironment) {
  EXPECT_EQ(solver_option(nullptr), "vexocbc|vexocbc");
  const char* none[] = {"VEXO_DEFAULT_SOLVER", "none", nullptr};
  // "|" means the option and its cell are both empty.
  EXPECT_EQ(solver_option(none), "|");
  const char* named[] = {"VEXO_DEFAULT_SOLVER", "mine", nullptr};
  EXPECT_EQ(solver_option(named), "mine|mine");
  const char* kept[] = {"solver", "kept", "VEXO_DEFAULT_SOLVER", "mine",
                        nullptr};
  EXPECT_EQ(solver_option(kept), "kept|kept");
}

TEST_F(EnvFile, InstallDirectoryFromPath) {
  std::string bin = dir + "/bin";
  mkdir(bin.c_str(), 0755);
  std::string prog = bin + "/vexo";
  std::ofstream(prog) << "#!/bin/sh\n";
  chmod(prog.c_str(), 0755);
  write("bin/vexo.env", "EA=from install dir\n");
  // Unset so the env file is looked up in the install directory.
  // EnvfileVariableNamingAMissingFileReadsNothing shows the set case.
  unsetenv("VEXO_ENVFILE");
  unsetenv("EA");
  char real[PATH_BUF];
  // The expected directory is the canonical form of bin with a trailing "/".
  ASSERT_TRUE(xfullpath(bin.c_str(), real, sizeof real));
  std::string want_dir = std::string(real) + "/";

  // A bare name is looked for in the working directory first: work where
  // no other vexo lies (the build directory holds one).
  char cwd[PATH_BUF];
  ASSERT_TRUE(getcwd(cwd, sizeof cwd));
  ASSERT_EQ(chdir(dir.c_str()), 0);
  setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
  vexo_env_init("vexo");
  EXPECT_EQ(env("VEXO_INSTALL_DIR"), want_dir);
  // The install directory is appended after the existing PATH elements.
  EXPECT_EQ(env("PATH"), bin + ":/usr/bin:/bin:" + want_dir);
  EXPECT_EQ(env("EA"), "from install dir");
  EXPECT_EQ(env("VEXO_ENVFILE"), want_dir + "vexo.env");

  // A name without "vexo" does not set the install directory.
  unsetenv("VEXO_INSTALL_DIR");
  std::ofstream(bin + "/other") << "#!/bin/sh\n";
  chmod((bin + "/other").c_str(), 0755);
  setenv("PATH", bin.c_str(), 1);
  vexo_env_init("other");
  EXPECT_EQ(env("VEXO_INSTALL_DIR"), "<unset>");
  // Even without "vexo" in the name, the directory found on PATH is still appended.
  EXPECT_EQ(env("PATH"), bin + ":" + want_dir);
  EXPECT_EQ(chdir(cwd), 0);
}

// A file on PATH is named by its canonical directory, whatever way the
// element reaches it; elements without the file are passed over.
TEST_F(EnvFile, FoundOnPathThroughItsCanonicalDirectory) {
  // PATH lists an empty directory, a missing one and a symlink to real. The result must go through
  // real, not dir/link.
  std::string real = dir + "/real";
  mkdir(real.c_str(), 0755);
  mkdir((dir + "/empty").c_str(), 0755);
  write("real/vexo.env", "EA=x\n");
  ASSERT_EQ(symlink(real.c_str(), (dir + "/link").c_str()), 0);
  char want[PATH_BUF], got[PATH_BUF];
  ASSERT_TRUE(xfullpath(real.c_str(), want, sizeof want));
  setenv("PATH", (dir + "/empty:" + dir + "/none:" + dir + "/link").c_str(), 1);
  ASSERT_TRUE(find_in_path("vexo.env", got, sizeof got));
  EXPECT_EQ(std::string(got), std::string(want) + "/vexo.env");
  setenv("PATH", (dir + "/empty").c_str(), 1);
  EXPECT_FALSE(find_in_path("vexo.env", got, sizeof got));
}

TEST_F(EnvFile, EnvfileVariableNamingAMissingFileReadsNothing) {
  std::string bin = dir + "/bin";
  mkdir(bin.c_str(), 0755);
  std::ofstream(bin + "/vexo") << "#!/bin/sh\n";
  chmod((bin + "/vexo").c_str(), 0755);
  write("bin/vexo.env", "EA=should not be read\n");
  unsetenv("EA");
  setenv("PATH", bin.c_str(), 1);
  // SetUp's VEXO_ENVFILE names a missing file, so bin/vexo.env stays unread even though vexo is
  // found on PATH.
  vexo_env_init("vexo");
  EXPECT_EQ(env("EA"), "<unset>");
}

TEST_F(EnvFile, VersionLine) {
  char* buf = nullptr;
  size_t len = 0;
  // buf and len are valid only after fclose, and buf is released with free.
  FILE* f = open_memstream(&buf, &len);
  EXPECT_EQ(show_version(f), 0);
  fclose(f);
  EXPECT_EQ(std::string(buf, len),
            "VEXO Development Version 20240404 (Linux-1, 64-bit)\n\n");
  free(buf);
}

TEST_F(EnvFile, LibraryPath) {
  char cwd[PATH_BUF];
  ASSERT_TRUE(getcwd(cwd, sizeof cwd));
  // "./prog" gives the working directory alone. "/usr/bin/prog" gives its own directory, then a
  // newline, then the working directory.
  init_libpath("./prog");
  EXPECT_STREQ(vexo_libpath_init, cwd);
  init_libpath("/usr/bin/prog");
  EXPECT_EQ(std::string(vexo_libpath_init), std::string("/usr/bin\n") + cwd);
}

}  // namespace
}  // namespace vexo
