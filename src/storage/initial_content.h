#pragma once
// The rows a new association database starts with: the chart of account groups, the invoice
// item templates, payment steering, tax keys, contribution-status labels and the other code
// tables. They are data (data/initial/content.json, compiled into the program), not code.

#include "storage/database.h"

#include <QByteArray>

namespace plvx::storage {

// Loads the JSON content (table → array of rows) into the database, inside the caller's
// transaction or a new one. Throws StorageError for content that does not fit the catalogue.
void loadInitialContent(Database& db, const QByteArray& json);
// The content that ships with the program.
QByteArray shippedInitialContent();

}  // namespace plvx::storage
