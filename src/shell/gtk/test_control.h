#pragma once
// Test builds only (plumquill-e2e): `--test-control=<socket path>` opens a Unix socket
// through which a test evaluates script in a window's page, lists and opens windows
// and ends the program. One JSON request per line, one JSON answer per line:
//   {"id":1,"op":"eval","window":"main","script":"return 1 + 1"}  ->  {"id":1,"ok":2}
//   {"id":2,"op":"windows"}          ->  {"id":2,"ok":[{"label":"main","visible":false,"xid":…}]}
//   {"id":3,"op":"open","window":"quick-2"}  ->  {"id":3,"ok":null}
//   {"id":4,"op":"show","window":"quick-2"}  (and "hide")
//   {"id":5,"op":"exit","code":0}
//   {"id":6,"op":"loop_gap"}         ->  {"id":6,"ok":12.5}
// "loop_gap" answers the longest time in milliseconds between two turns of the event
// loop since the previous "loop_gap" (the first one starts the watch): a loop that is
// never blocked answers about its 2 ms tick.
// A failure answers {"id":…,"error":"<text>"}. "script" is an async function body.
#include <string>
#include <vector>

#include "base/result.h"

namespace plumquill::shell::gtk {

class GtkShellApp;

// Starts serving when the command line asks for it; does nothing otherwise.
Status start_test_control(GtkShellApp& app, const std::vector<std::string>& argv);

}  // namespace plumquill::shell::gtk
