// Taking a solution file apart (text and binary form) against the counts
// of the problem sent.  The file is read as it is taken apart, in bounded
// pieces: the head (message and options block), then the values, then the
// suffix tables one at a time, so that the reader (solver/solread.h) can
// act on the options before the values are counted and store each table
// as it comes.  Reading from a file descriptor acts on signals while it
// waits (an interrupt stops the read); nothing else of the session is
// touched, and the fuzz target drives the parse alone.
#ifndef VEXO_SOLVER_SOLPARSE_H
#define VEXO_SOLVER_SOLPARSE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vexo {

// Result codes of read_soln besides 0.
enum : int { SOL_PRESOLVE_FAILED = 996, SOL_BAD = 997, SOL_CANT_OPEN = 998 };

// The counts a solution file is read against: variables and constraints
// sent, objectives, and the entities of the four suffix kinds (variables,
// constraints, objectives, the problem).
struct sol_counts {
  int32_t n_var;
  int32_t n_con;
  int32_t n_obj;
  int32_t ent[4];
};

// One suffix table of the file.
struct sol_suffix {
  int32_t kind;       // bits 0-1 entity kind, 4 real values, 8 INOUT
  std::string name;   // as given (name length less one bytes)
  std::string table;  // symbolic table text, or empty
  bool bad_name;      // not a letter followed by letters, digits, "_"
  std::vector<std::pair<int32_t, double>> rows;  // index, value
};

// What a solution file holds.
struct sol_data {
  bool binary;
  std::string message;  // without the leading backspaces and the final
                        // line feed
  int32_t backspaces;   // leading backspaces of the first message line,
                        // taken off
  bool has_opts;
  int32_t nopts;
  int64_t opts[10];     // words 1..nopts as given; the others 0
  long ndual, nprimal;  // the counts of the options block
  bool has_droptol;     // word 2 was 3: a drop tolerance follows the counts
  double droptol;
  // By solver row and column.  A read that fails in the values keeps
  // those read before the failure.
  std::vector<double> duals;
  std::vector<double> primals;
  bool has_objno;
  int32_t objno;
  bool has_result;
  int32_t result;
  // A text line after the primal values that does not begin "objno ":
  // reading stopped there, the values before it stand.
  bool has_extra;
  std::string extra;  // that line, without its line feed
  // 0, or SOL_BAD with the text of the complaint (no final line feed;
  // empty when an interrupt stopped the read).
  int32_t err;
  std::string errmsg;
  bool interrupted;
  // Set once the message was read (a failure before it shows nothing).
  bool message_read;
};

// The reading of one solution file.
struct sol_reader {
  const char* name;  // for messages
  sol_data* d;
  int fd;  // the file, or -1: the bytes mem[0 .. memlen)
  const uint8_t* mem;
  size_t memlen, mempos;
  std::vector<uint8_t> buf;  // bytes read and not yet taken: [pos, len)
  size_t pos, len;
  bool at_end;
  int brk;    // the interrupts counted when the read began
  int stage;  // 0 head, 1 values, 2 suffix tables, 3 done
  // Text form: a line the head read ahead (the first value line).
  bool have;
  std::string line;
  // Binary form: the record begun and the bytes of it not yet taken.
  bool in_rec;
  uint32_t rec_len, rec_left;
};

// Starts reading the file open on fd, or the size bytes at data (fd -1);
// name names it in messages.  *d is cleared.
void sol_begin(sol_reader* r, const char* name, int fd, const uint8_t* data,
               size_t size, sol_data* d);
// The message and the options block.  Returns d->err.
int sol_read_head(sol_reader* r);
// The counts checked against c, the dual and primal values, and the
// objective line or record.  Returns d->err.
int sol_read_values(sol_reader* r, const sol_counts& c);
// The next suffix table into *s: 1, 0 when there is none (the file ends,
// or an extra line or a short objective record stopped the read), -1 on a
// failure (d->err set).
int sol_read_suffix(sol_reader* r, const sol_counts& c, sol_suffix* s);

// The decoded value of a tolerance word w whose flag is bit b: 0 when the
// bit is clear, else 1.1 to the power -e with e = w >> (b + 1), or to the
// power e - 1000000 when e is 1000000 or more.
double tol_decode(int64_t w, int b);

}  // namespace vexo

#endif  // VEXO_SOLVER_SOLPARSE_H
