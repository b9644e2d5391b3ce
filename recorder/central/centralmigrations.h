#pragma once

#include <QString>
#include <vector>

// The central schema's migrations, oldest first: migration i brings the schema to version
// i + 1. Each is applied once, in the transaction of its upgrade; a migration never drops a
// table or a column that holds rows. "{reader}" and "{workstation}" stand for the quoted names
// of the reader and workstation group roles.
const std::vector<QString>& centralMigrations();
