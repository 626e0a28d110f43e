// The solution file in its text form, as the translator reads it back:
// the message, the options block echoing the problem file's option words,
// dual and primal values, the objective number and the result code.
#ifndef VEXO_VEXOCBC_SOLFILE_H
#define VEXO_VEXOCBC_SOLFILE_H

#include <string>
#include <vector>

#include "vexocbc/nlread.h"

namespace vexo {

// Whether the option words of h can be echoed: with a var_bounds
// tolerance (word 2 is 3) the block counts two more words than it holds,
// and the count may not pass 9.
bool options_echoable(const nl_header& h);

// Writes path: message (its lines without empty ones), the options block
// of h with the counts of y and x, y, x, and "objno <objno> <code>".
// Numbers are the shortest text that reads back as the same double.
// The file is made under a fresh name in path's folder and renamed to
// path: a link at path is replaced, not followed.  Returns false, with
// errno set, when the file cannot be written; a file begun is then
// removed and path is left as it was.
bool write_sol(const char* path, const nl_header& h, const std::string& message,
               const std::vector<double>& y, const std::vector<double>& x,
               int objno, int code);

}  // namespace vexo

#endif  // VEXO_VEXOCBC_SOLFILE_H
