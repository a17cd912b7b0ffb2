// SPDX-License-Identifier: MIT
#pragma once

namespace morva {

// What an X error taken by a drawable watch said.
struct DrawableError {
    int error_code = 0;
    int request_code = 0;
    int minor_code = 0;
    unsigned long resource = 0;
    unsigned long serial = 0;
};

// Keeps the X errors that presenting into a host's window raises away from
// the process's X error handler (whose default ends the process), without
// waiting for the X server: errors of a swap usually arrive later, inside
// whatever X call comes next, so they are told apart by where they come
// from rather than by a round trip after each swap.
//
// While any watch is alive the process's handler is one of ours. It takes
//  - errors of requests made on the watch's display between begin_swap()
//    and end_swap() (by request serial), until the server has answered
//    past them, and
//  - errors naming the watched drawable raised by the requests an OpenGL
//    driver makes on it (GetGeometry, PutImage, GLX, MIT-SHM, Present,
//    DRI2, DRI3), such as the geometry query of the first draw after the
//    host destroyed its window; a host's own failing request of these kinds
//    on that very window is taken as well.
// Every other error goes to the handler that was installed before ours
// (the host's, or Xlib's default), so a host's error handling stays as it
// was. The handler is process-wide and serves the watches of every display.
//
// A host that installs its own handler after a watch began replaces ours:
// errors then reach its handler first, as it chose; one that hands unknown
// errors on to the handler it replaced still reaches ours. When the last
// watch ends, the earlier handler is put back only if ours is still the
// installed one; otherwise the chain is left as the host made it.
//
// Create and destroy watches while no XErrorGuard is alive on the thread.
class DrawableErrorWatch {
public:
    // display: an X Display*; drawable: the X window presented into. Asks
    // the server once for the extensions' opcodes.
    DrawableErrorWatch(void* display, unsigned long drawable);
    ~DrawableErrorWatch();
    DrawableErrorWatch(const DrawableErrorWatch&) = delete;
    DrawableErrorWatch& operator=(const DrawableErrorWatch&) = delete;

    // Bracket the requests of one swap.
    void begin_swap();
    void end_swap();

    // The first error taken, handed out once: false when there was none or
    // it has been handed out already.
    bool take_first_error(DrawableError* error);
    // True once an error said the drawable no longer exists.
    bool drawable_lost() const;

    struct DrawableErrorWatchData;

private:
    DrawableErrorWatchData* m_data;
};

} // namespace morva
