// The program's string table: texts that code loads by resource id.
#pragma once

namespace quorvel::res {

// The UTF-8 text of string `id`; "" when the table has no such string, as a failed
// load leaves an empty text.
const char* loadString(int id);

}  // namespace quorvel::res
