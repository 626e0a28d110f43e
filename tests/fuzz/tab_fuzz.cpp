// Fuzz target: the input is a ".tab" table file.  It is read by the "tab"
// handler's reader for a table [k], a, b, the rows taken by a callback
// that only looks at them; then a session reads it with `read table`,
// merges it into an INOUT `write table` and reads what that wrote.  Its
// seeds are the ".tab" files of the behaviour cases.
#include "fuzz/harness.h"
#include "fuzz/table_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vexo::fuzz::read_table_input(
      data, size, ".tab", [](TableInfo* ti, const char* name) {
        return vexo::Read_vexo_tab1(vexo::own_exports(), ti, name);
      });
  return vexo::fuzz::run_with_file(
      "input.tab", data, size, vexo::fuzz::table_commands(".tab").c_str());
}
