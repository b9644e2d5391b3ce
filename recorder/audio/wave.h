#pragma once

#include "recorder/audio/wavestreamadapter.h"

// An in-memory wave: of a recorder, a player, a line segment or a prompt. Copying is explicit
// (Assign) and copies the bytes.
class TWave : public TWaveStreamAdapter
{
    Q_OBJECT

public:
    explicit TWave(QObject* parent = nullptr);
};
