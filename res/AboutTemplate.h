// The About box IDD_ABOUTBOX as data, and the two link targets it hands to its labels.
#pragma once

#include "res/DialogTemplate.h"

namespace quorvel::res {

// 261 x 77 dialog units, caption "About Quorvel": the icon, the title line, the author
// line, OK and the two link labels IDC_MAIL_LINK and IDC_WEB_LINK, in template order.
const DialogTemplate& aboutTemplate();

// The mail target in its readable form, UTF-8:
//   mailto:"<author's name>"<mailbox>?subject="Программа Quorvel"
// This is what the tooltip shows; it is not a valid URI until percent-encoded.
const char* aboutMailTarget();

// The absolute address of the maker's home page, ending in a slash.
const char* aboutWebTarget();

}  // namespace quorvel::res
