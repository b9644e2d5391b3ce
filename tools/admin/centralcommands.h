#pragma once

#include "tools/admin/admincommands.h"

// calvetra-admin central init|status: the central archive's schema and roles, and whether this
// workstation reaches it.
int centralCommand(AdminContext& ctx, const QStringList& args);
// The usage lines of the central commands.
QString centralUsage();
