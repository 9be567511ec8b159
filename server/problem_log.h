// The operator's log of what went wrong: store errors and the causes of 5xx
// replies, one line each on standard error (the journal under systemd). The
// same problem repeating is written once, then at most once every few
// seconds with how many times it happened since, so a store that is down
// does not bury the log. A cause is always the system's own words (an error
// code, a library's message about a connection), never a report, a name, a
// player ID or the keyword.
#pragma once

#include <string_view>

namespace scores {

// `what` names the problem (a fixed text: the same text is the same
// problem), `cause` says why.
void LogProblem(std::string_view what, std::string_view cause);

}  // namespace scores
