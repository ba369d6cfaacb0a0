# Run after help2man (cmake -DPAGE=quorvel-render.1 -P examples-line-by-line.cmake): help2man
# sets the lines of the help's "Examples:" block as one filled paragraph, so the commands
# run together. Within the EXAMPLES section each block is set unfilled, one command a line.
file(READ "${PAGE}" page)
string(FIND "${page}" "\n.SH EXAMPLES\n" start)
if(start EQUAL -1)
  return()
endif()
math(EXPR start "${start} + 1")
string(SUBSTRING "${page}" 0 ${start} before)
string(SUBSTRING "${page}" ${start} -1 rest)
# The section ends at the next section heading, or with the page.
string(LENGTH ".SH EXAMPLES\n" heading)
string(SUBSTRING "${rest}" ${heading} -1 body)
string(FIND "${body}" "\n.SH " next)
if(next EQUAL -1)
  set(after "")
else()
  math(EXPR next "${next} + 1")
  string(SUBSTRING "${body}" ${next} -1 after)
  string(SUBSTRING "${body}" 0 ${next} body)
endif()
if(body MATCHES "(^|\n)\\.nf\n")
  return()  # unfilled already
endif()
# Fill mode ends before every paragraph macro, and each .IP block is set unfilled.
string(REGEX REPLACE "\n\\.(IP|PP|TP|LP|HP|P)\n" "\n.fi\n.\\1\n" body "\n${body}")
string(REGEX REPLACE "\n\\.IP\n" "\n.IP\n.nf\n" body "${body}")
string(SUBSTRING "${body}" 1 -1 body)
file(WRITE "${PAGE}" "${before}.SH EXAMPLES\n${body}.fi\n${after}")
