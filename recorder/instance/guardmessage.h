#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// One message of the guard's handshake, as it travels over a local socket: one text line
// "<number> <code> <first parameter>\n". The number tells the guard's messages from anything
// else; the first parameter is the sender's endpoint name, or "0" for none.
struct GuardMessage
{
    // The first user message number 1024 + 123.
    static constexpr int kNumber = 1147;
    // Longer lines are no message of the guard.
    static constexpr qsizetype kMaxBytes = 128;

    enum Code : int
    {
        Probe = 10,         // client -> registered server
        ProbeAnswer = 11,   // server -> client
        Confirm = 12,       // client -> registered server
        ConfirmAnswer = 13, // server -> client
        BringToFront = 14,  // client -> registered server
    };

    int number = kNumber;
    int code = 0;
    QString firstParameter; // empty for "0"

    QByteArray encode() const;
    // The message in `line` (with or without its line break); none when it is not of this
    // form: three fields, two numbers, a parameter that is "0" or an endpoint name.
    static std::optional<GuardMessage> decode(const QByteArray& line);
};
