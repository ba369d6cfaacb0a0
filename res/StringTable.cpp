/*
 * Returns pointers to string literals, which stay valid for the whole run.
 */
#include "res/StringTable.h"

#include "res/ResourceIds.h"

namespace quorvel::res {

const char* loadString(int id) {
    switch (id) {
        case IDS_ABOUTBOX: return "&About Quorvel (О программе)...";
        default: return "";
    }
}

}  // namespace quorvel::res
