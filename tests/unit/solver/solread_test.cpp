// The solution file reader: the parse of both forms and its complaints,
// and read_soln installing a sound file (and nothing of a broken one) into
// the collected problem of the small linear program.
#include "solver/solread.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/values.h"
#include "instance/ac.h"
#include "instance/problem.h"
#include "instance/sufdecl.h"
#include "instance/sufstore.h"
#include "session/cmdfiles.h"
#include "session/options.h"
#include "session/opttable.h"
#include "session/sysdecls.h"
#include "solver/nl_fixture.h"
#include "solver/solve.h"
#include "support/symbol.h"
#include "support/text.h"
#include "test_util.h"

namespace vexo {
namespace {

// Three variables, two constraints, one objective.
const sol_counts small{3, 2, 1, {3, 2, 1, 1}};

// A whole file read as the solution command reads one: the head, the
// values, then the suffix tables.
struct parsed : sol_data {
  std::vector<sol_suffix> sufs;
};
parsed parse(const std::string& text, const sol_counts& c = small) {
  parsed d;
  sol_reader r;
  sol_begin(&r, "f.sol", -1, reinterpret_cast<const uint8_t*>(text.data()),
            text.size(), &d);
  if (!sol_read_head(&r) && !sol_read_values(&r, c)) {
    sol_suffix s;
    while (sol_read_suffix(&r, c, &s) > 0) d.sufs.push_back(std::move(s));
  }
  return d;
}

const char* const plain_text =
    "\b\b\bsolver: optimal\nsecond line\n\n"
    "0.5\n1.5\n"   // duals
    "1\n2\n3.\n";  // primals

TEST(SolParse, TextWithoutOptions) {
  auto d = parse(plain_text);
  ASSERT_EQ(d.err, 0) << d.errmsg;
  // The leading backspaces are counted and taken off.
  EXPECT_EQ(d.message, "solver: optimal\nsecond line");
  EXPECT_EQ(d.backspaces, 3);
  EXPECT_FALSE(d.has_opts);
  EXPECT_EQ(d.duals, (std::vector<double>{0.5, 1.5}));
  EXPECT_EQ(d.primals, (std::vector<double>{1, 2, 3}));
  EXPECT_FALSE(d.has_objno);
  EXPECT_FALSE(d.has_result);
}

TEST(SolParse, OptionsObjnoAndSuffixes) {
  std::string text =
      "msg\r\n\r\nOptions\n3\n1\n1\n0\n2\n1\n3\n2\n"
      "-0.05\n"
      "300\n50\n"
      "objno 0 200\n"
      "suffix 4 1 5 0 0\n1abc\n0 2\n"  // bad name, read on
      "suffix 0 2 8 0 0\nsstatus\n0 1\n2 3\n";
  auto d = parse(text);
  ASSERT_EQ(d.err, 0) << d.errmsg;
  EXPECT_EQ(d.message, "msg");
  EXPECT_TRUE(d.has_opts);
  EXPECT_EQ(d.nopts, 3);
  EXPECT_EQ(d.opts[1], 1);
  EXPECT_EQ(d.duals, (std::vector<double>{-0.05}));
  EXPECT_EQ(d.primals, (std::vector<double>{300, 50}));
  EXPECT_EQ(d.objno, 0);
  EXPECT_EQ(d.result, 200);
  ASSERT_EQ(d.sufs.size(), 2u);
  EXPECT_TRUE(d.sufs[0].bad_name);
  EXPECT_EQ(d.sufs[0].name, "1abc");
  EXPECT_FALSE(d.sufs[1].bad_name);
  EXPECT_EQ(d.sufs[1].rows.size(), 2u);
}

TEST(SolParse, Complaints) {
  struct row {
    const char* text;
    const char* msg;
  } rows[] = {
      {"m\n\nOptions\n10\n",
       "expected nOpts between 3 and 9; got 10: "
       "Bad ASCII solution file f.sol"},
      {"m\n\nOptions\n3\n0\n0\n0\n2\n2\n2\n5\n",
       "f.sol indicates 5 rather than 3 variables"},
      {"m\n\nOptions\n3\n0\n0\n0\n2\n4\n2\n0\n",
       "f.sol indicates 4 rather than 2 constraints"},
      {"m\n\n1\n2\n3\n", "early end of file reading f.sol"},
      {"m\n\n1\n2\nx3\n", "Bad line in f.sol: x3"},
      // Result codes and objective numbers beyond an int.
      {"m\n\n1\n2\n3\n4\n5\nobjno 0 4294967296\n",
       "Bad line in f.sol: objno 0 4294967296"},
      {"m\n\n1\n2\n3\n4\n5\nobjno -2147483649 0\n",
       "Bad line in f.sol: objno -2147483649 0"},
      {"m\n\n1\n2\n3\n4\n5\nobjno 0 99999999999999999999999\n",
       "Bad line in f.sol: objno 0 99999999999999999999999"},
      {"m\n\n1\n2\n3\n4\n5\nobjno 0 0\nnot a suffix\n",
       "early end of file reading f.sol"},
      // A suffix row whose index is the entity count.
      {"m\n\n1\n2\n3\n4\n5\nobjno 0 0\nsuffix 0 1 2 0 0\nx\n3 1\n",
       "early end of file reading f.sol"},
      {"m\n\n1\n2\n3\n4\n5\nobjno 0 0\nsuffix 0 1 4 0 0\nx\n0 1\n",
       "early end of file reading f.sol"},
  };
  for (const row& r : rows) {
    auto d = parse(r.text);
    EXPECT_EQ(d.err, SOL_BAD) << r.text;
    EXPECT_EQ(d.errmsg, r.msg) << r.text;
  }
}

// Lines of whole numbers (read without the general number reader) give
// the values and complaints of any number line: a minus zero keeps its
// sign, a carriage return before the line feed goes, and a line that is
// more than digits goes the general way.
TEST(SolParse, WholeNumberLines) {
  auto d = parse("m\n\n-0\n123456789012345\r\n1234567890123456\n-42 \n7");
  ASSERT_EQ(d.err, 0) << d.errmsg;
  EXPECT_EQ(d.duals, (std::vector<double>{0, 123456789012345}));
  EXPECT_TRUE(std::signbit(d.duals[0]));
  EXPECT_EQ(d.primals, (std::vector<double>{1234567890123456, -42, 7}));
  for (const char* bad : {"m\n\n1\n2\n3\n4\n5x\n", "m\n\n1\n2\n3\n4\n-\n",
                          "m\n\n1\n2\n3\n4\n5\r7\n"})
    EXPECT_EQ(parse(bad).err, SOL_BAD) << bad;
}

// A line after the primal values that is not "objno": the values stand,
// reading stops there and the line is kept for the report.  The int range
// itself is a sound result code.
TEST(SolParse, ExtraLineAndIntRange) {
  auto d = parse("m\n\n1\n2\n3\n4\n5\nbogus\nobjno 0 0\n");
  ASSERT_EQ(d.err, 0) << d.errmsg;
  EXPECT_EQ(d.primals, (std::vector<double>{3, 4, 5}));
  EXPECT_TRUE(d.has_extra);
  EXPECT_EQ(d.extra, "bogus");
  EXPECT_FALSE(d.has_objno);
  d = parse("m\n\n1\n2\n3\n4\n5\nobjno -2147483648 2147483647\n");
  ASSERT_EQ(d.err, 0) << d.errmsg;
  EXPECT_FALSE(d.has_extra);
  EXPECT_EQ(d.objno, INT32_MIN);
  EXPECT_EQ(d.result, INT32_MAX);
}

// Binary records.
struct records {
  std::string s;
  records& rec(const std::string& b) {
    uint32_t n = uint32_t(b.size());
    s.append(reinterpret_cast<const char*>(&n), 4).append(b);
    s.append(reinterpret_cast<const char*>(&n), 4);
    return *this;
  }
  template <class T>
  static std::string raw(std::initializer_list<T> v) {
    std::string b;
    for (T x : v) b.append(reinterpret_cast<const char*>(&x), sizeof x);
    return b;
  }
};

TEST(SolParse, BinaryForm) {
  records r;
  r.rec("binary").rec("\b\bsolved   ").rec("");
  r.rec("Options" + records::raw<int32_t>({3, 1, 1, 0, 2, 2, 2, 3}));
  r.rec(records::raw<double>({0.25, -1}));
  r.rec(records::raw<double>({1, 2, 3}));
  r.rec(records::raw<int32_t>({0, 0}));
  std::string suf = "\nSuffix\n" + records::raw<int32_t>({0, 1, 8, 0}) +
                    std::string("sstatus\0", 8) + records::raw<int32_t>({2, 3});
  r.rec(suf);
  auto d = parse(r.s);
  ASSERT_EQ(d.err, 0) << d.errmsg;
  EXPECT_TRUE(d.binary);
  EXPECT_EQ(d.message, "solved");
  EXPECT_EQ(d.backspaces, 2);
  EXPECT_EQ(d.duals, (std::vector<double>{0.25, -1}));
  EXPECT_EQ(d.primals, (std::vector<double>{1, 2, 3}));
  EXPECT_TRUE(d.has_result);
  ASSERT_EQ(d.sufs.size(), 1u);
  EXPECT_EQ(d.sufs[0].name, "sstatus");
  EXPECT_EQ(d.sufs[0].rows[0].first, 2);

  // Cut anywhere inside, the file ends early or is malformed.
  for (size_t n = 10; n + 1 < r.s.size(); n += 7) {
    auto c = parse(r.s.substr(0, n));
    if (n < r.s.size() - suf.size() - 8) {
      EXPECT_EQ(c.err, SOL_BAD) << n;
    }
  }
  records bad;
  bad.rec("binary").rec("").rec(records::raw<double>({1, 2, 3}));
  EXPECT_EQ(parse(bad.s).errmsg, "Bad binary solution file f.sol");
}

TEST(SolParse, ToleranceWords) {
  EXPECT_EQ(tol_decode(4, 3), 0);  // flag clear
  EXPECT_DOUBLE_EQ(tol_decode(16 | (5 << 5), 4), std::pow(1.1, -5));
  // Exponents from 1000000 on are positive powers.
  EXPECT_DOUBLE_EQ(tol_decode(4 | (int64_t{1000002} << 3), 2),
                   std::pow(1.1, 2));
}

// read_soln on the small linear program of the writer's tests.
class ReadSoln : public test::NlTest {
 protected:
  void SetUp() override {
    NlTest::SetUp();
    envinit();  // the option table: result texts, echoed options
    parse_text(test::lp_model);
    ac = collect_plain(test::lp_problem());
    cmd_out = stdout;
    solver_msg = 1;
  }
  void write(const char* text) {
    FILE* f = std::fopen("f.sol", "wb");
    std::fputs(text, f);
    std::fclose(f);
  }
  test::outcome read(int* code, const char* name = "f.sol") {
    std::string buf = name;
    return test::run_captured(
        [&] { *code = read_soln(buf.data(), nullptr, nullptr); });
  }
  static std::string sparam(param* p) { return sparam_value(p)->text(); }
  AC* ac;
};

// The message is kept without its three leading backspaces, and shown on
// standard output without as many characters more.
TEST_F(ReadSoln, SoundFileIsInstalled) {
  write("\b\b\bvexocbc: optimal\n\n1.5\n0.5\n3\n1\nobjno 0 0\n");
  int c = -1;
  test::outcome r = read(&c);
  ASSERT_EQ(c, 0) << r.err;
  EXPECT_EQ(r.out, "ocbc: optimal\n");
  EXPECT_EQ(sparam(solve_message), "vexocbc: optimal");
  EXPECT_EQ(sparam(solve_result), "solved");
  EXPECT_EQ(*sysparam_cell(solve_result_num), 0);
  EXPECT_EQ(col_value(ac, 0), 3);
  EXPECT_EQ(col_value(ac, 1), 1);
  ASSERT_TRUE(ac->con_duals);
  EXPECT_EQ(ac->con_duals[0], 1.5);
  EXPECT_EQ(havesol, 3);
}

// A file that fails after its values keeps them; one that fails in its
// primal values keeps the duals and the primal values before the bad line.
TEST_F(ReadSoln, BrokenFileKeepsTheValuesRead) {
  write("m\n\n1.5\n0.5\n3\n1\nobjno 0 0\nsuffix 0 1 2 0 0\nx\n2 1\n");
  ac->var_init_val[0] = 7;
  int c = -1;
  test::outcome r = read(&c);
  EXPECT_EQ(c, SOL_BAD);
  EXPECT_NE(r.err.find("early end of file reading f.sol"), std::string::npos)
      << r.err;
  EXPECT_EQ(col_value(ac, 0), 3);
  EXPECT_EQ(col_value(ac, 1), 1);
  EXPECT_EQ(sparam(solve_result), "?");
  write("m\n\n2.5\n0.5\n4\nx\n");
  r = read(&c);
  EXPECT_EQ(c, SOL_BAD);
  EXPECT_NE(r.err.find("Bad line in f.sol: x"), std::string::npos) << r.err;
  EXPECT_EQ(col_value(ac, 0), 4);
  EXPECT_EQ(col_value(ac, 1), 1);
  ASSERT_TRUE(ac->con_duals);
  EXPECT_EQ(ac->con_duals[0], 2.5);
}

TEST_F(ReadSoln, MissingFile) {
  int c = -1;
  test::outcome r = read(&c, "nofile.sol");
  EXPECT_EQ(c, SOL_CANT_OPEN);
  EXPECT_NE(r.err.find("can't open nofile.sol"), std::string::npos) << r.err;
  EXPECT_EQ(*sysparam_cell(solve_exitcode), 65536);
}

// An extra line: the values are installed and the line reported.
TEST_F(ReadSoln, ExtraLineIsReportedAndTheValuesStand) {
  write("m\n\n1.5\n0.5\n3\n1\nsurplus\n");
  int c = -1;
  test::outcome r = read(&c);
  ASSERT_EQ(c, 0) << r.err;
  EXPECT_NE(r.err.find("Bug: extra line in f.sol:\nsurplus"), std::string::npos)
      << r.err;
  EXPECT_EQ(col_value(ac, 0), 3);
  EXPECT_EQ(havesol, 3);
}

// _status_solno follows _last_solno when the file carried statuses, and
// not otherwise; a problem suffix is kept.
TEST_F(ReadSoln, StatusCounterAndProblemSuffix) {
  send_suffixes = 3;
  // The problem collected, as collection names it.
  ac->prob_link = cur_prob;
  auto num = [](param* p) { return *sysparam_cell(p); };
  write("m\n\n1.5\n0.5\n3\n1\nobjno 0 0\n");
  int c = -1;
  test::outcome r = read(&c);
  ASSERT_EQ(c, 0) << r.err;
  EXPECT_EQ(num(last_solno), 1);
  EXPECT_EQ(num(status_solno), 0);
  write(
      "m\n\n1.5\n0.5\n3\n1\nobjno 0 0\n"
      "suffix 0 1 8 0 0\nsstatus\n0 2\n"
      "suffix 7 1 5 0 0\npsuf\n0 2.5\n");
  r = read(&c);
  ASSERT_EQ(c, 0) << r.err;
  EXPECT_EQ(num(last_solno), 2);
  EXPECT_EQ(num(status_solno), 2);
  suffix* ps = suff_named(Symbol("psuf", 1));
  ASSERT_NE(ps, nullptr) << r.out;
  // Kept where let and the evaluator keep a problem's suffix values.
  ASSERT_NE(ac->prob_link, nullptr);
  sufvals* v = sufv_find(ac->prob_link, ps->classnum);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->v[0], 2.5);
}

TEST_F(ReadSoln, EchoedOptionsDifferingFromTheWrittenOnes) {
  // Written with presolve level 0 and the working bounds (word 2 is 1):
  // an echo of the same words is silent, presolve 3 is set and shown.
  write("m\n\nOptions\n3\n0\n1\n0\n2\n2\n2\n2\n1\n1\n1\n1\n");
  int c = -1;
  test::outcome r = read(&c);
  ASSERT_EQ(c, 0) << r.err;
  EXPECT_EQ(r.out, "m\n");
  write("m\n\nOptions\n3\n3\n1\n0\n2\n2\n2\n2\n1\n1\n1\n1\n");
  r = read(&c);
  EXPECT_EQ(r.out, "m\noption presolve 3;\n");
}

}  // namespace
}  // namespace vexo
