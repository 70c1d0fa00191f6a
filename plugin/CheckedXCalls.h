#pragma once

// The framework's X calls that read or write a connection at once (its event
// reads, flushes and round trips of the X library's own), each put in the
// framework's table behind a look at the connection: once its server has
// hung up (see DisplayLoss), or the process's exit has begun, the call does
// nothing and answers as for no event, no atom, no window. So the framework's
// own reads (its descriptor callback's XPending) never meet the end of the
// connection in the X library, which would tell the host's I/O error handler.
namespace CheckedXCalls
{
// Puts them in (once). Message thread only; again after the framework loads
// the X library anew.
void installInFramework();
} // namespace CheckedXCalls
