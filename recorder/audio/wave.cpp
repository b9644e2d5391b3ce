#include "recorder/audio/wave.h"

TWave::TWave(QObject* parent) : TWaveStreamAdapter(parent) {}
