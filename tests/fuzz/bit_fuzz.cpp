// Fuzz target: the input is a ".bit" table file.  It is read by the "bit"
// handler's reader for a table [k], a, b, the rows taken by a callback
// that only looks at them; then a session reads it with `read table`,
// merges it into an INOUT `write table` and reads what that wrote.  Its
// extra seeds, tests/fuzz/seeds/bit/, are files the writer made (numbers,
// strings and missing values; the other byte order).
#include "fuzz/harness.h"
#include "fuzz/table_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vexo::fuzz::read_table_input(
      data, size, ".bit", [](TableInfo* ti, const char*) {
        return vexo::Read_vexo_bit(vexo::own_exports(), ti);
      });
  return vexo::fuzz::run_with_file(
      "input.bit", data, size, vexo::fuzz::table_commands(".bit").c_str());
}
