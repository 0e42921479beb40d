#pragma once
// libmms's network I/O on sockets the engine can abandon: connecting, waiting, reading and
// writing look at the playback's interrupt callback between short polls, so an MMS server that
// accepts and never answers cannot hold a playback (or its stop) for ever.

#include "player/engine/InputInterrupt.h"

#include <libmms/mmsio.h>

// The I/O table for one input; `interrupt` must outlive every libmms call made with it.
mms_io_t mms_socket_io(const AVIOInterruptCB* interrupt);
