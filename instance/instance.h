// The face of instance/: the problem instance: the collected problem, names,
// suffixes.
// The .cpp files of other folders include this header and no other of
// instance/; their headers include the one public header below that they need,
// which keeps includes between folders free of cycles. The headers of instance/
// not named here are internal to it.
#ifndef VEXO_INSTANCE_INSTANCE_H
#define VEXO_INSTANCE_INSTANCE_H

// The folder's public headers:
#include "instance/ac.h"
#include "instance/collect.h"
#include "instance/genmod.h"
#include "instance/genvar.h"
#include "instance/members.h"
#include "instance/names.h"
#include "instance/renum.h"
#include "instance/stamps.h"
#include "instance/stats.h"
#include "instance/sufdecl.h"
#include "instance/sufinit.h"
#include "instance/sufstore.h"
#include "instance/suftab.h"
#include "instance/synset.h"
#include "instance/uptodate.h"
#include "instance/varref.h"

// Public too, included by name where used, as they bring standard headers that
// most users of the face do without: instance/problem.h (<functional>).

#endif  // VEXO_INSTANCE_INSTANCE_H
