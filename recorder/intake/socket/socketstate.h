#pragma once

// The states of a socket component. A client goes ssClosed -> ssOpen (connection under way,
// the host name lookup included) -> ssConnected -> ssClosed; it never enters ssListening.
// ssNotStarted is kept for the socket layer that could not start; on this platform there is
// no library to start, so a component begins in ssClosed.
enum class TSocketState
{
    ssNotStarted,
    ssClosed,
    ssConnected,
    ssListening,
    ssOpen,
};
