// The face of session/: the session: start-up, the command loop and
// commands, options, environments, include files, child processes.
// The .cpp and grammar files of other folders include this header and no other
// of session/; their headers include the one public header below that they
// need, which keeps includes between folders free of cycles. The headers of
// session/ not named here are internal to it.
#ifndef VEXO_SESSION_SESSION_H
#define VEXO_SESSION_SESSION_H

// The folder's public headers:
#include "session/batch.h"
#include "session/child.h"
#include "session/cmdlist.h"
#include "session/cmdmem.h"
#include "session/cmdrec.h"
#include "session/environs.h"
#include "session/execute.h"
#include "session/include.h"
#include "session/infiles.h"
#include "session/let.h"
#include "session/located.h"
#include "session/loop.h"
#include "session/optcmd.h"
#include "session/options.h"
#include "session/opttable.h"
#include "session/pipeline.h"
#include "session/show.h"
#include "session/startup.h"
#include "session/sysdecls.h"

// Public too, included by name where used, as they bring standard headers that
// most users of the face do without: session/cmdfiles.h (<functional>),
// session/xref.h (<vector>).

#endif  // VEXO_SESSION_SESSION_H
