#pragma once

// Ending the render loop from outside it: SIGINT and SIGTERM from the terminal, or a caller. The request is one
// atomic flag, set from a signal handler or any thread and read by the render thread each frame.

/// Asks the render loop to end; safe in a signal handler.
void requestRenderLoopStop();
/// Withdraws a stop request (a fresh render loop in the same process, as in tests).
void clearRenderLoopStopRequest();
/// Whether SIGINT or SIGTERM (or a caller) has asked the render loop to end.
bool renderLoopStopRequested();
/// Routes SIGINT and SIGTERM to requestRenderLoopStop.
void installStopSignalHandlers();
