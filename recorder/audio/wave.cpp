#include "wave.h"

TWave::TWave(QObject* parent) : TWaveStreamAdapter(parent) {}
