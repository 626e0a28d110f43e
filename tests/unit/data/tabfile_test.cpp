// The built-in table handlers on their own: what a write puts in a ".tab"
// or ".bit" file a read gives back unchanged (random strings and numbers,
// missing values), and a write that fails part way (a full disk, a
// file-size limit) is reported, naming the file.
#include "data/tabfile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "eval/funclib.h"
#include "support/text.h"

namespace vexo {
namespace {

// One cell: a number, a string or a missing value.
struct cell {
  enum { NUM, STR, MISSING } kind;
  double x;
  std::string s;
};
using row = std::vector<cell>;  // the key (the row's number), then data

char missing_mark[] = "Missing";

// The same cell; signed_zero: -0 is not 0 (the .bit file keeps the bits;
// a .tab file writes numbers as "%.g" does, -0 as 0).
bool same(const cell& a, const cell& b, bool signed_zero) {
  if (a.kind != b.kind) return false;
  if (a.kind == cell::STR) return a.s == b.s;
  if (a.kind == cell::MISSING) return true;
  if (std::isnan(a.x)) return std::isnan(b.x);
  if (!signed_zero) return a.x == b.x;
  return std::memcmp(&a.x, &b.x, sizeof a.x) == 0;
}

// A table call's record over columns named k, d1, d2 ...
struct table_call {
  std::vector<std::string> names;
  std::vector<char*> name_ptrs;
  std::vector<DbCol> cols;
  std::string file;
  char* strings[1];
  charblk* tmi = nullptr;
  TableInfo ti{};
  explicit table_call(const std::string& fname, int ndata) : file(fname) {
    names.push_back("k");
    for (int j = 1; j <= ndata; ++j) names.push_back("d" + std::to_string(j));
    for (std::string& n : names) name_ptrs.push_back(n.data());
    cols.assign(names.size(), DbCol{nullptr, nullptr});
    strings[0] = file.data();
    ti.tname = const_cast<char*>("T");
    ti.strings = strings;
    ti.nstrings = 1;
    ti.colnames = name_ptrs.data();
    ti.cols = cols.data();
    ti.Missing = missing_mark;
    ti.TMI = &tmi;
    ti.arity = 1;
    ti.ncols = ndata;
  }
  ~table_call() { cbfree(tmi); }
  std::string errmsg() const { return ti.Errmsg ? ti.Errmsg : ""; }
};

// Writes rows with the handler of the file's suffix; DB_Done or the
// failure (*msg its message).
int write_rows(const std::string& fname, const std::vector<row>& rows,
               std::string* msg) {
  int ncol = int(rows.empty() ? 2 : rows[0].size());
  table_call t(fname, ncol - 1);
  std::vector<std::vector<double>> dv(static_cast<size_t>(ncol));
  std::vector<std::vector<char*>> sv(static_cast<size_t>(ncol));
  for (int j = 0; j < ncol; ++j) {
    dv[size_t(j)].assign(rows.size(), 0);
    sv[size_t(j)].assign(rows.size(), nullptr);
    for (size_t r = 0; r < rows.size(); ++r) {
      const cell& c = rows[r][size_t(j)];
      if (c.kind == cell::NUM)
        dv[size_t(j)][r] = c.x;
      else if (c.kind == cell::MISSING)
        sv[size_t(j)][r] = missing_mark;
      else
        sv[size_t(j)][r] = const_cast<char*>(c.s.c_str());
    }
    t.cols[size_t(j)] = DbCol{dv[size_t(j)].data(), sv[size_t(j)].data()};
  }
  t.ti.flags = DBTI_flags_OUT;
  t.ti.nrows = long(rows.size());
  t.ti.maxrows = long(rows.size());
  bool bit = fname.size() > 4 && fname.compare(fname.size() - 4, 4, ".bit") == 0;
  int r = bit ? Write_vexo_bit(own_exports(), &t.ti)
              : Write_vexo_tab1(own_exports(), &t.ti, fname.c_str());
  *msg = t.errmsg();
  return r;
}

std::vector<row>* rows_read;

int add_rows(TableInfo* ti, DbCol* cols, long n) {
  for (long r = 0; r < n; ++r) {
    row out;
    for (int j = 0; j < ti->arity + ti->ncols; ++j) {
      const DbCol& c = cols[j];
      if (c.sval && c.sval[r] == ti->Missing)
        out.push_back({cell::MISSING, 0, {}});
      else if (c.sval && c.sval[r])
        out.push_back({cell::STR, 0, c.sval[r]});
      else
        out.push_back({cell::NUM, c.dval[r], {}});
    }
    rows_read->push_back(out);
  }
  return 0;
}

// Reads the file's ncol columns back; DB_Done or the failure.
int read_rows(const std::string& fname, int ncol, std::vector<row>* out,
              std::string* msg) {
  table_call t(fname, ncol - 1);
  // The tab reader fills one row at a time into the columns' first cells.
  std::vector<double> dv(static_cast<size_t>(ncol));
  std::vector<char*> sv(static_cast<size_t>(ncol));
  for (int j = 0; j < ncol; ++j) t.cols[size_t(j)] = DbCol{&dv[size_t(j)], &sv[size_t(j)]};
  t.ti.flags = DBTI_flags_IN;
  t.ti.AddRows = add_rows;
  rows_read = out;
  bool bit = fname.compare(fname.size() - 4, 4, ".bit") == 0;
  int r = bit ? Read_vexo_bit(own_exports(), &t.ti)
              : Read_vexo_tab1(own_exports(), &t.ti, fname.c_str());
  *msg = t.errmsg();
  return r;
}

class TableFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vexo_tabfile_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }
  std::string dir;
};

// Strings from pieces that the formats must keep: quotes, newlines,
// blanks, texts that read as numbers or as the missing mark, bytes of
// UTF-8 and bytes that form none.
std::string random_string(std::mt19937_64& g) {
  static const char* const pieces[] = {
      "", "a", "Z9", "'", "\"", "''", "\n", "\r\n", "\t", " ", ".", "-",
      "inf", "Infinity", "-inf", "NaN", "nan", "12", "1e5", "-0", "0x1p3",
      "\\", "\\\n", "\xc3\xa9", "\xe2\x82\xac", "\xff", "\x80", "\x01",
      "#", ";", ":=", "_x", "+"};
  constexpr size_t n = sizeof pieces / sizeof pieces[0];
  std::string s;
  for (int k = int(g() % 5); k > 0; --k) s += pieces[g() % n];
  return s;
}

double random_number(std::mt19937_64& g) {
  static const double special[] = {
      0.0, -0.0, 1, -1, 0.1, 1e15, 123456789012345678.0, 1e-320,
      -4.9e-324, std::numeric_limits<double>::min(),
      std::numeric_limits<double>::max(),
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
      std::numeric_limits<double>::quiet_NaN(), 100000, 1e5 + 0.5};
  constexpr size_t n = sizeof special / sizeof special[0];
  if (g() % 2) return special[g() % n];
  // Any bit pattern but a NaN's (a NaN's payload is not kept by a text).
  uint64_t u = g();
  double x;
  std::memcpy(&x, &u, sizeof x);
  return std::isnan(x) ? 0.5 : x;
}

// Write then read: every cell comes back as it was, in both formats, over
// many random tables whose columns mix numbers, strings and missing
// values (a .tab file gives -0 back as 0).
TEST_F(TableFiles, WriteThenReadGivesBackEveryCell) {
  std::mt19937_64 g(76);
  for (const char* suffix : {".tab", ".bit"}) {
    bool bit = !std::strcmp(suffix, ".bit");
    for (int round = 0; round < 40; ++round) {
      int ndata = 1 + int(g() % 3);
      std::vector<row> rows;
      for (int r = int(g() % 30); r > 0; --r) {
        row x{{cell::NUM, double(rows.size()), {}}};
        for (int j = 0; j < ndata; ++j) {
          switch (g() % 5) {
            case 0:
              x.push_back({cell::MISSING, 0, {}});
              break;
            case 1:
            case 2:
              x.push_back({cell::STR, 0, random_string(g)});
              break;
            default:
              x.push_back({cell::NUM, random_number(g), {}});
          }
        }
        rows.push_back(x);
      }
      if (rows.empty()) continue;
      std::string f = dir + "/t" + std::to_string(round) + suffix, msg;
      ASSERT_EQ(write_rows(f, rows, &msg), DB_Done) << msg;
      std::vector<row> back;
      ASSERT_EQ(read_rows(f, ndata + 1, &back, &msg), DB_Done) << msg;
      ASSERT_EQ(back.size(), rows.size()) << f;
      for (size_t r = 0; r < rows.size(); ++r)
        for (size_t j = 0; j < rows[r].size(); ++j)
          EXPECT_TRUE(same(rows[r][j], back[r][j], bit))
              << f << " row " << r << " column " << j << ": wrote "
              << (rows[r][j].kind == cell::STR ? "'" + rows[r][j].s + "'"
                                               : std::to_string(rows[r][j].x))
              << ", read "
              << (back[r][j].kind == cell::STR ? "'" + back[r][j].s + "'"
                                               : std::to_string(back[r][j].x));
    }
  }
}

// A write that the system refuses part way fails with the part and the
// file named: a full device, and a file-size limit met inside the rows
// (SIGXFSZ ignored, as a careful program's caller may leave it).
TEST_F(TableFiles, AFailedWriteIsReported) {
  std::vector<row> rows;
  for (int r = 0; r < 3000; ++r)
    rows.push_back({{cell::NUM, double(r), {}}, {cell::STR, 0, "some text"}});
  for (const char* suffix : {".tab", ".bit"}) {
    std::string full = dir + "/full" + suffix, msg;
    ASSERT_EQ(symlink("/dev/full", full.c_str()), 0);
    EXPECT_EQ(write_rows(full, rows, &msg), DB_Error);
    EXPECT_EQ(msg, "could not write header to file " + full + ".");
  }

  struct sigaction ign {}, old_sa {};
  ign.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ign, &old_sa);
  rlimit old_lim{};
  getrlimit(RLIMIT_FSIZE, &old_lim);
  rlimit lim = old_lim;
  lim.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &lim);
  std::string msgs[2];
  int codes[2];
  const char* suffixes[2] = {".tab", ".bit"};
  for (int i = 0; i < 2; ++i)
    codes[i] = write_rows(dir + "/big" + suffixes[i], rows, &msgs[i]);
  setrlimit(RLIMIT_FSIZE, &old_lim);
  sigaction(SIGXFSZ, &old_sa, nullptr);
  EXPECT_EQ(codes[0], DB_Error);
  EXPECT_EQ(msgs[0], "could not write rows to file " + dir + "/big.tab.");
  EXPECT_EQ(codes[1], DB_Error);
  EXPECT_EQ(msgs[1], "could not write strings to file " + dir + "/big.bit.");
}

}  // namespace
}  // namespace vexo
